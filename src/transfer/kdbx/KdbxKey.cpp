#include "transfer/kdbx/KdbxKey.h"

#include "crypto/Sodium.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <botan/block_cipher.h>
#include <botan/pwdhash.h>
#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <optional>

namespace Kdbx {

namespace {

Error keyFileRefused(const QString &what)
{
    return Error{ErrorKind::Unreadable, QStringLiteral("The key file %1.").arg(what)};
}

Error noMemoryForKey()
{
    return Error{ErrorKind::Failed,
                 QStringLiteral("There is not enough memory to hold the database's key.")};
}

Result<SecretBytes> sha256(const unsigned char *data, size_t size)
{
    SecretBytes out(crypto_hash_sha256_BYTES);
    if (out.IsNull())
        return noMemoryForKey();
    crypto_hash_sha256(out.Data(), data, size);
    return out;
}

Result<SecretBytes> copied(const QByteArray &bytes)
{
    SecretBytes out;
    if (!out.Append(bytes.constData(), size_t(bytes.size())))
        return noMemoryForKey();
    return out;
}

// The key of an XML key file, or nothing when the file is not one. A file that
// is one but whose key is malformed or fails its check is refused.
std::optional<Result<SecretBytes>> xmlKeyFileKey(const QByteArray &contents)
{
    QXmlStreamReader xml(contents);
    if (!xml.readNextStartElement() || xml.name() != u"KeyFile")
        return std::nullopt;
    QString version;
    QString data;
    QString check;
    bool sawData = false;
    QStringList path;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            path << xml.name().toString();
            if (path == QStringList{QStringLiteral("Key"), QStringLiteral("Data")}) {
                check = xml.attributes().value(QStringLiteral("Hash")).toString();
                sawData = true;
            }
        } else if (xml.isEndElement()) {
            if (!path.isEmpty())
                path.removeLast();
        } else if (xml.isCharacters()) {
            if (path == QStringList{QStringLiteral("Meta"), QStringLiteral("Version")})
                version += xml.text();
            else if (path == QStringList{QStringLiteral("Key"), QStringLiteral("Data")})
                data += xml.text();
        }
    }
    if (xml.hasError())
        return keyFileRefused(QStringLiteral("is XML that cannot be read (line %1: %2)")
                                      .arg(xml.lineNumber())
                                      .arg(xml.errorString()));
    if (!sawData)
        return keyFileRefused(QStringLiteral("is an XML key file without a key"));
    version = version.trimmed();
    QByteArray key;
    if (version.startsWith(QStringLiteral("1."))) {
        const auto decoded = QByteArray::fromBase64Encoding(data.trimmed().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return keyFileRefused(QStringLiteral("is an XML key file whose key is not base64"));
        key = *decoded;
    } else if (version.startsWith(QStringLiteral("2."))) {
        QString hex = data;
        hex.remove(QRegularExpression(QStringLiteral("\\s")));
        if (hex.size() != 64 || !QRegularExpression(QStringLiteral("^[0-9A-Fa-f]+$")).match(hex).hasMatch())
            return keyFileRefused(QStringLiteral("is an XML key file whose key is not 64 "
                                                 "hexadecimal characters"));
        key = QByteArray::fromHex(hex.toLatin1());
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(key.constData()),
                           size_t(key.size()));
        const QByteArray expected = QByteArray(reinterpret_cast<const char *>(digest), 4).toHex();
        sodium_memzero(digest, sizeof digest);
        if (check.compare(QString::fromLatin1(expected), Qt::CaseInsensitive) != 0) {
            Wipe(key);
            return keyFileRefused(QStringLiteral("is damaged: its key does not match its check "
                                                 "value"));
        }
    } else {
        return keyFileRefused(QStringLiteral("is an XML key file of version \"%1\"; Vaultrine "
                                             "reads versions 1.0 and 2.0")
                                      .arg(version));
    }
    auto out = copied(key);
    Wipe(key);
    return out;
}

bool isHex(const QByteArray &bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return std::isxdigit(uchar(c)); });
}

} // namespace

Result<SecretBytes> KeyFileKey(const QByteArray &contents)
{
    if (const Status ready = Sodium::Ready(); !ready)
        return ready.error();
    if (auto fromXml = xmlKeyFileKey(contents))
        return std::move(*fromXml);
    if (contents.size() == 32)
        return copied(contents);
    if (contents.size() == 64 && isHex(contents)) {
        QByteArray key = QByteArray::fromHex(contents);
        auto out = copied(key);
        Wipe(key);
        return out;
    }
    return sha256(reinterpret_cast<const unsigned char *>(contents.constData()),
                  size_t(contents.size()));
}

Result<SecretBytes> ReadKeyFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return keyFileRefused(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    // One byte past the limit tells a file that is too large, without reading it whole.
    QByteArray contents = file.read(MaxKeyFileSize + 1);
    if (contents.size() > MaxKeyFileSize) {
        Wipe(contents);
        return keyFileRefused(QStringLiteral("%1 is larger than 1 MiB, which no key file KeePass "
                                             "makes is; name the right file with --key-file")
                                      .arg(path));
    }
    auto key = KeyFileKey(contents);
    Wipe(contents);
    return key;
}

Result<SecretBytes> CompositeKey(const QString &password, const SecretBytes *keyFile)
{
    if (const Status ready = Sodium::Ready(); !ready)
        return ready.error();
    SecretBytes parts;
    if (!parts.Reserve(64))
        return noMemoryForKey();
    if (!password.isEmpty()) {
        QByteArray utf8 = password.toUtf8();
        auto hashed = sha256(reinterpret_cast<const unsigned char *>(utf8.constData()),
                             size_t(utf8.size()));
        Wipe(utf8);
        if (!hashed)
            return hashed.error();
        parts.Append(reinterpret_cast<const char *>(hashed.value().Data()), hashed.value().Size());
    }
    if (keyFile)
        parts.Append(reinterpret_cast<const char *>(keyFile->Data()), keyFile->Size());
    return sha256(parts.Data(), parts.Size());
}

Result<SecretBytes> TransformKey(const SecretBytes &composite, const KdfParams &kdf)
{
    SecretBytes out(32);
    if (out.IsNull())
        return noMemoryForKey();
    try {
        if (kdf.kind == KdfKind::AesKdf) {
            const auto aes = Botan::BlockCipher::create_or_throw("AES-256");
            aes->set_key(reinterpret_cast<const uint8_t *>(kdf.seed.constData()),
                         size_t(kdf.seed.size()));
            SecretBytes block(32);
            if (block.IsNull())
                return noMemoryForKey();
            std::copy_n(composite.Data(), 32, block.Data());
            // Both 16-byte halves, each on its own in ECB, round after round.
            for (uint64_t round = 0; round < kdf.rounds; ++round)
                aes->encrypt_n(block.Data(), block.Data(), 2);
            crypto_hash_sha256(out.Data(), block.Data(), block.Size());
            return out;
        }
        const auto family = Botan::PasswordHashFamily::create_or_throw(
                kdf.kind == KdfKind::Argon2d ? "Argon2d" : "Argon2id");
        const auto argon2 = family->from_params(size_t(kdf.memory / 1024), size_t(kdf.iterations),
                                                size_t(kdf.parallelism));
        argon2->derive_key(out.Data(), out.Size(), reinterpret_cast<const char *>(composite.Data()),
                           composite.Size(), reinterpret_cast<const uint8_t *>(kdf.seed.constData()),
                           size_t(kdf.seed.size()));
        return out;
    } catch (const std::bad_alloc &) {
        return noMemoryForKey();
    } catch (const std::exception &e) {
        return Error{ErrorKind::Failed,
                     QStringLiteral("The database's key could not be derived: %1.")
                             .arg(QString::fromUtf8(e.what()))};
    }
}

} // namespace Kdbx
