/*
 * Turns CSV bytes into import entries. CsvReader parses the rows, recognise maps the first row's
 * column names to positions, and Read walks every later row. For each row it copies the user name,
 * password and address, takes the site from the name or title column or else from the address's
 * host, and measures the stored length. The first row with a wrong field count, no site, or too
 * great a stored length fails the whole import. Non-empty notes are only counted.
 */
#include "store/CsvImport.h"

#include "store/CsvReader.h"
#include "store/StoredLine.h"

#include <QUrl>

#include <optional>

namespace CsvImport {

namespace {

// Where each field sits in a row; -1 for a column the file does not have.
struct Columns {
    qsizetype site = -1;
    qsizetype userName = -1;
    qsizetype password = -1;
    qsizetype url = -1;
    qsizetype notes = -1;
};

// Names are compared trimmed and lower-cased, and indexOf takes the first match when a name
// repeats. name wins over title and note over notes. The result is nullopt unless username,
// password and url are all present, so those three indexes are never -1 afterwards.
std::optional<Columns> recognise(const QStringList &header)
{
    QStringList names;
    for (const QString &name : header)
        names << name.trimmed().toLower();
    Columns c;
    c.userName = names.indexOf(QStringLiteral("username"));
    c.password = names.indexOf(QStringLiteral("password"));
    c.url = names.indexOf(QStringLiteral("url"));
    c.site = names.indexOf(QStringLiteral("name"));
    if (c.site < 0)
        c.site = names.indexOf(QStringLiteral("title"));
    c.notes = names.indexOf(QStringLiteral("note"));
    if (c.notes < 0)
        c.notes = names.indexOf(QStringLiteral("notes"));
    if (c.userName < 0 || c.password < 0 || c.url < 0)
        return std::nullopt;
    return c;
}

// A URL with a scheme gives its host directly. One written without a scheme has no host as parsed,
// so QUrl::fromUserInput, which guesses a scheme, is tried next. The result is empty for blank
// input or when neither attempt finds a host.
QString hostOf(const QString &address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return QString();
    const QUrl url(trimmed);
    if (!url.host().isEmpty())
        return url.host();
    return QUrl::fromUserInput(trimmed).host();
}

Error problem(qsizetype line, const QString &what)
{
    return Error{ErrorKind::NotADataFile, QStringLiteral("line %1: %2").arg(line).arg(what)};
}

} // namespace

Result<Entries> Read(const QByteArray &bytes)
{
    const auto rows = CsvReader::ParseBytes(bytes);
    if (!rows)
        return rows.error();
    if (rows.value().isEmpty())
        return problem(1, QStringLiteral("the file is empty; it needs a header such as "
                                         "name,url,username,password."));
    const CsvReader::Row &header = rows.value().front();
    const auto columns = recognise(header.fields);
    if (!columns)
        return problem(header.lineNumber,
                       QStringLiteral("the header is not one a known export writes; it needs the "
                                      "columns username, password and url, and a name or title "
                                      "(for instance name,url,username,password)."));
    const Columns c = *columns;
    Entries out;
    // Row 0 is the header, so the entries start at row 1.
    for (qsizetype r = 1; r < rows.value().size(); ++r) {
        const CsvReader::Row &row = rows.value()[r];
        // Requiring the header's field count also keeps every recognised column index inside the
        // row.
        if (row.fields.size() != header.fields.size())
            return problem(row.lineNumber, QStringLiteral("the row has %1 fields and the header %2.")
                                                   .arg(row.fields.size())
                                                   .arg(header.fields.size()));
        Entry entry;
        entry.lineNumber = row.lineNumber;
        entry.fields.UserName = row.fields[c.userName];
        entry.fields.PassWord = row.fields[c.password];
        entry.fields.URL = row.fields[c.url];
        if (c.site >= 0)
            entry.fields.Site = row.fields[c.site];
        if (entry.fields.Site.isEmpty())
            entry.fields.Site = hostOf(entry.fields.URL);
        if (entry.fields.Site.isEmpty())
            return problem(row.lineNumber, QStringLiteral("the entry has no name and no address "
                                                          "to take one from; give it a name."));
        // At most MaxLength is accepted, which the message puts as staying under MaxLength + 1.
        const qsizetype stored = StoredLine::Length(entry.fields);
        if (stored > StoredLine::MaxLength)
            return problem(row.lineNumber,
                           QStringLiteral("the entry takes %1 characters when stored; an entry "
                                          "must stay under %2.")
                                   .arg(stored)
                                   .arg(StoredLine::MaxLength + 1));
        if (c.notes >= 0 && !row.fields[c.notes].isEmpty())
            ++out.notesDropped;
        out.entries.append(std::move(entry));
    }
    return out;
}

} // namespace CsvImport
