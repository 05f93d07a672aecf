#include "store/SealedFile.h"

#include "crypto/SecretBytes.h"
#include "crypto/Sodium.h"
#include "store/DataFileText.h"
#include "store/DataReader.h"
#include "store/StoredLine.h"
#include "store/StoredLineBytes.h"

#include <QScopeGuard>

#include <sodium.h>

#include <cstring>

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

// head, then the base64 of bytes in lines of LineWidth characters with CR LF
// between them, in one buffer: the base64 is encoded whole and its lines are
// moved apart in place, the last first. The bytes are sealed already: an
// encoder that takes the same time whatever it encodes is not needed.
QByteArray withBase64Lines(const QByteArray &head, const QByteArray &bytes)
{
    QByteArray out = bytes.toBase64();
    const qsizetype encoded = out.size();
    const qsizetype lines = (encoded + LineWidth - 1) / LineWidth;
    const qsizetype breaks = qMax<qsizetype>(lines - 1, 0);
    out.resize(head.size() + encoded + 2 * breaks);
    char *data = out.data();
    for (qsizetype line = lines - 1; line >= 0; --line) {
        const qsizetype from = line * LineWidth;
        const qsizetype length = qMin<qsizetype>(LineWidth, encoded - from);
        char *to = data + head.size() + from + 2 * line;
        std::memmove(to, data + from, size_t(length));
        if (line > 0) {
            to[-2] = '\r';
            to[-1] = '\n';
        }
    }
    std::copy(head.begin(), head.end(), data);
    return out;
}

// The stored lines of entries, joined by CR LF, in guarded memory.
Result<SecretBytes> plaintextOf(const PassCol &entries)
{
    SecretBytes plain;
    // One line, reused for every entry, with room for the longest up front: a
    // buffer that grew would leave a line behind in freed memory.
    QByteArray line;
    line.reserve(StoredLine::MaxSealedLength + 1);
    const auto wipe = qScopeGuard([&] {
        line.resize(line.capacity());
        Wipe(line);
    });
    // The plaintext's length, measured first: guarded memory that grew would
    // be allocated, filled and wiped at every step. A line too long is
    // refused as such before any memory is asked for.
    qsizetype length = 0;
    for (qsizetype i = 1; i <= entries.Count(); ++i) {
        const qsizetype stored = StoredLine::Length(entries.At(i));
        if (stored > StoredLine::MaxSealedLength)
            return *StoredLine::TooLong(entries, StoreFormat::Sealed);
        length += stored + (i > 1 ? 2 : 0);
    }
    if (!plain.Reserve(size_t(length)))
        return outOfMemory();
    for (qsizetype i = 1; i <= entries.Count(); ++i) {
        if (!StoredLine::Fill(line, entries.At(i), StoreFormat::Sealed))
            return *StoredLine::TooLong(entries, StoreFormat::Sealed);
        if ((i > 1 && !plain.Append("\r\n", 2))
            || !plain.Append(line.constData(), size_t(line.size())))
            return outOfMemory();
    }
    return plain;
}

} // namespace

Result<Parsed> Parse(QByteArrayView file)
{
    // An editor may have saved the file with a byte-order mark: it is no
    // part of the header, nor of the associated data.
    const QByteArrayView bytes = DataFileText::WithoutBom(file);
    QByteArrayView header[3];
    qsizetype body = 0;
    int lines = 0;
    for (; lines < 3; ++lines) {
        const qsizetype end = bytes.indexOf(QByteArrayView("\r\n"), body);
        if (end < 0)
            break;
        header[lines] = bytes.sliced(body, end - body);
        body = end + 2;
    }
    if (lines < 3 || body == bytes.size())
        return Error{ErrorKind::NotADataFile,
                     QStringLiteral("Data.txt ends after line %1, and a sealed store has three "
                                    "header lines and then its sealed data. The file may have "
                                    "been cut short; restore it from a backup copy.")
                             .arg(lines + (body < bytes.size() ? 1 : 0))};
    auto parsedHeader = SealedHeader::Parse(header[0], header[1], header[2]);
    if (!parsedHeader)
        return parsedHeader.error();

    Parsed parsed{parsedHeader.value(), bytes.first(body).toByteArray(), {}};
    // The body's line ends are skipped wherever they fall.
    const QByteArrayView base64 = bytes.sliced(body);
    parsed.sealed.resize(base64.size() / 4 * 3 + 3);
    size_t decoded = 0;
    const char *end = nullptr;
    const int status = sodium_base642bin(reinterpret_cast<unsigned char *>(parsed.sealed.data()),
                                         size_t(parsed.sealed.size()), base64.data(),
                                         size_t(base64.size()), "\r\n", &decoded, &end,
                                         sodium_base64_VARIANT_ORIGINAL);
    if (status != 0 || end != base64.data() + base64.size())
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
    return withBase64Lines(associated, sealed);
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
        return Error{ErrorKind::WrongPassword,
                     QStringLiteral("Your password is invalid! If you are sure of the password, "
                                    "Data.txt may have been damaged; it has not been changed.")};
    plain.Truncate(size_t(plainLength));
    return LoadPlaintext(QByteArrayView(reinterpret_cast<const char *>(plain.Data()),
                                        qsizetype(plain.Size())));
}

LoadedStore LoadPlaintext(QByteArrayView plaintext)
{
    // Stored lines are ASCII: each is read into one reused buffer, and its
    // entry's text goes straight into the collection.
    if (DataFileText::IsAscii(plaintext)) {
        LoadedStore store;
        store.digestChecked = true;
        store.entries.Reserve(DataFileText::CountLineEnds(plaintext) + 1, plaintext.size());
        QString line;
        DataFileText::ForEachAsciiLine(plaintext, [&](qsizetype index, QByteArrayView text) {
            if (!text.isEmpty()) {
                DataFileText::Latin1Into(text, line);
                DataReader::AddStoredLine(store, index + 1, line, StoreFormat::Sealed);
            }
            return true;
        });
        line.resize(line.capacity());
        Wipe(line);
        return store;
    }
    QString text = QString::fromUtf8(plaintext);
    QStringList lines = DataFileText::SplitLines(text);
    Wipe(text);
    LoadedStore store;
    store.digestChecked = true;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            DataReader::AddStoredLine(store, i + 1, lines[i], StoreFormat::Sealed);
    for (QString &line : lines)
        Wipe(line);
    return store;
}

} // namespace SealedFile
