#include "transfer/kdbx/ProtectedValues.h"

#include <QXmlStreamReader>

namespace Kdbx {

namespace {

Error damagedXml(const QXmlStreamReader &xml, const QString &what)
{
    return Error{ErrorKind::NotADataFile,
                 QStringLiteral("its XML content is damaged at line %1: %2.")
                         .arg(xml.lineNumber())
                         .arg(what)};
}

// Text as element content or as an attribute's value. A CR is written as a
// reference, since a parser reads a raw one as a line feed.
void appendEscaped(QString &out, QStringView text, bool attribute)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        case '"': out += attribute ? QLatin1String("&quot;") : QLatin1String("\""); break;
        case '\n': out += attribute ? QLatin1String("&#10;") : QLatin1String("\n"); break;
        case '\t': out += attribute ? QLatin1String("&#9;") : QLatin1String("\t"); break;
        default: out += c;
        }
    }
}

// The start tag as written without its Protected attribute.
void appendStartTag(QString &out, const QXmlStreamReader &xml)
{
    out += u'<';
    out += xml.qualifiedName();
    for (const QXmlStreamAttribute &a : xml.attributes()) {
        if (a.qualifiedName() == u"Protected")
            continue;
        out += u' ';
        out += a.qualifiedName();
        out += QLatin1String("=\"");
        appendEscaped(out, a.value(), true);
        out += u'"';
    }
    out += u'>';
}

// A protected element's content decrypted: a value as its text, an
// attachment's bytes as the base64 an export has.
Result<QString> decrypted(const QString &encoded, bool isText, InnerStreamCipher &stream)
{
    auto decoded = QByteArray::fromBase64Encoding(encoded.trimmed().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return Error{ErrorKind::NotADataFile, QString()};
    QByteArray value = std::move(*decoded);
    value.detach();
    stream.Apply(reinterpret_cast<unsigned char *>(value.data()), size_t(value.size()));
    QString text = isText ? QString::fromUtf8(value) : QString::fromLatin1(value.toBase64());
    Wipe(value);
    return text;
}

} // namespace

// The document is read once as text. Everything between protected elements
// is copied as it stands; each protected element is written again with its
// content decrypted. So the database's XML is parsed once here, not parsed
// and serialised anew, before the export reader reads it.
Result<QString> RevealProtectedValues(const SecretBytes &xmlBytes, InnerStreamCipher &stream)
{
    QString document = QString::fromUtf8(reinterpret_cast<const char *>(xmlBytes.Data()),
                                         qsizetype(xmlBytes.Size()));
    QString out;
    out.reserve(document.size() + document.size() / 4 + 64);
    const auto fail = [&](const Error &error) -> Result<QString> {
        Wipe(document);
        Wipe(out);
        return error;
    };
    QXmlStreamReader xml(document);
    qsizetype copied = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.attributes().value(QStringLiteral("Protected")).compare(u"True", Qt::CaseInsensitive)
            != 0)
            continue;
        // The reader stands just past the start tag's '>'; the tag begins at
        // the '<' before it, since no attribute value holds a raw '<'.
        const qsizetype tagEnd = qsizetype(xml.characterOffset());
        const qsizetype tagStart = document.lastIndexOf(u'<', tagEnd - 1);
        if (tagStart < copied || tagEnd > document.size() || document.at(tagEnd - 1) != u'>')
            return fail(damagedXml(xml, QStringLiteral("a protected value cannot be found")));
        out += QStringView(document).sliced(copied, tagStart - copied);
        appendStartTag(out, xml);
        const QString name = xml.qualifiedName().toString();
        const bool isText = xml.name() == u"Value";
        const QString encoded = xml.readElementText();
        if (xml.hasError())
            break;
        auto value = decrypted(encoded, isText, stream);
        if (!value)
            return fail(damagedXml(xml, QStringLiteral("a protected value is not base64")));
        appendEscaped(out, value.value(), false);
        Wipe(value.value());
        out += QLatin1String("</") + name + u'>';
        copied = qsizetype(xml.characterOffset());
    }
    if (xml.hasError())
        return fail(damagedXml(xml, xml.errorString()));
    out += QStringView(document).sliced(copied);
    Wipe(document);
    return out;
}

} // namespace Kdbx
