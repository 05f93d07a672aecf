/*
 * Turns entries into the ASCII lines the data file stores, and reads them back. A line stays the
 * plain record line when all four fields survive the cipher. Otherwise the approximations lead,
 * followed by an =X1 or =X2 marker and the hex of each exact field. The Length functions compute
 * what the builders would produce, so TooLong and Checked can measure against a format's limit
 * before any line exists. Parse accepts a line as extended only when marker, hex and
 * approximations agree, and otherwise falls back to its first four pieces.
 */
#include "store/StoredLine.h"

#include "crypto/PassEncrypt.h"
#include "crypto/SecretBytes.h"

#include <QByteArray>
#include <QStringList>
#include <QVarLengthArray>
#include <QStringDecoder>

#include <initializer_list>
#include <optional>

namespace StoredLine {

namespace {

// An empty field stores plainly. One separator or one character outside the cipher's table forces
// the whole entry into the extended form.
bool storesPlainly(const PassEncrypt &cipher, const QString &field)
{
    for (QChar c : field)
        if (c == RecordLine::Separator || !cipher.Carries(c))
            return false;
    return true;
}

// Makes room for count more characters at the end of line and returns where
// they go.
QChar *extend(QString &line, qsizetype count)
{
    // The new characters are left for the caller to overwrite; every caller writes exactly count
    // of them through the returned pointer.
    const qsizetype at = line.size();
    line.resize(at + count);
    return line.data() + at;
}

void appendApproximation(QString &line, const QString &field)
{
    const PassEncrypt &cipher = PassEncrypt::Standard();
    // One output character per UTF-16 unit, so the approximation is as long as the field;
    // approximates and the Length functions rely on this.
    QChar *out = extend(line, field.size());
    for (QChar c : field)
        *out++ = c == RecordLine::Separator || !cipher.Carries(c) ? QChar(u' ') : c;
}

unsigned codeOf(char byte)
{
    return static_cast<unsigned char>(byte);
}

unsigned codeOf(QChar c)
{
    return c.unicode();
}

// Two hex digits for each code below 256.
template <typename Codes>
void appendHexOf(QString &line, const Codes &codes)
{
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    QChar *out = extend(line, 2 * codes.size());
    for (const auto code : codes) {
        // Masking keeps a UTF-16 unit to its low byte. appendHex passes units here only when all
        // are below 0x80, so none is cut; 0x41, for example, gives "41".
        const unsigned b = codeOf(code) & 0xFF;
        *out++ = QChar(Digits[b >> 4]);
        *out++ = QChar(Digits[b & 15]);
    }
}

// The upper-case hex of field's UTF-8. ASCII, which most fields are, is its
// own UTF-8 and needs no conversion.
void appendHex(QString &line, const QString &field)
{
    // One unit at or above 0x80 sends the whole field through UTF-8: "é" becomes the bytes C3 A9
    // and so the four digits C3A9.
    for (QChar c : field)
        if (c.unicode() >= 0x80) {
            appendHexOf(line, field.toUtf8());
            return;
        }
    appendHexOf(line, QStringView(field));
}

bool isUpperHex(QStringView piece)
{
    // An odd count or a lower-case digit refuses the piece; an empty piece passes and decodes to
    // an empty field.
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
    // Pieces of up to 1024 hex digits decode without a heap allocation; longer ones spill past the
    // 512 inline bytes.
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
    // Malformed UTF-8 makes the piece unreadable, and the whole line then falls back to the record
    // line rule.
    return !decoder.hasError();
}

// Whether piece is the approximation of exact, without building it.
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

RecordLine::Fields fieldsOf(const PassItem &item)
{
    return {item.Site, item.UserName, item.PassWord, item.URL};
}

void appendJoined(QString &line, std::initializer_list<const QString *> fields)
{
    bool first = true;
    for (const QString *field : fields) {
        if (!first)
            line += RecordLine::Separator;
        line += *field;
        first = false;
    }
}

// The approximations of the four fields, then marker and the hex of each exact value.
void appendExtended(QString &line, std::initializer_list<const QString *> fields,
                    QStringView marker, std::initializer_list<const QString *> exact)
{
    const QChar bar = RecordLine::Separator;
    bool first = true;
    for (const QString *field : fields) {
        if (!first)
            line += bar;
        appendApproximation(line, *field);
        first = false;
    }
    line += bar;
    line += marker;
    for (const QString *field : exact) {
        line += bar;
        appendHex(line, *field);
    }
}

bool needsExtension(const QString &site, const QString &userName, const QString &passWord,
                    const QString &url)
{
    const PassEncrypt &cipher = PassEncrypt::Standard();
    return !(storesPlainly(cipher, site) && storesPlainly(cipher, userName)
             && storesPlainly(cipher, passWord) && storesPlainly(cipher, url));
}

qsizetype hexLength(std::initializer_list<const QString *> fields)
{
    qsizetype digits = 0;
    // Each UTF-8 byte becomes two hex digits, so "ab" adds 4 and "é", two bytes, adds 4 too.
    for (const QString *field : fields)
        digits += 2 * field->toUtf8().size();
    return digits;
}

// Whether a line cut into its nine (=X1) or eleven (=X2) pieces is a
// well-formed extended line; its exact fields are then in decoded.
bool readExtended(const QStringView *pieces, qsizetype count, QString *decoded)
{
    // Nine pieces are four approximations, the marker and four hex fields. Eleven add the notes
    // and the one-time password, so count minus five hex pieces follow the marker.
    const bool withNotes = count == 11;
    if (pieces[4] != (withNotes ? NotesMarker : Marker))
        return false;
    for (qsizetype i = 0; i < count - 5; ++i)
        if (!fromHex(pieces[5 + i], &decoded[i]))
            return false;
    // Only a line this writer could have made is read as extended.
    if (withNotes ? decoded[4].isEmpty() && decoded[5].isEmpty()
                  : !needsExtension(decoded[0], decoded[1], decoded[2], decoded[3]))
        return false;
    // The leading pieces must be exactly the approximations of the decoded fields. A record line
    // that merely has nine pieces and "=X1" as its fifth is then read by the record line rule.
    for (int i = 0; i < 4; ++i)
        if (!approximates(decoded[i], pieces[i]))
            return false;
    return true;
}

QString quotedSite(const QString &site)
{
    return u'"' + site.left(60) + u'"';
}

} // namespace

qsizetype Limit(StoreFormat format)
{
    return format == StoreFormat::Sealed ? MaxSealedLength : MaxLength;
}

bool NeedsExtension(const RecordLine::Fields &f)
{
    return needsExtension(f.Site, f.UserName, f.PassWord, f.URL);
}

QString FromFields(const RecordLine::Fields &fields)
{
    if (!NeedsExtension(fields))
        return RecordLine::Join(fields);
    QString line;
    appendExtended(line, {&fields.Site, &fields.UserName, &fields.PassWord, &fields.URL}, Marker,
                   {&fields.Site, &fields.UserName, &fields.PassWord, &fields.URL});
    return line;
}

qsizetype Length(const RecordLine::Fields &f)
{
    // The approximations are as long as the fields, so both forms start with the four field
    // lengths plus three separators. Extended adds a separator, the three-character marker, four
    // more separators and the hex. Fields "é","","","" give 4 + 1 + 3 + 4 + 4 = 16, the length of
    // " |||" followed by "|=X1|C3A9|||".
    const qsizetype plain = f.Site.size() + f.UserName.size() + f.PassWord.size() + f.URL.size() + 3;
    if (!NeedsExtension(f))
        return plain;
    return plain + 1 + Marker.size() + 4 + hexLength({&f.Site, &f.UserName, &f.PassWord, &f.URL});
}

QString FromItem(const PassItem &item)
{
    const std::initializer_list<const QString *> four = {&item.Site, &item.UserName,
                                                         &item.PassWord, &item.URL};
    QString line;
    // An item with new fields takes =X2 even when its four fields would store plainly, since the
    // record line has no place for notes or a one-time password.
    if (item.HasNewFields())
        appendExtended(line, four, NotesMarker,
                       {&item.Site, &item.UserName, &item.PassWord, &item.URL, &item.Notes,
                        &item.Otp});
    else if (needsExtension(item.Site, item.UserName, item.PassWord, item.URL))
        appendExtended(line, four, Marker, four);
    else
        appendJoined(line, four);
    return line;
}

qsizetype Length(const PassItem &item)
{
    const RecordLine::Fields f = fieldsOf(item);
    if (!item.HasNewFields())
        return Length(f);
    const qsizetype plain = f.Site.size() + f.UserName.size() + f.PassWord.size() + f.URL.size() + 3;
    return plain + 1 + NotesMarker.size() + 6
            + hexLength({&item.Site, &item.UserName, &item.PassWord, &item.URL, &item.Notes,
                         &item.Otp});
}

Result<QString> Checked(const PassItem &item, StoreFormat format)
{
    QString stored = FromItem(item);
    // Every stored line is ASCII: its characters are its bytes.
    if (stored.size() > Limit(format)) {
        // The item goes into a collection of its own, so the message comes from TooLong, which
        // names it and gives its length.
        PassCol alone;
        alone.Add(item);
        return *TooLong(alone, format);
    }
    return stored;
}

std::optional<Error> TooLong(const PassCol &entries, StoreFormat format)
{
    // The first 20 offending sites are named and the rest are counted: 23 entries over the limit
    // list 20 sites and then "3 more".
    constexpr qsizetype MaxNamed = 20;
    QStringList sites;
    qsizetype count = 0;
    qsizetype length = 0;
    for (const auto &item : entries) {
        const qsizetype stored = Length(*item);
        if (stored <= Limit(format))
            continue;
        if (++count <= MaxNamed)
            sites << quotedSite(item->Site);
        length = stored;
    }
    if (count == 0)
        return std::nullopt;
    if (count > MaxNamed)
        sites << QStringLiteral("%1 more").arg(count - MaxNamed);
    const QString which = count == 1
            ? QStringLiteral("The entry %1 takes %2 characters when stored").arg(sites.front()).arg(length)
            : QStringLiteral("The entries %1 are too long when stored").arg(sites.join(QStringLiteral(", ")));
    if (format == StoreFormat::Sealed)
        return Error{ErrorKind::TooLong,
                     QStringLiteral("%1, and a sealed store takes stored lines up to %2 bytes. "
                                    "Shorten %3 notes or fields.")
                             .arg(which)
                             .arg(MaxSealedLength)
                             .arg(count == 1 ? QStringLiteral("its") : QStringLiteral("their"))};
    return Error{ErrorKind::TooLong,
                 QStringLiteral("%1, and the compatible format's limit is a stored line under %2 "
                                "characters. Shorten %3 notes or fields, or choose Strong "
                                "encryption (the sealed store), which takes stored lines up to "
                                "%4 bytes.")
                         .arg(which)
                         .arg(MaxLength + 1)
                         .arg(count == 1 ? QStringLiteral("its") : QStringLiteral("their"))
                         .arg(MaxSealedLength)};
}

RecordLine::Fields ToFields(QStringView line)
{
    return fieldsOf(ToItem(line));
}

Parsed::~Parsed()
{
    // Decoded hex fields may hold passwords, so each is passed to Wipe before its storage is
    // freed.
    for (QString &text : decoded)
        Wipe(text);
}

PassCol::Fields Parsed::Fields() const
{
    return {field[0], field[1], field[2], field[3], field[4], field[5]};
}

void Parse(QStringView line, Parsed &out)
{
    // The previous line's buffers are wiped before reuse. Views in field that pointed into them
    // become stale, and every one of them is set again below.
    for (QString &text : out.decoded)
        Wipe(text);
    // Only a line of exactly nine or eleven pieces may be extended.
    QStringView pieces[11];
    qsizetype count = 0;
    // The loop keeps at most eleven pieces but counts on to twelve. A line of twelve or more
    // pieces is thereby told apart from one of exactly eleven and is read by the record line rule.
    for (qsizetype start = 0; count <= 11;) {
        const qsizetype bar = line.indexOf(RecordLine::Separator, start);
        const qsizetype end = bar < 0 ? line.size() : bar;
        if (count < 11)
            pieces[count] = line.sliced(start, end - start);
        ++count;
        if (bar < 0)
            break;
        start = bar + 1;
    }
    // Extended fields are views into decoded, which this object owns, so they last until the next
    // Parse or its destruction.
    if ((count == 9 || count == 11) && readExtended(pieces, count, out.decoded)) {
        for (int i = 0; i < 6; ++i)
            out.field[i] = out.decoded[i];
        return;
    }
    // The record line rule: the first four pieces, missing ones empty.
    for (int i = 0; i < 6; ++i)
        out.field[i] = i < 4 && i < count ? pieces[i] : QStringView();
}

PassItem ToItem(QStringView line)
{
    Parsed parsed;
    Parse(line, parsed);
    const QStringView *f = parsed.field;
    // toString copies each view, so the item stays valid after parsed wipes its decoded fields on
    // leaving this call; the braces leave the Key empty.
    return PassItem{f[0].toString(), f[1].toString(), f[2].toString(), f[3].toString(),
                    {},              f[4].toString(), f[5].toString()};
}

} // namespace StoredLine
