#include "store/StoredLine.h"

#include "crypto/PassEncrypt.h"

#include <QByteArray>
#include <QList>
#include <QStringDecoder>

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
        if (c == RecordLine::Separator || !cipher.Carries(QStringView(&c, 1)))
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

bool fromHex(QStringView piece, QString *field)
{
    if (!isUpperHex(piece))
        return false;
    const QByteArray utf8 = QByteArray::fromHex(piece.toLatin1());
    // A field may begin with U+FEFF; it is text here, not a byte-order mark.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    *field = decoder.decode(utf8);
    return !decoder.hasError();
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

RecordLine::Fields ToFields(QStringView line, qsizetype *pieceCount)
{
    qsizetype count = 0;
    const RecordLine::Fields plain = RecordLine::Split(line, &count);
    if (pieceCount)
        *pieceCount = count;
    if (count != 9)
        return plain;
    const QList<QStringView> pieces = line.split(RecordLine::Separator);
    if (pieces[4] != Marker)
        return plain;
    RecordLine::Fields exact;
    if (!fromHex(pieces[5], &exact.Site) || !fromHex(pieces[6], &exact.UserName)
        || !fromHex(pieces[7], &exact.PassWord) || !fromHex(pieces[8], &exact.URL))
        return plain;
    // Only a line this writer could have made is read as extended.
    if (!NeedsExtension(exact) || approximate(exact) != plain)
        return plain;
    return exact;
}

} // namespace StoredLine
