#include "transfer/kdbx/ProtectedValues.h"

#include <QIODevice>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Kdbx {

namespace {

// Where the writer puts the revealed XML: guarded memory that wipes each
// block it outgrows.
class SecretSink : public QIODevice {
public:
    SecretSink() { open(QIODevice::WriteOnly); }
    bool Reserve(size_t size) { return m_bytes.Reserve(size); }
    SecretBytes Take() { return std::move(m_bytes); }
    bool Failed() const { return m_failed; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (!m_bytes.Append(data, size_t(size))) {
            m_failed = true;
            return -1;
        }
        return size;
    }

private:
    SecretBytes m_bytes;
    bool m_failed = false;
};

Error damagedXml(const QXmlStreamReader &xml, const QString &what)
{
    return Error{ErrorKind::NotADataFile,
                 QStringLiteral("its XML content is damaged at line %1: %2.")
                         .arg(xml.lineNumber())
                         .arg(what)};
}

} // namespace

Result<SecretBytes> RevealProtectedValues(const SecretBytes &xmlBytes, InnerStreamCipher &stream)
{
    QXmlStreamReader xml(QByteArray::fromRawData(reinterpret_cast<const char *>(xmlBytes.Data()),
                                                 qsizetype(xmlBytes.Size())));
    SecretSink sink;
    // Room for the whole document at once, so that it is rarely moved.
    sink.Reserve(xmlBytes.Size() + xmlBytes.Size() / 4 + 4096);
    QXmlStreamWriter out(&sink);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartDocument:
            out.writeStartDocument();
            break;
        case QXmlStreamReader::DTD:
            // Kept, so that the KeePass XML reader refuses what it declares.
            out.writeDTD(xml.text().toString());
            break;
        case QXmlStreamReader::StartElement: {
            QXmlStreamAttributes attributes = xml.attributes();
            const bool isProtected =
                    attributes.value(QStringLiteral("Protected")).compare(u"True", Qt::CaseInsensitive) == 0;
            out.writeStartElement(xml.qualifiedName().toString());
            for (const QXmlStreamAttribute &a : attributes)
                if (!(isProtected && a.qualifiedName() == u"Protected"))
                    out.writeAttribute(a.qualifiedName().toString(), a.value().toString());
            if (!isProtected)
                break;
            const bool isText = xml.name() == u"Value";
            const QString encoded = xml.readElementText();
            if (xml.hasError())
                break;
            auto decoded = QByteArray::fromBase64Encoding(encoded.trimmed().toLatin1(),
                                                          QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return damagedXml(xml, QStringLiteral("a protected value is not base64"));
            QByteArray value = std::move(*decoded);
            value.detach();
            stream.Apply(reinterpret_cast<unsigned char *>(value.data()), size_t(value.size()));
            if (isText) {
                QString text = QString::fromUtf8(value);
                out.writeCharacters(text);
                Wipe(text);
            } else {
                // An attachment's bytes: kept as the base64 an export has.
                QByteArray base64 = value.toBase64();
                out.writeCharacters(QString::fromLatin1(base64));
                Wipe(base64);
            }
            Wipe(value);
            out.writeEndElement();
            break;
        }
        case QXmlStreamReader::EndElement:
            out.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (xml.isCDATA())
                out.writeCDATA(xml.text().toString());
            else
                out.writeCharacters(xml.text().toString());
            break;
        case QXmlStreamReader::EntityReference:
            out.writeEntityReference(xml.name().toString());
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        return damagedXml(xml, xml.errorString());
    out.writeEndDocument();
    if (sink.Failed())
        return Error{ErrorKind::Failed,
                     QStringLiteral("There is not enough memory to read the database.")};
    return sink.Take();
}

} // namespace Kdbx
