#include "transfer/kdbx/KdbxBlocks.h"

#include "crypto/Sodium.h"

#include <QtEndian>

#include <sodium.h>
#include <zlib.h>

#include <algorithm>

namespace Kdbx {

namespace {

Error damagedBlocks(const QString &what)
{
    return Error{ErrorKind::NotADataFile, QStringLiteral("it is damaged: %1.").arg(what)};
}

Error noMemoryForBlocks()
{
    return Error{ErrorKind::Failed,
                 QStringLiteral("There is not enough memory to read the database.")};
}

} // namespace

Result<QByteArray> ReadHmacBlocks(const QByteArray &file, qsizetype at, const SecretBytes &hmacKey)
{
    if (const Status ready = Sodium::Ready(); !ready)
        return ready.error();
    const auto *p = reinterpret_cast<const unsigned char *>(file.constData());
    QByteArray out;
    for (uint64_t index = 0;; ++index) {
        const qsizetype blockAt = at;
        if (file.size() - at < 36)
            return damagedBlocks(QStringLiteral("block %1 at byte %2 is cut short (the file ends "
                                          "before the last block)")
                                   .arg(index)
                                   .arg(blockAt));
        const unsigned char *mac = p + at;
        const uint32_t size = qFromLittleEndian<uint32_t>(p + at + 32);
        at += 36;
        if (uint64_t(size) > uint64_t(file.size() - at))
            return damagedBlocks(
                QStringLiteral("block %1 at byte %2 is cut short").arg(index).arg(blockAt));
        unsigned char indexBytes[8];
        qToLittleEndian<uint64_t>(index, indexBytes);
        SecretBytes blockKey(crypto_hash_sha512_BYTES);
        if (blockKey.IsNull())
            return noMemoryForBlocks();
        crypto_hash_sha512_state sha;
        crypto_hash_sha512_init(&sha);
        crypto_hash_sha512_update(&sha, indexBytes, sizeof indexBytes);
        crypto_hash_sha512_update(&sha, hmacKey.Data(), hmacKey.Size());
        crypto_hash_sha512_final(&sha, blockKey.Data());
        crypto_auth_hmacsha256_state hmac;
        crypto_auth_hmacsha256_init(&hmac, blockKey.Data(), blockKey.Size());
        crypto_auth_hmacsha256_update(&hmac, indexBytes, sizeof indexBytes);
        crypto_auth_hmacsha256_update(&hmac, p + at - 4, 4);
        crypto_auth_hmacsha256_update(&hmac, p + at, size);
        unsigned char expected[crypto_auth_hmacsha256_BYTES];
        crypto_auth_hmacsha256_final(&hmac, expected);
        sodium_memzero(&hmac, sizeof hmac);
        if (sodium_memcmp(expected, mac, sizeof expected) != 0)
            return damagedBlocks(QStringLiteral("block %1 at byte %2 does not match its HMAC")
                                   .arg(index)
                                   .arg(blockAt));
        if (size == 0)
            break;
        out.append(file.constData() + at, size);
        at += size;
    }
    if (at != file.size())
        return damagedBlocks(QStringLiteral("%1 bytes follow its last block at byte %2")
                               .arg(file.size() - at)
                               .arg(at));
    return out;
}

Result<SecretBytes> ReadHashedBlocks(const SecretBytes &content, size_t at)
{
    if (const Status ready = Sodium::Ready(); !ready)
        return ready.error();
    const unsigned char *p = content.Data();
    const size_t total = content.Size();
    SecretBytes out;
    if (!out.Reserve(total))
        return noMemoryForBlocks();
    for (uint32_t index = 0;; ++index) {
        const size_t blockAt = at;
        if (total - at < 40)
            return damagedBlocks(QStringLiteral("block %1 at byte %2 of the decrypted content is cut "
                                          "short")
                                   .arg(index)
                                   .arg(blockAt));
        if (qFromLittleEndian<uint32_t>(p + at) != index)
            return damagedBlocks(QStringLiteral("block %1 at byte %2 of the decrypted content is "
                                          "numbered %3")
                                   .arg(index)
                                   .arg(blockAt)
                                   .arg(qFromLittleEndian<uint32_t>(p + at)));
        const unsigned char *hash = p + at + 4;
        const uint32_t size = qFromLittleEndian<uint32_t>(p + at + 36);
        at += 40;
        if (size > total - at)
            return damagedBlocks(QStringLiteral("block %1 at byte %2 of the decrypted content is cut "
                                          "short")
                                   .arg(index)
                                   .arg(blockAt));
        if (size == 0) {
            if (std::any_of(hash, hash + 32, [](unsigned char b) { return b != 0; }))
                return damagedBlocks(QStringLiteral("its last block, at byte %1 of the decrypted "
                                              "content, has a hash")
                                       .arg(blockAt));
            break;
        }
        unsigned char actual[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(actual, p + at, size);
        if (sodium_memcmp(actual, hash, sizeof actual) != 0)
            return damagedBlocks(QStringLiteral("block %1 at byte %2 of the decrypted content does not "
                                          "match its hash")
                                   .arg(index)
                                   .arg(blockAt));
        out.Append(reinterpret_cast<const char *>(p + at), size);
        at += size;
    }
    return out;
}

Result<SecretBytes> Inflate(const SecretBytes &compressed)
{
    const size_t limit = std::min(MaxInflated,
                                  std::max(RatioCheckedFrom, compressed.Size() * MaxInflateRatio));
    z_stream z{};
    // 16 added to the window bits: a gzip header and trailer, not zlib's.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return noMemoryForBlocks();
    z.next_in = const_cast<Bytef *>(compressed.Data());
    z.avail_in = uInt(std::min<size_t>(compressed.Size(), UINT_MAX));
    SecretBytes out;
    // gzip's trailer gives the size unpacked (modulo 4 GiB): room for it at
    // once spares growing guarded memory step by step. A false size only
    // costs the room, within the limit; without the room, it grows as it goes.
    if (compressed.Size() >= 18) {
        const unsigned char *end = compressed.Data() + compressed.Size();
        const size_t told = size_t(end[-4]) | size_t(end[-3]) << 8 | size_t(end[-2]) << 16
                | size_t(end[-1]) << 24;
        out.Reserve(std::min(told, limit));
    }
    SecretBytes chunk(64 * 1024);
    int result = Z_OK;
    while (result != Z_STREAM_END) {
        if (chunk.IsNull())
            break;
        z.next_out = chunk.Data();
        z.avail_out = uInt(chunk.Size());
        result = inflate(&z, Z_NO_FLUSH);
        const size_t produced = chunk.Size() - z.avail_out;
        if (result != Z_OK && result != Z_STREAM_END)
            break;
        if (out.Size() + produced > limit) {
            inflateEnd(&z);
            return Error{ErrorKind::NotADataFile,
                         QStringLiteral("its content decompresses to more than %1 MiB (%2 times "
                                        "its compressed size at most, and never past %3 MiB), "
                                        "more than any real database holds; it was not read "
                                        "further.")
                                 .arg(limit >> 20)
                                 .arg(MaxInflateRatio)
                                 .arg(MaxInflated >> 20)};
        }
        if (!out.Append(reinterpret_cast<const char *>(chunk.Data()), produced)) {
            inflateEnd(&z);
            return noMemoryForBlocks();
        }
        if (produced == 0 && result == Z_OK && z.avail_in == 0) {
            result = Z_BUF_ERROR;
            break;
        }
    }
    const size_t leftOver = z.avail_in;
    inflateEnd(&z);
    if (chunk.IsNull())
        return noMemoryForBlocks();
    if (result == Z_MEM_ERROR)
        return noMemoryForBlocks();
    if (result != Z_STREAM_END)
        return damagedBlocks(QStringLiteral("its compressed content is damaged or cut short (zlib "
                                      "stopped at byte %1 of it)")
                               .arg(compressed.Size() - leftOver));
    return out;
}

} // namespace Kdbx
