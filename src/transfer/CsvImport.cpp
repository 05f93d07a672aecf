#include "transfer/CsvImport.h"

#include "Counted.h"
#include "transfer/CsvLayouts.h"
#include "transfer/CsvReader.h"
#include "transfer/NoteLabels.h"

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
        for (const QString &name : header)
            m_names << name.trimmed().toLower();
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
    QStringList m_names;
};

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

enum class Kind { Login, Note, Folder, Other };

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
    r.notes = notes.Take();
    if (i < fields.size())
        r.notes = fields[i] + (r.notes.isEmpty() ? QString() : u'\n' + r.notes);
    return r;
}

Record fromColumns(const Layout &layout, const Columns &columns, const QStringList &fields)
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
    for (const CsvLayouts::Labelled &column : layout.labelled)
        notes.Append(column.label, columns.Value(fields, column.column));
    r.notes = notes.Take();
    return r;
}

// Reads the rows after the header into records.
void readRows(const Layout &layout, const QList<CsvReader::Row> &rows, ReadResult &out)
{
    const Columns columns(rows.front().fields);
    const qsizetype width = rows.front().fields.size();
    const bool pairs = layout.flags & CsvLayouts::LabelValuePairs;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const CsvReader::Row &row = rows[i];
        if (!pairs && row.fields.size() != width) {
            out.leftOut.append({row.lineNumber,
                                QStringLiteral("the row has %1 and the header %2.")
                                        .arg(Counted(row.fields.size(), QStringLiteral("field"),
                                                     QStringLiteral("fields")))
                                        .arg(width)});
            continue;
        }
        const QString type = columns.Value(row.fields, layout.type);
        const Kind kind = kindOf(type);
        if (kind == Kind::Folder) {
            ++out.foldersSkipped;
            continue;
        }
        Record r = pairs ? fromPairs(row.fields) : fromColumns(layout, columns, row.fields);
        r.line = row.lineNumber;
        if (kind == Kind::Other) {
            out.leftOut.append({r.line, QStringLiteral("\"%1\" is of type %2; Vaultrine keeps "
                                                        "logins and notes only.")
                                                .arg(r.site, type.trimmed())});
            continue;
        }
        if ((layout.flags & CsvLayouts::SecureNoteAddress) && r.url == u"http://sn")
            r.url.clear();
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
    } else if (!first.contains(u',') && first.contains(u';')
               && CsvLayouts::Recognise(first.split(u';').replaceInStrings(QStringLiteral("\""),
                                                                           QString()))) {
        dialect.separator = u';';
    }
    return dialect;
}

// The text up to the end of the first line that holds anything.
QString firstLineOf(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && (text[start] == u'\r' || text[start] == u'\n'))
        ++start;
    qsizetype end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    return text.left(end);
}

} // namespace

Result<ReadResult> Read(const QString &text)
{
    qsizetype skip = 0;
    CsvReader::Dialect dialect = dialectOf(text, skip);
    // A "sep=" line still counts as the file's first line.
    const QString body = skip > 0 ? QString(u'\n') + text.sliced(skip) : text;
    // The header decides the layout, and the layout how the rows are quoted.
    const auto headerRows = CsvReader::Parse(firstLineOf(body), dialect);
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
