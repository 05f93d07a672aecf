#include "store/ConflictCopies.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace ConflictCopies {

namespace {

// One pattern for the three shapes; Dropbox's parenthesis holds Nextcloud's.
QRegularExpression copyPattern(const QString &dataFileName)
{
    const QString baseName = QFileInfo(dataFileName).completeBaseName();
    const QString base = QRegularExpression::escape(baseName);
    const QString extension = QRegularExpression::escape(dataFileName.mid(baseName.size()));
    return QRegularExpression(QRegularExpression::anchoredPattern(
            base + QStringLiteral("(?:\\.sync-conflict-[0-9]{8}-[0-9]{6}-[A-Z0-9]{7}"
                                  "| \\(.*conflicted copy.*\\))")
            + extension));
}

} // namespace

bool IsConflictCopyName(const QString &dataFileName, const QString &fileName)
{
    return copyPattern(dataFileName).match(fileName).hasMatch();
}

QStringList Find(const QString &dataFile)
{
    const QFileInfo data(dataFile);
    const QRegularExpression pattern = copyPattern(data.fileName());
    QStringList copies;
    const QFileInfoList beside = data.absoluteDir().entryInfoList(
            QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &file : beside)
        if (pattern.match(file.fileName()).hasMatch())
            copies.append(file.absoluteFilePath());
    copies.sort();
    return copies;
}

} // namespace ConflictCopies
