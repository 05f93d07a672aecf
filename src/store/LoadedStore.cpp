/*
 * Turns the lines left out of a load into one report for the user, and gives the warning shown
 * before the plain file is deleted. The report opens with a singular or plural count naming the
 * file. It lists the first 20 lines with their number, the site where known and the reason, and
 * counts the rest. After a blank line it ends with what becomes of those lines, which depends on
 * the file they came from.
 */
#include "store/LoadedStore.h"

#include <QStringList>

QString DescribeSkipped(const QList<SkippedLine> &skipped, SkippedFrom from)
{
    // An empty list gives an empty string, so a caller can tell that nothing was skipped.
    if (skipped.isEmpty())
        return QString();
    const QString fileName = from == SkippedFrom::PlainFile ? QStringLiteral("Data.Raw.txt")
                                                            : QStringLiteral("Data.txt");
    QStringList lines;
    lines << (skipped.size() == 1
                      ? QStringLiteral("1 line of %1 could not be loaded:").arg(fileName)
                      : QStringLiteral("%1 lines of %2 could not be loaded:")
                                .arg(skipped.size())
                                .arg(fileName));
    // With 25 skipped lines, 20 are listed and then "... and 5 more." is added.
    constexpr int Shown = 20;
    for (qsizetype i = 0; i < skipped.size() && i < Shown; ++i) {
        const SkippedLine &s = skipped[i];
        // The site is cut to its first 60 characters, and a line with no site gets no parentheses
        // at all.
        const QString site = s.site.isEmpty() ? QString()
                                              : QStringLiteral(" (site \"%1\")").arg(s.site.left(60));
        lines << QStringLiteral("Line %1%2: %3").arg(s.lineNumber).arg(site, s.reason);
    }
    if (skipped.size() > Shown)
        lines << QStringLiteral("... and %1 more.").arg(skipped.size() - Shown);
    lines << QString();
    // Vaultrine never writes the plain file, so its lines stay there; the
    // encrypted file is rewritten on the next change, after a backup.
    if (from == SkippedFrom::PlainFile)
        lines << QStringLiteral("Data.Raw.txt is left as it is: Vaultrine never rewrites it. "
                                "Correct those lines there and start Vaultrine again to load them.");
    else
        lines << QStringLiteral("The file itself is left as it is; a copy is kept as a backup "
                                "before it is first rewritten.");
    return lines.join(u'\n');
}

QString UnloadedLinesWarning(qsizetype count)
{
    // One line gets its own wording; any other count, zero included, takes the plural form.
    if (count == 1)
        return QStringLiteral("It also holds 1 line that could not be loaded and is not in the "
                              "encrypted store; deleting it loses it.");
    return QStringLiteral("It also holds %1 lines that could not be loaded and are not in the "
                          "encrypted store; deleting it loses them.")
            .arg(count);
}
