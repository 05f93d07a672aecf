#include "transfer/KeePassXmlReader.h"

#include "Counted.h"
#include "transfer/KeePassOtpFields.h"
#include "transfer/KeePassReferences.h"
#include "transfer/NoteLabels.h"

#include <QHash>
#include <QStringList>
#include <QXmlStreamEntityDeclaration>
#include <QXmlStreamReader>

#include <optional>

namespace KeePassXmlReader {

namespace {

using Transfer::LeftOut;
using Transfer::ReadResult;
using Transfer::Record;

// An entry as the file holds it, before references are resolved.
struct RawEntry {
    qsizetype line = 0;
    KeePassReferences::Target strings;
    QString tags;
    QStringList attachments;
    qsizetype history = 0;
    bool deleted = false;
    QString group;
};

QString uuidHex(const QString &base64)
{
    return QString::fromLatin1(QByteArray::fromBase64(base64.trimmed().toLatin1()).toHex().toUpper());
}

const QString ExportInstead = QStringLiteral(
        "Import the .kdbx database itself, or export it as XML from KeePassXC (keepassxc-cli "
        "export --format xml) or KeePass 2 (File > Export > KeePass XML (2.x)).");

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
            if (m_xml.name() == u"Meta")
                readMeta();
            else if (m_xml.name() == u"Root")
                readRoot();
            else
                skipElement();
        }
        if (m_xml.hasError())
            return failure(m_xml.errorString() + u'.');
        m_out.product = QStringLiteral("KeePass XML");
        finish();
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

    // The recycle bin's UUID; all zeros when there is none.
    void readMeta()
    {
        while (nextStartElement()) {
            if (m_xml.name() == u"RecycleBinUUID")
                m_recycleBin = uuidHex(readText());
            else
                skipElement();
        }
    }

    void readRoot()
    {
        while (nextStartElement()) {
            if (m_xml.name() == u"Group")
                readGroup(1, false);
            else
                skipElement();
        }
    }

    // The root group's name is the database's and is not part of the path.
    // The path grows and shrinks in place as groups open and close. A group
    // names itself by its UUID before its entries, so that the recycle bin is
    // known when its entries come.
    void readGroup(int depth, bool deleted)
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
            if (m_xml.name() == u"UUID") {
                const QString uuid = uuidHex(readText());
                if (!m_recycleBin.isEmpty() && uuid == m_recycleBin
                    && uuid.count(u'0') != uuid.size())
                    deleted = true;
            } else if (m_xml.name() == u"Name") {
                const QString name = readText();
                if (depth > 1)
                    m_path << name;
            } else if (m_xml.name() == u"Entry") {
                readEntry(deleted);
            } else if (m_xml.name() == u"Group") {
                readGroup(depth + 1, deleted);
            } else {
                skipElement();
            }
        }
        m_path.resize(outer);
    }

    void readEntry(bool deleted)
    {
        RawEntry e;
        e.line = m_xml.lineNumber();
        e.deleted = deleted;
        e.group = m_path.join(u'/');
        while (nextStartElement()) {
            if (m_xml.name() == u"UUID") {
                e.strings.uuid = uuidHex(readText());
            } else if (m_xml.name() == u"String") {
                e.strings.fields.append(readString());
            } else if (m_xml.name() == u"Tags") {
                e.tags = readText();
            } else if (m_xml.name() == u"Binary") {
                e.attachments << readString().first;
            } else if (m_xml.name() == u"History") {
                while (nextStartElement()) {
                    if (m_xml.name() == u"Entry")
                        ++e.history;
                    skipElement();
                }
            } else {
                skipElement();
            }
        }
        if (!m_xml.hasError())
            m_entries.append(std::move(e));
    }

    std::pair<QString, QString> readString()
    {
        QString key;
        QString value;
        while (nextStartElement()) {
            if (m_xml.name() == u"Key") {
                key = readText();
            } else if (m_xml.name() == u"Value") {
                const bool encrypted =
                        m_xml.attributes().value(QStringLiteral("Protected")) == u"True";
                value = readText();
                if (encrypted && !value.trimmed().isEmpty())
                    m_xml.raiseError(QStringLiteral("the value of \"%1\" is marked Protected and "
                                                    "is still encrypted: the file is the XML "
                                                    "inside a KeePass database, not an export. %2")
                                             .arg(key, ExportInstead));
            } else {
                skipElement();
            }
        }
        return {key, value};
    }

    // Entries into records once every entry is known, since a reference may
    // point to an entry further down the file.
    void finish()
    {
        QList<KeePassReferences::Target> targets;
        targets.reserve(m_entries.size());
        for (const RawEntry &e : m_entries)
            targets.append(e.strings);
        KeePassReferences::Resolver resolver(targets);
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            const RawEntry &e = m_entries[i];
            const QString title = valueOf(e.strings.fields, QStringLiteral("Title"));
            if (e.deleted) {
                m_out.leftOut.append({e.line, QStringLiteral("\"%1\" is in the recycle bin; "
                                                              "deleted entries are not imported.")
                                                      .arg(title)});
                continue;
            }
            m_out.records.append(recordOf(e, resolver, i));
        }
    }

    static QString valueOf(const KeePassOtpFields::Fields &fields, const QString &key)
    {
        for (const auto &[k, v] : fields)
            if (k == key)
                return v;
        return QString();
    }

    // Why a reference of the field stays as text, for the list of what is left out.
    static QString unresolved(const QString &field, const QString &title,
                              const KeePassReferences::Problem &problem)
    {
        using KeePassReferences::Unresolvable;
        switch (problem.why) {
        case Unresolvable::Missing:
            return QStringLiteral("a reference in the %1 of \"%2\" names an entry that is not "
                                  "in the file (%3); it is stored as text.")
                    .arg(field, title, problem.reference);
        case Unresolvable::Cycle:
            return QStringLiteral("a reference in the %1 of \"%2\" leads back to itself (%3), "
                                  "directly or through other references; it is stored as text.")
                    .arg(field, title, problem.reference);
        case Unresolvable::TooLong:
            break;
        }
        return QStringLiteral("the references in the %1 of \"%2\" resolve to more text than "
                              "Vaultrine resolves in one file (%3 MiB in all); they are stored as "
                              "text.")
                .arg(field, title)
                .arg(KeePassReferences::MaxResolvedBytes / (1024 * 1024));
    }

    Record recordOf(const RawEntry &e, KeePassReferences::Resolver &resolver, qsizetype index)
    {
        static const QHash<QString, QString> named{{"Title", "title"},
                                                    {"UserName", "user name"},
                                                    {"Password", "password"},
                                                    {"URL", "address"},
                                                    {"Notes", "notes"}};
        KeePassOtpFields::Fields fields;
        const QString title = valueOf(e.strings.fields, QStringLiteral("Title"));
        for (qsizetype f = 0; f < e.strings.fields.size(); ++f) {
            const QString &key = e.strings.fields[f].first;
            const KeePassReferences::Resolved &resolved = resolver.Resolve(index, f);
            fields.append({key, resolved.value});
            for (const KeePassReferences::Problem &problem : resolved.problems) {
                const QString field = named.value(key, QStringLiteral("field \"%1\"").arg(key));
                m_out.leftOut.append({e.line, unresolved(field, title, problem)});
            }
        }
        Record r;
        r.line = e.line;
        QStringList used;
        r.site = valueOf(fields, QStringLiteral("Title"));
        r.userName = valueOf(fields, QStringLiteral("UserName"));
        r.password = valueOf(fields, QStringLiteral("Password"));
        r.url = valueOf(fields, QStringLiteral("URL"));
        if (const auto otp = KeePassOtpFields::Find(fields, r.site, r.userName)) {
            r.otp = otp->otp;
            used = otp->used;
        }
        NoteLabels::Notes notes(valueOf(fields, QStringLiteral("Notes")));
        for (const auto &[key, value] : fields)
            if (!named.contains(key) && !used.contains(key))
                notes.Append(key, value);
        notes.Append(QStringLiteral("Tags"), e.tags);
        notes.SetGroup(e.group);
        notes.MoveInto(r);
        if (e.history > 0)
            m_out.leftOut.append({e.line, QStringLiteral("\"%1\" has %2 in its history; "
                                                          "history is not imported.")
                                                  .arg(r.site,
                                                       Counted(e.history,
                                                               QStringLiteral("older version"),
                                                               QStringLiteral("older versions")))});
        for (const QString &name : e.attachments)
            m_out.leftOut.append({e.line, QStringLiteral("the attachment \"%1\" of \"%2\" is not "
                                                          "imported; save it from the keeper "
                                                          "that wrote the file.")
                                                  .arg(name, r.site)});
        return r;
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
    QString m_recycleBin;
    QList<RawEntry> m_entries;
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
