#include "store/LoadedStore.h"

#include <QStringList>

QString DescribeSkipped(const QList<SkippedLine> &skipped, const QString &fileName)
{
    if (skipped.isEmpty())
        return QString();
    QStringList lines;
    lines << (skipped.size() == 1
                      ? QStringLiteral("1 line of %1 could not be loaded:").arg(fileName)
                      : QStringLiteral("%1 lines of %2 could not be loaded:")
                                .arg(skipped.size())
                                .arg(fileName));
    constexpr int Shown = 20;
    for (qsizetype i = 0; i < skipped.size() && i < Shown; ++i) {
        const SkippedLine &s = skipped[i];
        const QString site = s.site.isEmpty() ? QString()
                                              : QStringLiteral(" (site \"%1\")").arg(s.site.left(60));
        lines << QStringLiteral("Line %1%2: %3").arg(s.lineNumber).arg(site, s.reason);
    }
    if (skipped.size() > Shown)
        lines << QStringLiteral("... and %1 more.").arg(skipped.size() - Shown);
    lines << QString()
          << QStringLiteral("The file itself is left as it is; a copy is kept as a backup "
                            "before it is first rewritten.");
    return lines.join(u'\n');
}
