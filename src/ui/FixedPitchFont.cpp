#include "ui/FixedPitchFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace {

bool drawsFixedPitch(QFont font, const QString &family)
{
    font.setFamilies({family});
    return QFontInfo(font).fixedPitch();
}

QString fixedPitchFamily(const QFont &system)
{
    if (QFontInfo(system).fixedPitch())
        return system.family();
    // Well-known faces first, so the choice does not depend on the order of
    // the font list; then any family that the font database calls fixed.
    const QStringList present = QFontDatabase::families();
    QStringList candidates{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                           QStringLiteral("Noto Sans Mono"),   QStringLiteral("Noto Mono"),
                           QStringLiteral("Ubuntu Mono"),      QStringLiteral("Cousine"),
                           QStringLiteral("FreeMono"),         QStringLiteral("Courier New")};
    for (const QString &family : present)
        if (QFontDatabase::isFixedPitch(family))
            candidates.append(family);
    for (const QString &family : std::as_const(candidates))
        if (present.contains(family) && drawsFixedPitch(system, family))
            return family;
    return system.family();
}

} // namespace

QFont FixedPitchFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Fonts are not installed while the program runs: one look is enough.
    static const QString family = fixedPitchFamily(font);
    font.setFamilies({family});
    return font;
}
