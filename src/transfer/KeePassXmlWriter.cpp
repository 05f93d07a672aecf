#include "transfer/KeePassXmlWriter.h"

#include <QUuid>
#include <QXmlStreamWriter>

namespace KeePassXmlWriter {

namespace {

QString newUuid()
{
    return QString::fromLatin1(QUuid::createUuid().toRfc4122().toBase64());
}

void writeString(QXmlStreamWriter &xml, const QString &key, const QString &value, bool secret)
{
    xml.writeStartElement(QStringLiteral("String"));
    xml.writeTextElement(QStringLiteral("Key"), key);
    xml.writeStartElement(QStringLiteral("Value"));
    if (secret)
        xml.writeAttribute(QStringLiteral("ProtectInMemory"), QStringLiteral("True"));
    xml.writeCharacters(value);
    xml.writeEndElement();
    xml.writeEndElement();
}

} // namespace

QString Write(const QList<Transfer::Record> &records)
{
    QString text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("KeePassFile"));
    xml.writeStartElement(QStringLiteral("Meta"));
    xml.writeTextElement(QStringLiteral("Generator"), QStringLiteral("Vaultrine"));
    xml.writeTextElement(QStringLiteral("DatabaseName"), QStringLiteral("Vaultrine"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Root"));
    xml.writeStartElement(QStringLiteral("Group"));
    xml.writeTextElement(QStringLiteral("UUID"), newUuid());
    xml.writeTextElement(QStringLiteral("Name"), QStringLiteral("Vaultrine"));
    for (const Transfer::Record &r : records) {
        xml.writeStartElement(QStringLiteral("Entry"));
        xml.writeTextElement(QStringLiteral("UUID"), newUuid());
        writeString(xml, QStringLiteral("Title"), r.site, false);
        writeString(xml, QStringLiteral("UserName"), r.userName, false);
        writeString(xml, QStringLiteral("Password"), r.password, true);
        writeString(xml, QStringLiteral("URL"), r.url, false);
        writeString(xml, QStringLiteral("Notes"), r.notes, false);
        if (!r.otp.isEmpty())
            writeString(xml, QStringLiteral("otp"), r.otp, true);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

} // namespace KeePassXmlWriter
