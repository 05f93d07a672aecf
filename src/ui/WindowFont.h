#pragma once

#include <QFont>

// The windows are laid out in fixed places sized for the classic 8-point
// desktop face; a face of the same metrics keeps every caption unclipped.
inline QFont WindowFont(qreal pointSize = 8)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    return font;
}
