#include "store/StoredLine.h"

#include "crypto/PassEncrypt.h"

#include <QByteArray>
#include <QStringList>
#include <QVarLengthArray>
#include <QStringDecoder>

#include <initializer_list>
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

RecordLine::Fields fieldsOf(const PassItem &item)
{
    return {item.Site, item.UserName, item.PassWord, item.URL};
}

// The approximations of fields, then marker and the hex of each exact value.
QString extendedLine(const RecordLine::Fields &fields, QStringView marker,
                     std::initializer_list<const QString *> exact)
{
    const QChar bar = RecordLine::Separator;
    QString line = RecordLine::Join(approximate(fields));
    line += bar;
    line += marker;
    for (const QString *field : exact) {
        line += bar;
        line += toHex(*field);
    }
    return line;
}

qsizetype hexLength(std::initializer_list<const QString *> fields)
{
    qsizetype digits = 0;
    for (const QString *field : fields)
        digits += 2 * field->toUtf8().size();
    return digits;
}

// The exact entry of a well-formed extended line cut into its nine (=X1) or
// eleven (=X2) pieces; nothing for any other line.
std::optional<PassItem> extendedItem(const QStringView *pieces, qsizetype count)
{
    const bool withNotes = count == 11;
    if (pieces[4] != (withNotes ? NotesMarker : Marker))
        return std::nullopt;
    PassItem exact;
    QString *const targets[6] = {&exact.Site, &exact.UserName, &exact.PassWord,
                                 &exact.URL,  &exact.Notes,    &exact.Otp};
    for (qsizetype i = 0; i < count - 5; ++i)
        if (!fromHex(pieces[5 + i], targets[i]))
            return std::nullopt;
    // Only a line this writer could have made is read as extended.
    if (withNotes ? !exact.HasNewFields() : !NeedsExtension(fieldsOf(exact)))
        return std::nullopt;
    for (int i = 0; i < 4; ++i)
        if (!approximates(*targets[i], pieces[i]))
            return std::nullopt;
    return exact;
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
    return !(storesPlainly(f.Site) && storesPlainly(f.UserName) && storesPlainly(f.PassWord)
             && storesPlainly(f.URL));
}

QString FromFields(const RecordLine::Fields &fields)
{
    if (!NeedsExtension(fields))
        return RecordLine::Join(fields);
    return extendedLine(fields, Marker, {&fields.Site, &fields.UserName, &fields.PassWord,
                                         &fields.URL});
}

qsizetype Length(const RecordLine::Fields &f)
{
    const qsizetype plain = f.Site.size() + f.UserName.size() + f.PassWord.size() + f.URL.size() + 3;
    if (!NeedsExtension(f))
        return plain;
    return plain + 1 + Marker.size() + 4 + hexLength({&f.Site, &f.UserName, &f.PassWord, &f.URL});
}

QString FromItem(const PassItem &item)
{
    if (!item.HasNewFields())
        return FromFields(fieldsOf(item));
    return extendedLine(fieldsOf(item), NotesMarker,
                        {&item.Site, &item.UserName, &item.PassWord, &item.URL, &item.Notes,
                         &item.Otp});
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
        PassCol alone;
        alone.Add(item);
        return *TooLong(alone, format);
    }
    return stored;
}

std::optional<Error> TooLong(const PassCol &entries, StoreFormat format)
{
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

PassItem ToItem(QStringView line)
{
    // Only a line of exactly nine or eleven pieces may be extended.
    QStringView pieces[11];
    qsizetype count = 0;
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
    if (count == 9 || count == 11)
        if (auto exact = extendedItem(pieces, count))
            return std::move(*exact);
    const RecordLine::Fields f = RecordLine::Split(line);
    return PassItem{f.Site, f.UserName, f.PassWord, f.URL, {}, {}, {}};
}

} // namespace StoredLine
