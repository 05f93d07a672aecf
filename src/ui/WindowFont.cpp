#include "ui/WindowFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace {

// The first of the faces that is installed, named alone: a face the system
// lacks sends every lookup of the font through fontconfig's substitutes, a
// cost that each start would pay before its first window.
const QStringList &windowFamilies()
{
    static const QStringList families = [] {
        const QStringList wanted{QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"),
                                 QStringLiteral("Liberation Sans")};
        const QStringList present = QFontDatabase::families();
        for (const QString &family : wanted)
            if (present.contains(family, Qt::CaseInsensitive))
                return QStringList{family};
        return wanted;
    }();
    return families;
}

} // namespace

QFont WindowFont(qreal pointSize)
{
    QFont font;
    font.setFamilies(windowFamilies());
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(pointSize);
    return font;
}
