#include "store/SealedFile.h"

#include "crypto/SecretBytes.h"
#include "crypto/Sodium.h"
#include "store/DataFileText.h"
#include "store/DataReader.h"
#include "store/StoredLine.h"

#include <QList>

#include <sodium.h>

namespace SealedFile {

namespace {

constexpr int TagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;

Error damagedBody(const QString &what)
{
    return Error{ErrorKind::NotADataFile,
                 QStringLiteral("The sealed data of Data.txt (line 4 on) %1. The file may have "
                                "been damaged; restore it from a backup copy.")
                         .arg(what)};
}

Error outOfMemory()
{
    return Error{ErrorKind::Failed,
                 QStringLiteral("There is not enough memory to handle the store safely. Close "
                                "other programs and try again.")};
}

// The lines of bytes split at CR LF; one CR LF at the very end starts no line.
QList<QByteArrayView> splitLines(QByteArrayView bytes)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype end = bytes.indexOf(QByteArrayView("\r\n"), start);
        if (end < 0) {
            lines.append(bytes.sliced(start));
            break;
        }
        lines.append(bytes.sliced(start, end - start));
        start = end + 2;
    }
    return lines;
}

QByteArray wrapped(const QByteArray &base64)
{
    QByteArray out;
    out.reserve(base64.size() + base64.size() / LineWidth * 2 + 2);
    for (qsizetype i = 0; i < base64.size(); i += LineWidth) {
        if (i > 0)
            out += "\r\n";
        out += QByteArrayView(base64).sliced(i, qMin<qsizetype>(LineWidth, base64.size() - i));
    }
    return out;
}

QByteArray toBase64(const QByteArray &bytes)
{
    const size_t length = sodium_base64_ENCODED_LEN(size_t(bytes.size()),
                                                    sodium_base64_VARIANT_ORIGINAL);
    QByteArray text(qsizetype(length), Qt::Uninitialized);
    sodium_bin2base64(text.data(), length, reinterpret_cast<const unsigned char *>(bytes.constData()),
                      size_t(bytes.size()), sodium_base64_VARIANT_ORIGINAL);
    text.chop(1); // the terminating NUL
    return text;
}

// The stored lines of entries, joined by CR LF, in guarded memory.
Result<SecretBytes> plaintextOf(const PassCol &entries)
{
    SecretBytes plain;
    bool first = true;
    for (const auto &item : entries) {
        auto stored = StoredLine::Checked({item->Site, item->UserName, item->PassWord, item->URL});
        if (!stored)
            return stored.error();
        QByteArray utf8 = stored.value().toUtf8();
        const bool appended = (first || plain.Append("\r\n", 2))
                && plain.Append(utf8.constData(), size_t(utf8.size()));
        Wipe(utf8);
        Wipe(stored.value());
        if (!appended)
            return outOfMemory();
        first = false;
    }
    return plain;
}

} // namespace

Result<Parsed> Parse(QByteArrayView bytes)
{
    const QList<QByteArrayView> lines = splitLines(bytes);
    if (lines.size() < 4)
        return Error{ErrorKind::NotADataFile,
                     QStringLiteral("Data.txt ends after line %1, and a sealed store has three "
                                    "header lines and then its sealed data. The file may have "
                                    "been cut short; restore it from a backup copy.")
                             .arg(lines.size())};
    auto header = SealedHeader::Parse(lines[0], lines[1], lines[2]);
    if (!header)
        return header.error();

    Parsed parsed{header.value(), {}, {}};
    const qsizetype headerSize = lines[0].size() + lines[1].size() + lines[2].size() + 6;
    parsed.associatedData = bytes.first(headerSize).toByteArray();

    QByteArray base64;
    for (qsizetype i = 3; i < lines.size(); ++i)
        base64 += lines[i];
    parsed.sealed.resize(base64.size() / 4 * 3 + 3);
    size_t decoded = 0;
    const char *end = nullptr;
    const int status = sodium_base642bin(reinterpret_cast<unsigned char *>(parsed.sealed.data()),
                                         size_t(parsed.sealed.size()), base64.constData(),
                                         size_t(base64.size()), nullptr, &decoded, &end,
                                         sodium_base64_VARIANT_ORIGINAL);
    if (status != 0 || end != base64.constData() + base64.size())
        return damagedBody(QStringLiteral("is not valid base64"));
    if (decoded < size_t(TagBytes))
        return damagedBody(QStringLiteral("is too short to hold even its %1-byte tag").arg(TagBytes));
    parsed.sealed.truncate(qsizetype(decoded));
    return parsed;
}

Result<QByteArray> Build(const PassCol &entries, const SealedKey &key)
{
    if (const Status ready = Sodium::Ready(); !ready)
        return ready.error();
    std::array<unsigned char, SealedHeader::NonceBytes> nonce{};
    randombytes_buf(nonce.data(), nonce.size());
    return Build(entries, key, nonce);
}

Result<QByteArray> Build(const PassCol &entries, const SealedKey &key,
                         const std::array<unsigned char, SealedHeader::NonceBytes> &nonce)
{
    if (const Status ready = Sodium::Ready(); !ready)
        return ready.error();
    const SealedHeader header{key.Params(), nonce};
    const QByteArray associated = header.Text();
    const auto plain = plaintextOf(entries);
    if (!plain)
        return plain.error();
    static const unsigned char nothing = 0;
    const unsigned char *message = plain.value().IsNull() ? &nothing : plain.value().Data();
    QByteArray sealed(qsizetype(plain.value().Size()) + TagBytes, Qt::Uninitialized);
    unsigned long long sealedLength = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
            reinterpret_cast<unsigned char *>(sealed.data()), &sealedLength, message,
            plain.value().Size(), reinterpret_cast<const unsigned char *>(associated.constData()),
            size_t(associated.size()), nullptr, nonce.data(), key.Data());
    return associated + wrapped(toBase64(sealed));
}

Result<LoadedStore> Open(const Parsed &file, const SealedKey &key)
{
    if (const Status ready = Sodium::Ready(); !ready)
        return ready.error();
    const size_t plainSize = size_t(file.sealed.size()) - TagBytes;
    SecretBytes plain(plainSize);
    unsigned char nothing = 0;
    if (plainSize > 0 && plain.IsNull())
        return outOfMemory();
    unsigned long long plainLength = 0;
    const int opened = crypto_aead_xchacha20poly1305_ietf_decrypt(
            plainSize > 0 ? plain.Data() : &nothing, &plainLength, nullptr,
            reinterpret_cast<const unsigned char *>(file.sealed.constData()),
            size_t(file.sealed.size()),
            reinterpret_cast<const unsigned char *>(file.associatedData.constData()),
            size_t(file.associatedData.size()), file.header.nonce.data(), key.Data());
    if (opened != 0)
        return Error{ErrorKind::WrongPassword, QStringLiteral("Your password is invalid!")};
    plain.Truncate(size_t(plainLength));
    return LoadPlaintext(QByteArrayView(reinterpret_cast<const char *>(plain.Data()),
                                        qsizetype(plain.Size())));
}

LoadedStore LoadPlaintext(QByteArrayView plaintext)
{
    QString text = QString::fromUtf8(plaintext);
    QStringList lines = DataFileText::SplitLines(text);
    Wipe(text);
    LoadedStore store;
    store.digestChecked = true;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            DataReader::AddStoredLine(store, i + 1, lines[i]);
    for (QString &line : lines)
        Wipe(line);
    return store;
}

} // namespace SealedFile
