#include "transfer/KeePassXmlReader.h"

#include "transfer/NoteLabels.h"

#include <QStringList>
#include <QXmlStreamEntityDeclaration>
#include <QXmlStreamReader>

#include <optional>

namespace KeePassXmlReader {

namespace {

using Transfer::ReadResult;
using Transfer::Record;

class Reader {
public:
    explicit Reader(const QString &text) : m_xml(text) {}

    Result<ReadResult> Run()
    {
        if (const auto refusal = readPrologue())
            return *refusal;
        if (m_xml.name() != u"KeePassFile")
            return failure(QStringLiteral("the file is XML but not KeePass XML (its first "
                                          "element is not KeePassFile)."));
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"Root")
                readRoot();
            else
                m_xml.skipCurrentElement();
        }
        if (m_xml.hasError())
            return failure(m_xml.errorString() + u'.');
        m_out.product = QStringLiteral("KeePass XML");
        return m_out;
    }

private:
    // Up to the first element. An entity declared outside the file is never
    // loaded, and the reader would read a reference to it as nothing: such a
    // file is refused.
    std::optional<Error> readPrologue()
    {
        while (!m_xml.atEnd() && !m_xml.isStartElement()) {
            m_xml.readNext();
            if (!m_xml.isDTD())
                continue;
            for (const QXmlStreamEntityDeclaration &entity : m_xml.entityDeclarations())
                if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty())
                    return failure(QStringLiteral("the file declares the entity %1 outside "
                                                  "itself; Vaultrine does not load it.")
                                           .arg(entity.name()));
        }
        if (m_xml.hasError())
            return failure(m_xml.errorString() + u'.');
        return std::nullopt;
    }

    Error failure(const QString &what) const
    {
        return Error{ErrorKind::NotADataFile,
                     QStringLiteral("line %1: %2").arg(m_xml.lineNumber()).arg(what)};
    }

    void readRoot()
    {
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"Group")
                readGroup(QStringList(), true);
            else
                m_xml.skipCurrentElement();
        }
    }

    // The root group's name is the database's and is not part of the path.
    void readGroup(QStringList path, bool root)
    {
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"Name") {
                const QString name = m_xml.readElementText();
                if (!root)
                    path << name;
            } else if (m_xml.name() == u"Entry") {
                readEntry(path.join(u'/'));
            } else if (m_xml.name() == u"Group") {
                readGroup(path, false);
            } else {
                m_xml.skipCurrentElement();
            }
        }
    }

    void readEntry(const QString &group)
    {
        Record r;
        r.line = m_xml.lineNumber();
        QList<std::pair<QString, QString>> others;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != u"String") {
                m_xml.skipCurrentElement();
                continue;
            }
            const auto [key, value] = readString();
            if (key == u"Title")
                r.site = value;
            else if (key == u"UserName")
                r.userName = value;
            else if (key == u"Password")
                r.password = value;
            else if (key == u"URL")
                r.url = value;
            else if (key == u"Notes")
                r.notes = value;
            else if (key == u"otp")
                r.otp = value;
            else
                others.append({key, value});
        }
        NoteLabels::Append(r.notes, QStringLiteral("Group"), group);
        for (const auto &[key, value] : others)
            NoteLabels::Append(r.notes, key, value);
        if (!m_xml.hasError())
            m_out.records.append(std::move(r));
    }

    std::pair<QString, QString> readString()
    {
        QString key;
        QString value;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"Key")
                key = readText();
            else if (m_xml.name() == u"Value")
                value = readText();
            else
                m_xml.skipCurrentElement();
        }
        return {key, value};
    }

    // The element's text, any child element skipped.
    QString readText()
    {
        QString text;
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isCharacters()) {
                text += m_xml.text();
            } else if (m_xml.isStartElement()) {
                m_xml.skipCurrentElement();
            } else if (m_xml.isEndElement()) {
                break;
            }
        }
        return text;
    }

    QXmlStreamReader m_xml;
    ReadResult m_out;
};

} // namespace

bool LooksLikeXml(const QString &text)
{
    return QStringView(text).trimmed().startsWith(u'<');
}

Result<ReadResult> Read(const QString &text)
{
    return Reader(text).Run();
}

} // namespace KeePassXmlReader
