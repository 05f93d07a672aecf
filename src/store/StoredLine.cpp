#include "store/StoredLine.h"

#include "crypto/PassEncrypt.h"

#include <QByteArray>
#include <QVarLengthArray>
#include <QStringDecoder>

#include <optional>

namespace StoredLine {

namespace {

bool storesPlainly(const QString &field)
{
    return !field.contains(RecordLine::Separator) && PassEncrypt::Standard().Carries(field);
}

QString approximate(const QString &field)
{
    const PassEncrypt &cipher = PassEncrypt::Standard();
    QString out = field;
    for (QChar &c : out)
        if (c == RecordLine::Separator || !cipher.Carries(c))
            c = u' ';
    return out;
}

RecordLine::Fields approximate(const RecordLine::Fields &f)
{
    return {approximate(f.Site), approximate(f.UserName), approximate(f.PassWord),
            approximate(f.URL)};
}

QString toHex(const QString &field)
{
    return QString::fromLatin1(field.toUtf8().toHex().toUpper());
}

bool isUpperHex(QStringView piece)
{
    if (piece.size() % 2)
        return false;
    for (QChar c : piece)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

int hexDigit(QChar c)
{
    return c <= u'9' ? c.unicode() - u'0' : c.unicode() - u'A' + 10;
}

bool fromHex(QStringView piece, QString *field)
{
    if (!isUpperHex(piece))
        return false;
    QVarLengthArray<char, 512> utf8(piece.size() / 2);
    bool ascii = true;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const int byte = hexDigit(piece[2 * i]) * 16 + hexDigit(piece[2 * i + 1]);
        utf8[i] = char(byte);
        ascii = ascii && byte < 0x80;
    }
    // ASCII is valid UTF-8 holding no byte-order mark: the bytes are the characters.
    if (ascii) {
        *field = QString::fromLatin1(utf8.constData(), utf8.size());
        return true;
    }
    // A field may begin with U+FEFF; it is text here, not a byte-order mark.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    *field = decoder.decode(QByteArrayView(utf8.constData(), utf8.size()));
    return !decoder.hasError();
}

// Whether approximate(exact) is piece, without building it.
bool approximates(const QString &exact, QStringView piece)
{
    if (exact.size() != piece.size())
        return false;
    const PassEncrypt &cipher = PassEncrypt::Standard();
    for (qsizetype i = 0; i < exact.size(); ++i) {
        const QChar c = exact[i];
        const bool kept = c != RecordLine::Separator && cipher.Carries(c);
        if ((kept ? c : QChar(u' ')) != piece[i])
            return false;
    }
    return true;
}

// The exact fields of a well-formed extended line, whose eight separators
// stand at bars; nothing for any other line.
std::optional<RecordLine::Fields> extendedFields(QStringView line, const qsizetype (&bars)[8])
{
    QStringView pieces[9];
    qsizetype start = 0;
    for (int i = 0; i < 9; ++i) {
        const qsizetype end = i < 8 ? bars[i] : line.size();
        pieces[i] = line.sliced(start, end - start);
        start = end + 1;
    }
    if (pieces[4] != Marker)
        return std::nullopt;
    RecordLine::Fields exact;
    if (!fromHex(pieces[5], &exact.Site) || !fromHex(pieces[6], &exact.UserName)
        || !fromHex(pieces[7], &exact.PassWord) || !fromHex(pieces[8], &exact.URL))
        return std::nullopt;
    // Only a line this writer could have made is read as extended.
    if (!NeedsExtension(exact) || !approximates(exact.Site, pieces[0])
        || !approximates(exact.UserName, pieces[1]) || !approximates(exact.PassWord, pieces[2])
        || !approximates(exact.URL, pieces[3]))
        return std::nullopt;
    return exact;
}

} // namespace

bool NeedsExtension(const RecordLine::Fields &f)
{
    return !(storesPlainly(f.Site) && storesPlainly(f.UserName) && storesPlainly(f.PassWord)
             && storesPlainly(f.URL));
}

QString FromFields(const RecordLine::Fields &fields)
{
    if (!NeedsExtension(fields))
        return RecordLine::Join(fields);
    const QChar bar = RecordLine::Separator;
    QString line = RecordLine::Join(approximate(fields));
    line += bar;
    line += Marker;
    for (const QString *field : {&fields.Site, &fields.UserName, &fields.PassWord, &fields.URL}) {
        line += bar;
        line += toHex(*field);
    }
    return line;
}

Result<QString> Checked(const RecordLine::Fields &fields)
{
    QString stored = FromFields(fields);
    if (stored.size() > MaxLength)
        return Error{ErrorKind::TooLong,
                     QStringLiteral("The entry \"%1\" takes %2 characters when stored; an entry "
                                    "must stay under %3 characters.")
                             .arg(fields.Site.left(60))
                             .arg(stored.size())
                             .arg(MaxLength + 1)};
    return stored;
}

qsizetype Length(const RecordLine::Fields &f)
{
    const qsizetype plain = f.Site.size() + f.UserName.size() + f.PassWord.size() + f.URL.size() + 3;
    if (!NeedsExtension(f))
        return plain;
    qsizetype hexDigits = 0;
    for (const QString *field : {&f.Site, &f.UserName, &f.PassWord, &f.URL})
        hexDigits += 2 * field->toUtf8().size();
    return plain + 1 + Marker.size() + 4 + hexDigits;
}

RecordLine::Fields ToFields(QStringView line)
{
    // Only a line of exactly nine pieces, eight separators, may be extended.
    qsizetype bars[8];
    int found = 0;
    for (qsizetype from = 0; found <= 8; ++found) {
        const qsizetype bar = line.indexOf(RecordLine::Separator, from);
        if (bar < 0)
            break;
        if (found < 8)
            bars[found] = bar;
        from = bar + 1;
    }
    if (found == 8)
        if (auto exact = extendedFields(line, bars))
            return std::move(*exact);
    return RecordLine::Split(line);
}

} // namespace StoredLine
