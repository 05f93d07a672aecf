#include "store/DiskFingerprint.h"

#include "store/DataFileText.h"

#include <QCryptographicHash>
#include <QFileInfo>

Result<DiskFingerprint> DiskFingerprint::Of(const QString &path)
{
    if (!QFileInfo::exists(path))
        return DiskFingerprint{};
    const auto bytes = DataFileText::ReadBytes(path);
    if (!bytes)
        return bytes.error();
    return OfContent(bytes.value());
}

DiskFingerprint DiskFingerprint::OfContent(const QByteArray &content)
{
    return DiskFingerprint{true, content.size(),
                           QCryptographicHash::hash(content, QCryptographicHash::Sha256)};
}
