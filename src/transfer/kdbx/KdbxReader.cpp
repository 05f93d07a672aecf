#include "transfer/kdbx/KdbxReader.h"

#include "crypto/Sodium.h"
#include "transfer/KeePassXmlReader.h"
#include "transfer/kdbx/KdbxBlocks.h"
#include "transfer/kdbx/KdbxCipher.h"
#include "transfer/kdbx/KdbxKey.h"
#include "transfer/kdbx/ProtectedValues.h"

#include <QtEndian>

#include <sodium.h>

#include <optional>

namespace Kdbx {

namespace {

enum InnerField : uint8_t { InnerEnd = 0, InnerStreamId = 1, InnerStreamKey = 2, InnerBinary = 3 };

Error wrongKey()
{
    return Error{ErrorKind::WrongPassword,
                 QStringLiteral("the database password or key file is wrong.")};
}

Error damagedDatabase(const QString &what)
{
    return Error{ErrorKind::NotADataFile, QStringLiteral("it is damaged: %1.").arg(what)};
}

Error noMemoryToRead()
{
    return Error{ErrorKind::Failed,
                 QStringLiteral("There is not enough memory to read the database.")};
}

// The keys made from the master seed and the derived key.
struct Keys {
    SecretBytes cipher;
    // KDBX 4 only: the base of every block's HMAC key.
    SecretBytes hmac;
};

Result<Keys> makeKeys(const Header &header, const SecretBytes &compositeKey)
{
    const auto transformed = TransformKey(compositeKey, header.kdf);
    if (!transformed)
        return transformed.error();
    Keys keys{SecretBytes(crypto_hash_sha256_BYTES), SecretBytes(crypto_hash_sha512_BYTES)};
    if (keys.cipher.IsNull() || keys.hmac.IsNull())
        return noMemoryToRead();
    const auto *seed = reinterpret_cast<const unsigned char *>(header.masterSeed.constData());
    crypto_hash_sha256_state sha256;
    crypto_hash_sha256_init(&sha256);
    crypto_hash_sha256_update(&sha256, seed, size_t(header.masterSeed.size()));
    crypto_hash_sha256_update(&sha256, transformed.value().Data(), transformed.value().Size());
    crypto_hash_sha256_final(&sha256, keys.cipher.Data());
    const unsigned char one = 1;
    crypto_hash_sha512_state sha512;
    crypto_hash_sha512_init(&sha512);
    crypto_hash_sha512_update(&sha512, seed, size_t(header.masterSeed.size()));
    crypto_hash_sha512_update(&sha512, transformed.value().Data(), transformed.value().Size());
    crypto_hash_sha512_update(&sha512, &one, 1);
    crypto_hash_sha512_final(&sha512, keys.hmac.Data());
    sodium_memzero(&sha256, sizeof sha256);
    sodium_memzero(&sha512, sizeof sha512);
    return keys;
}

// The XML and the inner stream that hides its protected values.
struct Content {
    SecretBytes xml;
    std::optional<InnerStreamCipher> stream;
};

Result<SecretBytes> decompressed(SecretBytes content, const Header &header)
{
    if (!header.gzip)
        return content;
    return Inflate(content);
}

Result<Content> readKdbx4(const QByteArray &file, const Header &header, const SecretBytes &compositeKey)
{
    const qsizetype at = header.bytes.size();
    if (file.size() - at < 64)
        return damagedDatabase(
            QStringLiteral("it ends at byte %1, before its header's checksum").arg(file.size()));
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char *>(header.bytes.constData()),
                       size_t(header.bytes.size()));
    if (sodium_memcmp(hash, file.constData() + at, sizeof hash) != 0)
        return damagedDatabase(QStringLiteral("its header (bytes 0 to %1) does not match its SHA-256 "
                                      "checksum")
                               .arg(at - 1));
    auto keys = makeKeys(header, compositeKey);
    if (!keys)
        return keys.error();
    // The header's HMAC, under the key of block index 2^64 - 1: a mismatch
    // means the key is wrong, since the checksum above showed the header whole.
    SecretBytes headerKey(crypto_hash_sha512_BYTES);
    if (headerKey.IsNull())
        return noMemoryToRead();
    const unsigned char allOnes[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    crypto_hash_sha512_state sha512;
    crypto_hash_sha512_init(&sha512);
    crypto_hash_sha512_update(&sha512, allOnes, sizeof allOnes);
    crypto_hash_sha512_update(&sha512, keys.value().hmac.Data(), keys.value().hmac.Size());
    crypto_hash_sha512_final(&sha512, headerKey.Data());
    sodium_memzero(&sha512, sizeof sha512);
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state hmac;
    crypto_auth_hmacsha256_init(&hmac, headerKey.Data(), headerKey.Size());
    crypto_auth_hmacsha256_update(&hmac, reinterpret_cast<const unsigned char *>(header.bytes.constData()),
                                  size_t(header.bytes.size()));
    crypto_auth_hmacsha256_final(&hmac, mac);
    sodium_memzero(&hmac, sizeof hmac);
    if (sodium_memcmp(mac, file.constData() + at + 32, sizeof mac) != 0)
        return wrongKey();

    const auto cipherText = ReadHmacBlocks(file, at + 64, keys.value().hmac);
    if (!cipherText)
        return cipherText.error();
    auto plain = Decrypt(header.cipher, keys.value().cipher, header.iv, cipherText.value());
    // The HMAC showed the content whole: a padding that does not fit is damage.
    if (!plain)
        return plain.error().kind == ErrorKind::WrongPassword
                ? damagedDatabase(plain.error().reason.chopped(1))
                : plain.error();
    auto payload = decompressed(std::move(plain.value()), header);
    if (!payload)
        return payload.error();

    // The inner header: the inner stream and the attachments' bytes.
    const unsigned char *p = payload.value().Data();
    const size_t size = payload.value().Size();
    size_t pos = 0;
    std::optional<uint32_t> streamId;
    QByteArrayView streamKey;
    while (true) {
        if (size - pos < 5)
            return damagedDatabase(QStringLiteral("its inner header is cut short at byte %1 of the "
                                          "content")
                                   .arg(pos));
        const uint8_t id = p[pos];
        const uint32_t length = qFromLittleEndian<uint32_t>(p + pos + 1);
        pos += 5;
        if (length > size - pos)
            return damagedDatabase(QStringLiteral("inner header field %1 runs past the content's end")
                                   .arg(id));
        if (id == InnerStreamId && length == 4)
            streamId = qFromLittleEndian<uint32_t>(p + pos);
        else if (id == InnerStreamKey)
            streamKey = QByteArrayView(p + pos, qsizetype(length));
        pos += length;
        if (id == InnerEnd)
            break;
    }
    if (!streamId || streamKey.isEmpty())
        return damagedDatabase(QStringLiteral("its inner header names no inner stream or key"));
    if (*streamId != uint32_t(InnerStream::ChaCha20) && *streamId != uint32_t(InnerStream::Salsa20))
        return Error{ErrorKind::NotADataFile,
                     QStringLiteral("its protected values are hidden with stream %1; Vaultrine "
                                    "reads Salsa20 and ChaCha20.")
                             .arg(*streamId)};
    auto stream = InnerStreamCipher::Create(InnerStream(*streamId), streamKey);
    if (!stream)
        return stream.error();
    Content out;
    if (!out.xml.Append(reinterpret_cast<const char *>(p + pos), size - pos))
        return noMemoryToRead();
    out.stream.emplace(std::move(stream.value()));
    return out;
}

Result<Content> readKdbx3(const QByteArray &file, const Header &header, const SecretBytes &compositeKey)
{
    const auto keys = makeKeys(header, compositeKey);
    if (!keys)
        return keys.error();
    const qsizetype at = header.bytes.size();
    auto plain = Decrypt(header.cipher, keys.value().cipher, header.iv,
                         QByteArrayView(file).sliced(at));
    if (!plain)
        return plain.error().kind == ErrorKind::WrongPassword ? wrongKey() : plain.error();
    if (plain.value().Size() < 32
        || sodium_memcmp(plain.value().Data(), header.streamStartBytes.constData(), 32) != 0)
        return wrongKey();
    auto blocks = ReadHashedBlocks(plain.value(), 32);
    if (!blocks)
        return blocks.error();
    auto payload = decompressed(std::move(blocks.value()), header);
    if (!payload)
        return payload.error();
    auto stream = InnerStreamCipher::Create(header.innerStream, header.protectedStreamKey);
    if (!stream)
        return stream.error();
    Content out{std::move(payload.value()), std::nullopt};
    out.stream.emplace(std::move(stream.value()));
    return out;
}

} // namespace

Result<Transfer::ReadResult> Read(const QByteArray &file, const Header &header,
                                  const SecretBytes &compositeKey)
{
    if (const Status ready = Sodium::Ready(); !ready)
        return ready.error();
    auto content = header.major == 4 ? readKdbx4(file, header, compositeKey)
                                     : readKdbx3(file, header, compositeKey);
    if (!content)
        return content.error();
    auto revealed = RevealProtectedValues(content.value().xml, *content.value().stream);
    if (!revealed)
        return revealed.error();
    QString &text = revealed.value();
    auto read = KeePassXmlReader::Read(text);
    Wipe(text);
    if (!read)
        return Error{read.error().kind,
                     QStringLiteral("its XML content cannot be read: %1").arg(read.error().reason)};
    read.value().database = true;
    read.value().product = header.major == 4 ? QStringLiteral("KeePass database (KDBX 4)")
                                             : QStringLiteral("KeePass database (KDBX 3.1)");
    return read;
}

} // namespace Kdbx
