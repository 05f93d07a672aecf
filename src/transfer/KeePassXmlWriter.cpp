#include "transfer/KeePassXmlWriter.h"

#include "transfer/ExportableText.h"
#include "transfer/KeePassXmlReader.h"

#include <QUuid>
#include <QXmlStreamWriter>

#include <memory>

namespace KeePassXmlWriter {

namespace {

using Transfer::Record;

const QString GroupLabel = QStringLiteral("Group: ");

struct Group {
    QString name;
    QList<Record> entries;
    std::vector<std::unique_ptr<Group>> children;

    Group &child(const QString &childName)
    {
        for (const auto &c : children)
            if (c->name == childName)
                return *c;
        children.push_back(std::make_unique<Group>());
        children.back()->name = childName;
        return *children.back();
    }
};

// A record whose notes end with the "Group: PATH" line that an import put
// there goes back into that group, without the line. A path deeper than the
// reader takes stays in the notes.
void place(Group &root, Record r)
{
    const qsizetype lineStart = r.notes.lastIndexOf(u'\n') + 1;
    const QStringView last = QStringView(r.notes).sliced(lineStart);
    Group *group = &root;
    if (last.startsWith(GroupLabel) && last.size() > GroupLabel.size()
        && last.count(u'/') + 1 < KeePassXmlReader::MaxGroupDepth) {
        for (const QString &name : last.sliced(GroupLabel.size()).toString().split(u'/'))
            group = &group->child(name);
        r.notes.truncate(qMax<qsizetype>(0, lineStart - 1));
    }
    group->entries.append(std::move(r));
}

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
    // A reader turns a carriage return written as itself into a line feed:
    // each goes as a character reference, so that CR LF and a lone CR come
    // back as they were.
    bool first = true;
    for (const QStringView piece : QStringView(value).tokenize(u'\r')) {
        if (!first)
            xml.writeEntityReference(QStringLiteral("#13"));
        xml.writeCharacters(piece.toString());
        first = false;
    }
    xml.writeEndElement();
    xml.writeEndElement();
}

void writeEntry(QXmlStreamWriter &xml, const Record &r)
{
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

void writeGroup(QXmlStreamWriter &xml, const Group &group)
{
    xml.writeStartElement(QStringLiteral("Group"));
    xml.writeTextElement(QStringLiteral("UUID"), newUuid());
    xml.writeTextElement(QStringLiteral("Name"), group.name);
    for (const Record &r : group.entries)
        writeEntry(xml, r);
    for (const auto &child : group.children)
        writeGroup(xml, *child);
    xml.writeEndElement();
}

} // namespace

Result<QString> Write(const QList<Record> &records)
{
    if (const Status carried = ExportableText::Check(records, ExportableText::Carrier::Xml);
        !carried)
        return carried.error();
    Group root;
    root.name = QStringLiteral("Vaultrine");
    for (const Record &r : records)
        place(root, r);
    QString text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("KeePassFile"));
    xml.writeStartElement(QStringLiteral("Meta"));
    xml.writeTextElement(QStringLiteral("Generator"), QStringLiteral("Vaultrine"));
    xml.writeTextElement(QStringLiteral("DatabaseName"), root.name);
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Root"));
    writeGroup(xml, root);
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

} // namespace KeePassXmlWriter
