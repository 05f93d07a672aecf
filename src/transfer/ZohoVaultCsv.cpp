#include "transfer/ZohoVaultCsv.h"

#include "Counted.h"
#include "transfer/CsvReader.h"
#include "transfer/NoteLabels.h"

namespace ZohoVaultCsv {

namespace {

using Transfer::ReadResult;
using Transfer::Record;

QStringList namesOf(const QStringList &header)
{
    QStringList names;
    for (const QString &name : header)
        names << name.trimmed().toLower();
    return names;
}

// The header is the first line; a header cell never holds a line break.
QStringList headerOf(const QString &text)
{
    const qsizetype end = text.indexOf(u'\n');
    const auto rows = CsvReader::Parse(end < 0 ? text : text.left(end));
    return rows && !rows.value().isEmpty() ? namesOf(rows.value().front().fields) : QStringList();
}

bool isZoho(const QStringList &names)
{
    return (names.contains(u"password name") || names.contains(u"secret name"))
            && names.contains(u"secretdata");
}

class Columns {
public:
    explicit Columns(const QStringList &names) : m_names(names) {}
    QString Value(const QStringList &fields, std::initializer_list<const char *> names) const
    {
        for (const char *name : names) {
            const qsizetype at = m_names.indexOf(QLatin1String(name));
            if (at >= 0)
                return fields.value(at);
        }
        return {};
    }

private:
    QStringList m_names;
};

// "Name:value" lines: the user name, password and one-time password fill the
// record; the secret's type is said only when it is not a web account.
void readSecretLines(const QString &cell, Record &r, QList<std::pair<QString, QString>> &others)
{
    for (QString line : cell.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0) {
            others.append({QStringLiteral("Field"), line});
            continue;
        }
        const QString name = line.left(colon).trimmed();
        const QString value = line.sliced(colon + 1);
        const QString key = name.toLower();
        if ((key == u"user name" || key == u"username") && r.userName.isEmpty())
            r.userName = value;
        else if (key == u"password" && r.password.isEmpty())
            r.password = value;
        else if ((key == u"totp" || key == u"otpauth") && r.otp.isEmpty())
            r.otp = value;
        else if (key == u"secrettype" && value == u"Web Account")
            continue;
        else
            others.append({key == u"secrettype" ? QStringLiteral("Type") : name, value});
    }
}

} // namespace

bool Recognises(const QString &text)
{
    return isZoho(headerOf(text));
}

Result<ReadResult> Read(const QString &text)
{
    const auto rows = CsvReader::Parse(text);
    if (!rows)
        return rows.error();
    ReadResult out;
    out.product = QStringLiteral("Zoho Vault");
    if (rows.value().isEmpty())
        return out;
    const QStringList names = namesOf(rows.value().front().fields);
    const Columns columns(names);
    for (qsizetype i = 1; i < rows.value().size(); ++i) {
        const CsvReader::Row &row = rows.value()[i];
        if (row.fields.size() != names.size()) {
            out.leftOut.append({row.lineNumber,
                                QStringLiteral("the row has %1 and the header %2.")
                                        .arg(Counted(row.fields.size(), QStringLiteral("field"),
                                                     QStringLiteral("fields")))
                                        .arg(names.size())});
            continue;
        }
        Record r;
        r.line = row.lineNumber;
        r.site = columns.Value(row.fields, {"password name", "secret name"});
        r.url = columns.Value(row.fields, {"password url", "secret url"});
        r.otp = columns.Value(row.fields, {"totp"});
        QList<std::pair<QString, QString>> others;
        readSecretLines(columns.Value(row.fields, {"secretdata"}), r, others);
        readSecretLines(columns.Value(row.fields, {"customdata"}), r, others);
        NoteLabels::Notes notes(columns.Value(row.fields, {"notes"}));
        notes.Append(QStringLiteral("Description"), columns.Value(row.fields, {"description"}));
        for (const auto &[label, value] : others)
            notes.Append(label, value);
        notes.Append(QStringLiteral("Tags"), columns.Value(row.fields, {"tags"}));
        notes.SetGroup(columns.Value(row.fields, {"chambername", "folder name"}));
        notes.MoveInto(r);
        out.records.append(std::move(r));
    }
    return out;
}

} // namespace ZohoVaultCsv
