/*
 * Reads Data.txt into contents tagged with their format, opens them with a password, and builds
 * the file to write back. Read keeps the fingerprint of the bytes as found and parses a sealed
 * file fully before any password is asked for. Open follows the format chosen there, and the
 * StoreKey it returns carries that format into Build.
 */
#include "store/StoreFile.h"

#include "store/DataFileText.h"
#include "store/DataReader.h"
#include "store/EncryptedWriter.h"

namespace StoreFile {

Result<Contents> Read(const QString &path)
{
    Contents contents;
    // The bytes as they are on disk, a byte-order mark included, so that the
    // check before the next write finds the file unchanged.
    auto read = DiskFingerprint::Read(path);
    if (!read)
        return read.error();
    contents.fingerprint = std::move(read.value().fingerprint);
    // A missing file gives contents holding only its fingerprint, with the format left Compatible
    // and no bytes.
    if (!contents.fingerprint.exists)
        return contents;
    QByteArray bytes = std::move(read.value().bytes);
    contents.format = DetectFormat(bytes);
    if (contents.format == StoreFormat::Compatible) {
        contents.bytes = std::move(bytes);
        return contents;
    }
    auto parsed = SealedFile::Parse(bytes);
    if (!parsed)
        return parsed.error();
    contents.sealed = std::move(parsed).value();
    return contents;
}

Result<Opened> Open(Contents contents, const QString &password)
{
    if (contents.format == StoreFormat::Compatible) {
        auto loaded = DataReader::LoadEncryptedBytes(contents.bytes, password);
        if (!loaded)
            return loaded.error();
        return Opened{std::move(loaded).value(), StoreKey(password)};
    }
    auto key = SealedKey::Derive(password, contents.sealed->header.kdf);
    if (!key)
        return key.error();
    // The derived key is shared, so the Opened key can reuse it for every later write without
    // deriving it again.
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

Result<QByteArray> Build(const PassCol &entries, const StoreKey &key,
                         const EncryptedWriter::Sink &sink)
{
    if (key.Format() == StoreFormat::Compatible)
        return EncryptedWriter::BuildFile(entries, key.Password(), sink);
    auto file = SealedFile::Build(entries, *key.Sealed());
    // The sealed file is built whole before the sink sees it. A failed build reaches no sink, and
    // a sink's refusal replaces the built file with its error.
    if (file && sink)
        if (const Status taken = sink(file.value()); !taken)
            return taken.error();
    return file;
}

} // namespace StoreFile
