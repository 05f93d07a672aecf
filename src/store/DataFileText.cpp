#include "store/DataFileText.h"

#include "crypto/SecretBytes.h"
#include "platform/HugePages.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace DataFileText {

namespace {

// Eight bytes at a time: a data file is mostly ASCII and megabytes long.
bool hasHighByte(QByteArrayView bytes)
{
    const char *p = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080ULL)
            return true;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return true;
    return false;
}

constexpr QByteArrayView Bom("\xEF\xBB\xBF");

} // namespace

QByteArrayView WithoutBom(QByteArrayView bytes)
{
    return bytes.startsWith(Bom) ? bytes.sliced(Bom.size()) : bytes;
}

QString Decode(const QByteArray &bytes)
{
    // A byte-order mark is dropped, but it does not decide the encoding: an
    // editor may have put one before Windows-1252 text, whose characters must
    // come back exactly rather than as replacement characters.
    const QByteArrayView body = WithoutBom(bytes);
    if (!hasHighByte(body))
        return QString::fromLatin1(body);
    // Only the first mark is dropped; any further U+FEFF is text.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless
                                                     | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    QStringDecoder ansi("windows-1252");
    return ansi.decode(body);
}

namespace {

// Each lineEnd ends a line, in characters or in bytes alike; a CR's LF belongs
// to it. toString makes each line's text.
template <typename View, typename ToString>
QStringList splitLines(View text, ToString toString, char lineEnd)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = text.indexOf(lineEnd, start);
        if (end < 0) {
            lines.append(toString(text.sliced(start)));
            break;
        }
        lines.append(toString(text.sliced(start, end - start)));
        start = end + 1;
        if (lineEnd == '\r' && start < n && text[start] == '\n')
            ++start;
    }
    return lines;
}

QStringList linesOf(const QByteArray &bytes, char lineEnd)
{
    // Bytes below 0x80 decode one to one (what Vaultrine writes is ASCII):
    // split first, so that the whole text is never held twice.
    if (!hasHighByte(bytes))
        return splitLines(QByteArrayView(bytes), [](QByteArrayView line) {
            return QString::fromLatin1(line);
        }, lineEnd);
    const QString text = Decode(bytes);
    return splitLines(QStringView(text), [](QStringView line) { return line.toString(); },
                      lineEnd);
}

} // namespace

QStringList SplitLines(const QString &text)
{
    return splitLines(QStringView(text), [](QStringView line) { return line.toString(); }, '\r');
}

QStringList LinesOf(const QByteArray &bytes)
{
    return linesOf(bytes, '\r');
}

bool IsAscii(QByteArrayView bytes)
{
    return !hasHighByte(bytes);
}

void Latin1Into(QByteArrayView ascii, QString &line)
{
    const qsizetype n = ascii.size();
    ResizeWiping(line, n);
    QChar *out = line.data();
    for (qsizetype i = 0; i < n; ++i)
        out[i] = QChar(char16_t(static_cast<unsigned char>(ascii[i])));
}

qsizetype CountLineEnds(QByteArrayView bytes)
{
    // Eight bytes at a time: after the xor a CR is a zero byte, the
    // carry-free zero-byte test marks exactly those with their high bit, and
    // a multiplication adds the marks up.
    constexpr quint64 Low7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr quint64 Crs = 0x0D0D0D0D0D0D0D0DULL;
    constexpr quint64 Ones = 0x0101010101010101ULL;
    const char *p = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype count = 0;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        const quint64 t = word ^ Crs;
        const quint64 marks = ~(((t & Low7) + Low7) | t | Low7) >> 7;
        count += qsizetype((marks * Ones) >> 56);
    }
    for (; i < n; ++i)
        count += p[i] == '\r';
    return count;
}

void ForEachAsciiLine(QByteArrayView bytes,
                      const std::function<bool(qsizetype, QByteArrayView)> &visit)
{
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype index = 0; start < n; ++index) {
        const qsizetype end = bytes.indexOf('\r', start);
        if (!visit(index, bytes.sliced(start, (end < 0 ? n : end) - start)) || end < 0)
            return;
        start = end + 1;
        if (start < n && bytes[start] == '\n')
            ++start;
    }
}

QStringList PlainLinesOf(const QByteArray &bytes)
{
    return linesOf(bytes, bytes.contains('\r') ? '\r' : '\n');
}

Result<QByteArray> ReadBytes(const QString &path, std::optional<FileStatus> *status)
{
    if (QFileInfo(path).isDir())
        return Error{ErrorKind::Unreadable,
                     QStringLiteral("%1 cannot be read: it is a folder, not a file.").arg(path)};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{ErrorKind::Unreadable,
                     QStringLiteral("%1 cannot be read: %2.").arg(path, file.errorString())};
    std::optional<FileStatus> before;
    if (status)
        if (const auto taken = FileStatus::OfHandle(file.handle(), path))
            before = taken.value();
    // Sized up front, so that a large file is read into huge pages where the
    // system has them; whatever was added since its size was taken follows.
    const qint64 expected = file.size();
    QByteArray bytes(qsizetype(std::max<qint64>(expected, 0)), Qt::Uninitialized);
    AdviseHugePages(bytes.data(), size_t(bytes.size()));
    const qint64 got = expected > 0 ? file.read(bytes.data(), expected) : 0;
    if (got >= 0) {
        bytes.truncate(qsizetype(got));
        bytes += file.readAll();
    }
    if (got < 0 || file.error() != QFileDevice::NoError)
        return Error{ErrorKind::Unreadable,
                     QStringLiteral("%1 cannot be read: %2.").arg(path, file.errorString())};
    if (status) {
        // A file written while it was read has no status that vouches for
        // the bytes read.
        const auto after = FileStatus::OfHandle(file.handle(), path);
        *status = after && before == after.value() ? before : std::nullopt;
    }
    return bytes;
}

Result<QStringList> ReadLines(const QString &path)
{
    const auto bytes = ReadBytes(path);
    if (!bytes)
        return bytes.error();
    return LinesOf(bytes.value());
}

Result<QStringList> ReadPlainLines(const QString &path)
{
    const auto bytes = ReadBytes(path);
    if (!bytes)
        return bytes.error();
    return PlainLinesOf(bytes.value());
}

} // namespace DataFileText
