#include "store/StoreFile.h"

#include "store/DataFileText.h"
#include "store/DataReader.h"
#include "store/EncryptedWriter.h"

#include <QFileInfo>

namespace StoreFile {

Result<Contents> Read(const QString &path)
{
    Contents contents;
    if (!QFileInfo::exists(path))
        return contents;
    const auto bytes = DataFileText::ReadBytes(path);
    if (!bytes)
        return bytes.error();
    // The bytes as they are on disk, a byte-order mark included, so that the
    // check before the next write finds the file unchanged.
    contents.fingerprint = DiskFingerprint::OfContent(bytes.value());
    contents.format = DetectFormat(bytes.value());
    if (contents.format == StoreFormat::Compatible) {
        contents.lines = DataFileText::LinesOf(bytes.value());
        return contents;
    }
    auto parsed = SealedFile::Parse(bytes.value());
    if (!parsed)
        return parsed.error();
    contents.sealed = std::move(parsed).value();
    return contents;
}

Result<Opened> Open(Contents contents, const QString &password)
{
    if (contents.format == StoreFormat::Compatible) {
        auto loaded = DataReader::LoadEncryptedLines(std::move(contents.lines), password);
        if (!loaded)
            return loaded.error();
        return Opened{std::move(loaded).value(), StoreKey(password)};
    }
    auto key = SealedKey::Derive(password, contents.sealed->header.kdf);
    if (!key)
        return key.error();
    auto shared = std::make_shared<const SealedKey>(std::move(key).value());
    auto loaded = SealedFile::Open(*contents.sealed, *shared);
    if (!loaded)
        return loaded.error();
    return Opened{std::move(loaded).value(), StoreKey(shared)};
}

Result<Opened> Open(const QString &path, const QString &password)
{
    auto contents = Read(path);
    if (!contents)
        return contents.error();
    return Open(std::move(contents).value(), password);
}

Result<QByteArray> Build(const PassCol &entries, const StoreKey &key)
{
    if (key.Format() == StoreFormat::Sealed)
        return SealedFile::Build(entries, *key.Sealed());
    return EncryptedWriter::BuildFile(entries, key.Password());
}

} // namespace StoreFile
