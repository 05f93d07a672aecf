#include "transfer/TextDecoding.h"

#include <QStringDecoder>

#include <optional>

namespace TextDecoding {

namespace {

constexpr QByteArrayView Utf8Bom("\xEF\xBB\xBF");
constexpr QByteArrayView Utf16LeBom("\xFF\xFE");
constexpr QByteArrayView Utf16BeBom("\xFE\xFF");
constexpr QByteArrayView KdbxSignature("\x03\xD9\xA2\x9A");
constexpr QByteArrayView ZipSignature("PK\x03\x04");

Error refused(const QString &what)
{
    return Error{ErrorKind::NotADataFile, what};
}

char16_t codeOf(char c)
{
    return uchar(c);
}

char16_t codeOf(QChar c)
{
    return c.unicode();
}

template <typename Text>
qsizetype lineOf(Text text, qsizetype offset)
{
    qsizetype line = 1;
    for (qsizetype i = 0; i < offset; ++i)
        line += codeOf(text[i]) == u'\n';
    return line;
}

// How many bytes the UTF-8 sequence at i takes; 0 when it is not valid UTF-8.
qsizetype sequenceLength(QByteArrayView bytes, qsizetype i)
{
    const auto b = uchar(bytes[i]);
    qsizetype length = 0;
    char32_t value = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        value = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        value = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        value = b & 0x07;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (qsizetype k = 1; k < length; ++k) {
        const auto c = uchar(bytes[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (c & 0x3F);
    }
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (overlong || surrogate || value > 0x10FFFF)
        return 0;
    return length;
}

const QString HowToExport = QStringLiteral(
        " Export your entries from the keeper that holds them as CSV or as KeePass XML "
        "(in KeePassXC: Database > Export > XML File, or keepassxc-cli export --format xml "
        "DATABASE > FILE), then import that file.");

// A character that text exports hold only inside a quoted field, as a note
// may: NUL and the control characters other than tab, line feed, carriage
// return and form feed. Outside quotes it marks a binary file. The same rule
// holds for every encoding; quotes and control characters are one byte in
// UTF-8 and Windows-1252, so bytes are read as they are.
template <typename Text>
std::optional<Error> binaryText(Text text)
{
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = codeOf(text[i]);
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f')
            return refused(QStringLiteral("line %1: this is a binary file, not a text export.")
                                   .arg(lineOf(text, i))
                           + HowToExport);
    }
    return std::nullopt;
}

std::optional<Error> binaryKind(QByteArrayView bytes)
{
    if (bytes.startsWith(KdbxSignature))
        return refused(QStringLiteral("this is a KeePass database (.kdbx), which is encrypted and "
                                      "cannot be read as an export.")
                       + HowToExport);
    if (bytes.startsWith(ZipSignature))
        return refused(QStringLiteral("this is a ZIP archive, not an export: unpack it first and "
                                      "import the CSV file it holds (Dashlane's archive holds "
                                      "credentials.csv)."));
    return binaryText(bytes);
}

Result<QString> decodeUtf16(QByteArrayView bytes, QStringDecoder::Encoding encoding)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes.sliced(2));
    if (decoder.hasError() || bytes.size() % 2 != 0)
        return refused(QStringLiteral("the file begins as UTF-16 but is not valid UTF-16; export "
                                      "it again."));
    if (const auto binary = binaryText(QStringView(text)))
        return *binary;
    return text;
}

} // namespace

Result<QString> Decode(const QByteArray &bytes)
{
    if (bytes.startsWith(Utf16LeBom))
        return decodeUtf16(bytes, QStringDecoder::Utf16LE);
    if (bytes.startsWith(Utf16BeBom))
        return decodeUtf16(bytes, QStringDecoder::Utf16BE);
    if (const auto binary = binaryKind(bytes))
        return *binary;
    const bool bom = bytes.startsWith(Utf8Bom);
    const QByteArrayView body = bom ? QByteArrayView(bytes).sliced(Utf8Bom.size()) : bytes;
    qsizetype firstBad = -1;
    bool multiByte = false;
    for (qsizetype i = 0; i < body.size();) {
        if (uchar(body[i]) < 0x80) {
            ++i;
            continue;
        }
        const qsizetype length = sequenceLength(body, i);
        if (length == 0) {
            if (firstBad < 0)
                firstBad = i;
            ++i;
            continue;
        }
        multiByte = true;
        i += length;
    }
    if (firstBad < 0)
        return QString::fromUtf8(body);
    if (!multiByte && !bom)
        return QString(QStringDecoder("windows-1252").decode(body));
    return refused(QStringLiteral("line %1: this byte is not UTF-8, while the file holds UTF-8 "
                                  "elsewhere; its text cannot be read for certain. Save the file "
                                  "again as UTF-8 and import it again.")
                           .arg(lineOf(body, firstBad)));
}

} // namespace TextDecoding
