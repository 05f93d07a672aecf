#include "store/DiskFingerprint.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

Result<DiskFingerprint> DiskFingerprint::Of(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return DiskFingerprint{};
    if (info.isDir())
        return Error{ErrorKind::Unreadable,
                     QStringLiteral("%1 cannot be read: it is a folder, not a file.").arg(path)};
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return Error{ErrorKind::Unreadable,
                     QStringLiteral("%1 cannot be read: %2.").arg(path, file.errorString())};
    return DiskFingerprint{true, file.size(), hash.result()};
}

DiskFingerprint DiskFingerprint::OfContent(const QByteArray &content)
{
    return DiskFingerprint{true, content.size(),
                           QCryptographicHash::hash(content, QCryptographicHash::Sha256)};
}
