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

const QString EntitiesRead = QStringLiteral(
        "Vaultrine reads no entity but the five that XML predefines (&amp; &lt; &gt; &quot; "
        "&apos;) and character references such as &#13;");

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
        while (nextStartElement()) {
            if (m_xml.name() == u"Root")
                readRoot();
            else
                skipElement();
        }
        if (m_xml.hasError())
            return failure(m_xml.errorString() + u'.');
        m_out.product = QStringLiteral("KeePass XML");
        return m_out;
    }

private:
    // Up to the first element. The reader would put a declared entity's text
    // in place of a reference to it without a trace, or read a reference to
    // one declared outside the file as nothing: a file that declares one is
    // refused.
    std::optional<Error> readPrologue()
    {
        while (!m_xml.atEnd() && !m_xml.isStartElement()) {
            m_xml.readNext();
            if (!m_xml.isDTD())
                continue;
            for (const QXmlStreamEntityDeclaration &entity : m_xml.entityDeclarations())
                return failure(QStringLiteral("the file declares the entity %1. %2.")
                                       .arg(entity.name(), EntitiesRead));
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

    // The next token. A reference to an entity that is not declared (the
    // file names a DTD outside itself) would read as nothing: it ends
    // reading with an error.
    void next()
    {
        m_xml.readNext();
        if (m_xml.isEntityReference())
            m_xml.raiseError(QStringLiteral("the file refers to the entity &%1;, which it does "
                                            "not declare. %2")
                                     .arg(m_xml.name(), EntitiesRead));
    }

    // The next child of the current element; false at the element's end or
    // on an error.
    bool nextStartElement()
    {
        while (!m_xml.atEnd()) {
            next();
            if (m_xml.isStartElement())
                return true;
            if (m_xml.isEndElement())
                return false;
        }
        return false;
    }

    // Past the end of the current element, however deep its children nest.
    void skipElement()
    {
        for (qsizetype depth = 1; depth > 0 && !m_xml.atEnd();) {
            next();
            if (m_xml.isStartElement())
                ++depth;
            else if (m_xml.isEndElement())
                --depth;
        }
    }

    void readRoot()
    {
        while (nextStartElement()) {
            if (m_xml.name() == u"Group")
                readGroup(1);
            else
                skipElement();
        }
    }

    // The root group's name is the database's and is not part of the path.
    // The path grows and shrinks in place as groups open and close.
    void readGroup(int depth)
    {
        if (depth > MaxGroupDepth) {
            m_xml.raiseError(QStringLiteral("the groups nest deeper than %1 levels, more than "
                                            "Vaultrine reads. Move the deepest groups up in the "
                                            "keeper that wrote the file and export it again")
                                     .arg(MaxGroupDepth));
            return;
        }
        const qsizetype outer = m_path.size();
        while (nextStartElement()) {
            if (m_xml.name() == u"Name") {
                const QString name = readText();
                if (depth > 1)
                    m_path << name;
            } else if (m_xml.name() == u"Entry") {
                readEntry();
            } else if (m_xml.name() == u"Group") {
                readGroup(depth + 1);
            } else {
                skipElement();
            }
        }
        m_path.resize(outer);
    }

    void readEntry()
    {
        Record r;
        r.line = m_xml.lineNumber();
        QList<std::pair<QString, QString>> others;
        while (nextStartElement()) {
            if (m_xml.name() != u"String") {
                skipElement();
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
        NoteLabels::Notes notes(std::move(r.notes));
        notes.Append(QStringLiteral("Group"), m_path.join(u'/'));
        for (const auto &[key, value] : others)
            notes.Append(key, value);
        r.notes = notes.Take();
        if (!m_xml.hasError())
            m_out.records.append(std::move(r));
    }

    std::pair<QString, QString> readString()
    {
        QString key;
        QString value;
        while (nextStartElement()) {
            if (m_xml.name() == u"Key")
                key = readText();
            else if (m_xml.name() == u"Value")
                value = readText();
            else
                skipElement();
        }
        return {key, value};
    }

    // The element's text, any child element skipped.
    QString readText()
    {
        QString text;
        while (!m_xml.atEnd()) {
            next();
            if (m_xml.isCharacters())
                text += m_xml.text();
            else if (m_xml.isStartElement())
                skipElement();
            else if (m_xml.isEndElement())
                break;
        }
        return text;
    }

    QXmlStreamReader m_xml;
    QStringList m_path;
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
