#include "transfer/CsvImport.h"

#include "Counted.h"
#include "transfer/CsvLayouts.h"
#include "transfer/CsvReader.h"
#include "transfer/NoteLabels.h"

#include <QSet>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace CsvImport {

namespace {

using CsvLayouts::Layout;
using Transfer::LeftOut;
using Transfer::ReadResult;
using Transfer::Record;

Error problem(qsizetype line, const QString &what)
{
    return Error{ErrorKind::NotADataFile, QStringLiteral("line %1: %2").arg(line).arg(what)};
}

// Column positions by lower-case name.
class Columns {
public:
    explicit Columns(const QStringList &header)
    {
        for (const QString &name : header) {
            m_headers << name.trimmed();
            m_names << m_headers.last().toLower();
        }
    }
    qsizetype Count() const { return m_names.size(); }
    // The column's name as the header writes it, on one line, for a label.
    QString Header(qsizetype at) const
    {
        const QString name = m_headers[at].simplified();
        return name.isEmpty() ? QStringLiteral("Column %1").arg(at + 1) : name;
    }
    // The first of the "|"-separated names present, or -1.
    qsizetype Index(const QString &names) const
    {
        if (names.isEmpty())
            return -1;
        for (const QString &name : names.split(u'|')) {
            const qsizetype at = m_names.indexOf(name);
            if (at >= 0)
                return at;
        }
        return -1;
    }
    QString Value(const QStringList &fields, const QString &names) const
    {
        const qsizetype at = Index(names);
        return at >= 0 && at < fields.size() ? fields[at] : QString();
    }

private:
    QStringList m_headers;
    QStringList m_names;
};

// The columns that the layout neither reads nor ignores, in header order. Of
// names that a column name lists as alternatives, the first present is read;
// the others are not.
QList<qsizetype> unknownColumns(const Layout &layout, const Columns &columns)
{
    QStringList known{layout.site, layout.userName, layout.password, layout.url, layout.notes,
                      layout.otp, layout.spareUserName.column, layout.type, layout.archived};
    for (const CsvLayouts::Labelled &column : layout.labelled)
        known << column.column;
    known += layout.ignored;
    QSet<qsizetype> read;
    for (const QString &names : known)
        read.insert(columns.Index(names));
    QList<qsizetype> unknown;
    for (qsizetype at = 0; at < columns.Count(); ++at)
        if (!read.contains(at))
            unknown << at;
    return unknown;
}

// The scheme, host and port of an address: what a browser's form origin
// repeats of it.
QString originOf(const QString &url)
{
    const QUrl parsed(url.trimmed());
    if (parsed.scheme().isEmpty() || parsed.host().isEmpty())
        return QString();
    const int port = parsed.port();
    return parsed.scheme() + QStringLiteral("://") + parsed.host()
            + (port < 0 ? QString() : QStringLiteral(":%1").arg(port));
}

// Whether the value repeats what the record already stores.
bool repeats(const Record &r, const QString &value)
{
    const QString v = value.trimmed();
    return v == r.site || v == r.userName || v == r.password || v == r.url || v == r.otp
            || (!v.isEmpty() && v == originOf(r.url));
}

// Only the five entities LastPass writes; "&amp;lt;" becomes "&lt;".
QString decodeEntities(const QString &text)
{
    static const QList<std::pair<QString, QChar>> entities{
            {QStringLiteral("&amp;"), u'&'},   {QStringLiteral("&lt;"), u'<'},
            {QStringLiteral("&gt;"), u'>'},    {QStringLiteral("&quot;"), u'"'},
            {QStringLiteral("&#39;"), u'\''}};
    if (!text.contains(u'&'))
        return text;
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        bool decoded = false;
        for (const auto &[entity, c] : entities) {
            if (QStringView(text).sliced(i).startsWith(entity)) {
                out += c;
                i += entity.size();
                decoded = true;
                break;
            }
        }
        if (!decoded)
            out += text[i++];
    }
    return out;
}

enum class Kind { Login, Note, Folder, Card, Identity, Other };

Kind kindOf(const QString &type)
{
    const QString t = type.trimmed().toLower();
    if (t.isEmpty() || t == u"login" || t == u"password")
        return Kind::Login;
    if (t == u"note" || t == u"secure note" || t == u"securenote")
        return Kind::Note;
    if (t == u"folder")
        return Kind::Folder;
    return Kind::Other;
}

bool anyFilled(const Columns &columns, const QStringList &fields, const QStringList &names)
{
    return std::any_of(names.cbegin(), names.cend(), [&](const QString &name) {
        return !columns.Value(fields, name).trimmed().isEmpty();
    });
}

// NordPass's older export: a folder row holds its name alone; a card or an
// identity fills columns of its own.
Kind kindByContent(const Columns &columns, const QStringList &fields)
{
    static const QStringList card{"cardholdername", "cardnumber", "cvc", "expirydate"};
    static const QStringList identity{"full_name", "phone_number", "address1", "address2", "city",
                                      "country", "state"};
    if (anyFilled(columns, fields, card))
        return Kind::Card;
    if (anyFilled(columns, fields, identity))
        return Kind::Identity;
    if (!anyFilled(columns, fields, {"url", "username", "password", "note", "email", "folder"}))
        return Kind::Folder;
    return Kind::Login;
}

// LastPass secure notes of these types hold a card or an identity.
bool isCardOrIdentityNote(const QString &noteType)
{
    static const QStringList types{"credit card",    "bank account", "address",
                                   "driver's license", "passport",    "social security",
                                   "insurance",      "health insurance", "membership"};
    return types.contains(noteType.trimmed().toLower());
}

// The type a LastPass secure note names on its first line ("NoteType:Credit
// Card"), or nothing.
QString noteTypeOf(const QString &notes)
{
    static const QString prefix = QStringLiteral("NoteType:");
    if (!notes.startsWith(prefix))
        return QString();
    const qsizetype end = notes.indexOf(u'\n');
    return notes.mid(prefix.size(), end < 0 ? -1 : end - prefix.size()).trimmed();
}

// Enpass: title, then label and value pairs, then the note when one is left.
Record fromPairs(const QStringList &fields)
{
    Record r;
    r.site = fields.value(0);
    NoteLabels::Notes notes;
    qsizetype i = 1;
    for (; i + 1 < fields.size(); i += 2) {
        const QString label = fields[i];
        const QString value = fields[i + 1];
        const QString key = label.trimmed().toLower();
        if (r.userName.isEmpty() && (key == u"username" || key == u"login"))
            r.userName = value;
        else if (r.password.isEmpty() && key == u"password")
            r.password = value;
        else if (r.url.isEmpty() && (key == u"url" || key == u"website"))
            r.url = value;
        else if (r.otp.isEmpty() && (key == u"totp" || key == u"one-time code"))
            r.otp = value;
        else
            notes.Append(label, value);
    }
    notes.MoveInto(r);
    if (i < fields.size())
        r.notes = fields[i] + (r.notes.isEmpty() ? QString() : u'\n' + r.notes);
    return r;
}

// The group path as KeePass XML gives it, below the root: KeePassXC's CSV
// begins it with the root group's name, RoboForm's with "/".
QString groupPath(const Layout &layout, const QString &value)
{
    if (layout.flags & CsvLayouts::GroupBelowRoot) {
        const qsizetype slash = value.indexOf(u'/');
        return slash < 0 ? QString() : value.sliced(slash + 1);
    }
    return value.startsWith(u'/') ? value.sliced(1) : value;
}

Record fromColumns(const Layout &layout, const Columns &columns, const QList<qsizetype> &unknown,
                   const QStringList &fields, qsizetype width)
{
    Record r;
    r.site = columns.Value(fields, layout.site);
    r.userName = columns.Value(fields, layout.userName);
    r.password = columns.Value(fields, layout.password);
    r.url = columns.Value(fields, layout.url);
    NoteLabels::Notes notes(columns.Value(fields, layout.notes));
    r.otp = columns.Value(fields, layout.otp);
    const QString spare = columns.Value(fields, layout.spareUserName.column);
    if (r.userName.isEmpty())
        r.userName = spare;
    else if (spare != r.userName)
        notes.Append(layout.spareUserName.label, spare);
    if (layout.flags & CsvLayouts::SeveralUrls) {
        QStringList urls = r.url.split(u',', Qt::SkipEmptyParts);
        r.url = urls.isEmpty() ? QString() : urls.takeFirst().trimmed();
        for (const QString &more : urls)
            notes.Append(QStringLiteral("URL"), more.trimmed());
    }
    QString group;
    for (const CsvLayouts::Labelled &column : layout.labelled) {
        QString value = columns.Value(fields, column.column);
        // RoboForm's further fields run on past the header: together they are
        // the text of its fields column.
        if (column.label == u"Fields" && (layout.flags & CsvLayouts::ExtraCells)
            && fields.size() > width)
            value = (QStringList{value} + fields.sliced(width)).join(u',');
        if (column.label == CsvLayouts::GroupLabel)
            group = groupPath(layout, value);
        else
            notes.Append(column.label, value);
    }
    for (const qsizetype at : unknown)
        if (const QString &value = fields[at]; !repeats(r, value))
            notes.Append(columns.Header(at), value);
    notes.SetGroup(group);
    notes.MoveInto(r);
    return r;
}

QString widthProblem(const CsvReader::Row &row, qsizetype width)
{
    return QStringLiteral("the row has %1 and the header %2.")
            .arg(Counted(row.fields.size(), QStringLiteral("field"), QStringLiteral("fields")))
            .arg(width);
}

// Why a row of this kind is not made an entry, or nothing when it is.
std::optional<QString> notKept(Kind kind, const Record &r, const QString &type)
{
    switch (kind) {
    case Kind::Card:
        return QStringLiteral("\"%1\" is a card; Vaultrine keeps logins and notes only.").arg(r.site);
    case Kind::Identity:
        return QStringLiteral("\"%1\" is an identity; Vaultrine keeps logins and notes only.")
                .arg(r.site);
    case Kind::Other:
        return QStringLiteral("\"%1\" is of type %2; Vaultrine keeps logins and notes only.")
                .arg(r.site, type.trimmed());
    default:
        return std::nullopt;
    }
}

bool isTrue(const QString &value)
{
    const QString v = value.trimmed().toLower();
    return v == u"true" || v == u"1" || v == u"yes";
}

// KeePassXC's CSV holds the entries of its recycle bin, the group "Recycle
// Bin" below the root, among the others.
bool inRecycleBin(const Layout &layout, const Columns &columns, const QStringList &fields)
{
    if (!(layout.flags & CsvLayouts::GroupBelowRoot))
        return false;
    const QString group = groupPath(layout, columns.Value(fields, QStringLiteral("group")));
    const QString bin = QStringLiteral("Recycle Bin");
    return group == bin || group.startsWith(bin + u'/');
}

// Reads the rows after the header into records.
void readRows(const Layout &layout, const QList<CsvReader::Row> &rows, ReadResult &out)
{
    const Columns columns(rows.front().fields);
    const qsizetype width = rows.front().fields.size();
    const bool pairs = layout.flags & CsvLayouts::LabelValuePairs;
    const bool extraCells = layout.flags & CsvLayouts::ExtraCells;
    const QList<qsizetype> unknown = unknownColumns(layout, columns);
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const CsvReader::Row &row = rows[i];
        if (!pairs && (row.fields.size() < width || (!extraCells && row.fields.size() > width))) {
            out.leftOut.append({row.lineNumber, widthProblem(row, width)});
            continue;
        }
        const QString type = columns.Value(row.fields, layout.type);
        const Kind kind = (layout.flags & CsvLayouts::KindByContent)
                ? kindByContent(columns, row.fields)
                : kindOf(type);
        if (kind == Kind::Folder) {
            ++out.foldersSkipped;
            continue;
        }
        Record r = pairs ? fromPairs(row.fields) : fromColumns(layout, columns, unknown, row.fields, width);
        r.line = row.lineNumber;
        if (const auto why = notKept(kind, r, type)) {
            out.leftOut.append({r.line, *why});
            continue;
        }
        if (inRecycleBin(layout, columns, row.fields)) {
            out.leftOut.append({r.line, QStringLiteral("\"%1\" is in the recycle bin; deleted "
                                                        "entries are not imported.")
                                                .arg(r.site)});
            continue;
        }
        if (isTrue(columns.Value(row.fields, layout.archived))) {
            out.leftOut.append({r.line, QStringLiteral("\"%1\" is archived; archived items are "
                                                        "not made live entries.")
                                                .arg(r.site)});
            continue;
        }
        if ((layout.flags & CsvLayouts::SecureNoteAddress) && r.url == u"http://sn") {
            r.url.clear();
            if (const QString noteType = noteTypeOf(r.notes); isCardOrIdentityNote(noteType)) {
                out.leftOut.append({r.line, QStringLiteral("\"%1\" is a secure note of type %2, "
                                                            "a card or an identity; Vaultrine "
                                                            "keeps logins and notes only.")
                                                    .arg(decodeEntities(r.site), noteType)});
                continue;
            }
        }
        if (layout.flags & CsvLayouts::HtmlEntities) {
            const QString password = decodeEntities(r.password);
            if (password != r.password)
                out.remarks << QStringLiteral("line %1: the password of \"%2\" held HTML "
                                              "entities and was decoded (&amp; to &, &lt; to <, "
                                              "&gt; to >, &quot; to \", &#39; to '); check it.")
                                       .arg(r.line)
                                       .arg(r.site);
            r.password = password;
            for (QString *field : {&r.site, &r.userName, &r.url, &r.notes, &r.otp})
                *field = decodeEntities(*field);
        }
        out.records.append(std::move(r));
    }
}

// The text up to the end of the first row, whose quoted names may hold line
// breaks as any field may.
QString firstRowOf(const QString &text)
{
    qsizetype end = 0;
    while (end < text.size() && (text[end] == u'\r' || text[end] == u'\n'))
        ++end;
    bool quoted = false;
    for (; end < text.size(); ++end) {
        const QChar c = text[end];
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\r' || c == u'\n'))
            break;
    }
    return text.left(end);
}

// The separator a "sep=" first line names, or that makes the header known.
CsvReader::Dialect dialectOf(const QString &text, qsizetype &skip)
{
    CsvReader::Dialect dialect;
    skip = 0;
    const qsizetype end = text.indexOf(u'\n');
    const QString first = text.left(end < 0 ? text.size() : end).trimmed();
    if (first.compare(QStringLiteral("sep=;"), Qt::CaseInsensitive) == 0) {
        dialect.separator = u';';
        skip = end < 0 ? text.size() : end + 1;
        return dialect;
    }
    const QString header = firstRowOf(text).trimmed();
    if (!header.contains(u',') && header.contains(u';')
        && CsvLayouts::Recognise(
                header.split(u';').replaceInStrings(QStringLiteral("\""), QString())))
        dialect.separator = u';';
    return dialect;
}

} // namespace

Result<ReadResult> Read(const QString &text)
{
    qsizetype skip = 0;
    CsvReader::Dialect dialect = dialectOf(text, skip);
    // A "sep=" line still counts as the file's first line.
    const QString body = skip > 0 ? QString(u'\n') + text.sliced(skip) : text;
    // The header decides the layout, and the layout how the rows are quoted.
    const auto headerRows = CsvReader::Parse(firstRowOf(body), dialect);
    if (!headerRows)
        return headerRows.error();
    if (headerRows.value().isEmpty())
        return problem(1, QStringLiteral("the file is empty; it needs a header such as "
                                         "name,url,username,password."));
    const CsvReader::Row &header = headerRows.value().front();
    const Layout *layout = CsvLayouts::Recognise(header.fields);
    if (!layout)
        return problem(header.lineNumber,
                       QStringLiteral("the header is not one a known export writes. Vaultrine "
                                      "reads the CSV exports of %1, and KeePass XML. A file "
                                      "without a header names its layout: import Keeper's export "
                                      "with --format keeper, and Dashlane's older export with "
                                      "--format dashlane-legacy (Dashlane's current export holds "
                                      "credentials.csv, which names itself).")
                               .arg(CsvLayouts::ProductNames()));
    dialect.backslashEscapes = layout->flags & CsvLayouts::BackslashEscapes;
    const auto rows = CsvReader::Parse(body, dialect);
    if (!rows)
        return rows.error();
    ReadResult out;
    out.product = layout->product;
    readRows(*layout, rows.value(), out);
    return out;
}

} // namespace CsvImport
