#include "cli/BackupFiles.h"

#include "cli/ShellWord.h"
#include "platform/FileLinks.h"
#include "store/DataPaths.h"
#include "store/StoreFormat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace BackupFiles {

namespace {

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
    const QString dataFile = DataPaths::EncryptedDataFile(programDir);
    const auto target = FileLinks::FinalTarget(dataFile);
    return QFileInfo(target ? target.value() : dataFile).absolutePath();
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
                                   "master password%5. Once you no longer need it, remove it "
                                   "with: shred -u %6")
                            .arg(info.fileName(), format, QString::number(info.size()),
                                 info.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                 weak, ShellWord::Quoted(info.absoluteFilePath()));
    }
    return findings;
}

} // namespace BackupFiles
