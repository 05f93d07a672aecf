#include "cli/BackupFiles.h"

#include "store/DataPaths.h"
#include "store/StoreFormat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace BackupFiles {

namespace {

// As many links as the system itself follows before it gives up.
constexpr int MaxLinks = 40;

// "sealed" or "compatible" from the file's first bytes; why not, when it cannot be read.
QString formatOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("format unknown: %1").arg(file.errorString());
    return FormatName(DetectFormat(file.read(64)));
}

} // namespace

QString DataFolder(const QString &programDir)
{
    QFileInfo info(DataPaths::EncryptedDataFile(programDir));
    for (int i = 0; i < MaxLinks && info.isSymLink(); ++i)
        info = QFileInfo(info.symLinkTarget());
    return info.absolutePath();
}

QStringList Findings(const QString &programDir)
{
    const QDir folder(DataFolder(programDir));
    QStringList findings;
    for (const QFileInfo &info :
         folder.entryInfoList({QStringLiteral("Data.txt.bak*")}, QDir::Files, QDir::Name)) {
        const QString format = formatOf(info.absoluteFilePath());
        const QString weak = format == FormatName(StoreFormat::Compatible)
                ? QStringLiteral(", in the compatible format that anyone who knows one entry can "
                                 "read")
                : QString();
        findings << QStringLiteral("%1 (%2, %3 bytes, %4) may hold every entry under an earlier "
                                   "master password%5. Once you no longer need it, remove it with "
                                   "'shred -u %6'.")
                            .arg(info.fileName(), format, QString::number(info.size()),
                                 info.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                 weak, info.absoluteFilePath());
    }
    return findings;
}

} // namespace BackupFiles
