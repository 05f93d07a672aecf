#include "transfer/HeaderlessCsv.h"

#include "Counted.h"
#include "transfer/CsvLayouts.h"
#include "transfer/CsvReader.h"
#include "transfer/LeftOutReasons.h"
#include "transfer/NoteLabels.h"

#include <QSet>

namespace HeaderlessCsv {

namespace {

using Transfer::ReadResult;
using Transfer::Record;

const QString Keeper = QStringLiteral("keeper");
const QString DashlaneLegacy = QStringLiteral("dashlane-legacy");

// Keeper's record types that hold no login: cards, identities, keys, files.
bool keeperTypeNotKept(const QString &type)
{
    static const QSet<QString> types{
            QStringLiteral("bankCard"),       QStringLiteral("paymentCard"),
            QStringLiteral("bankAccount"),    QStringLiteral("address"),
            QStringLiteral("contact"),        QStringLiteral("birthCertificate"),
            QStringLiteral("driverLicense"),  QStringLiteral("passport"),
            QStringLiteral("ssnCard"),        QStringLiteral("healthInsurance"),
            QStringLiteral("membership"),     QStringLiteral("sshKeys"),
            QStringLiteral("file"),           QStringLiteral("photo"),
    };
    return types.contains(type);
}

// Keeper writes subfolders with a backslash and a shared folder's
// permissions after a "#".
QString keeperGroup(const QString &folder, const QString &shared)
{
    QStringList steps;
    for (const QString &part : {folder, shared.section(u'#', 0, 0)})
        if (!part.isEmpty())
            steps << QString(part).replace(u'\\', u'/');
    return steps.join(u'/');
}

void readKeeper(const CsvReader::Row &row, ReadResult &out)
{
    const QStringList &f = row.fields;
    Record r;
    r.line = row.lineNumber;
    r.site = f.value(1);
    r.userName = f.value(2);
    r.password = f.value(3);
    r.url = f.value(4);
    NoteLabels::Notes notes(f.value(5));
    QString type;
    for (qsizetype i = 7; i < f.size(); i += 2) {
        const QString name = f[i];
        const QString value = f.value(i + 1);
        if (name == u"$type") {
            type = value;
        } else if ((name == u"TFC:Keeper" || name == u"$oneTimeCode") && r.otp.isEmpty()) {
            r.otp = value;
        } else {
            notes.Append(name, value);
        }
    }
    if (keeperTypeNotKept(type)) {
        out.leftOut.append({r.line, LeftOutReasons::NotKept(r.site, QStringLiteral("a record of "
                                                                                  "type %1")
                                                                            .arg(type))});
        return;
    }
    if (!type.isEmpty() && type != u"login")
        notes.Append(QStringLiteral("Type"), type);
    notes.SetGroup(keeperGroup(f.value(0), f.value(6)));
    notes.MoveInto(r);
    out.records.append(std::move(r));
}

void readDashlane(const CsvReader::Row &row, ReadResult &out)
{
    const QStringList &f = row.fields;
    if (f.size() != 5) {
        out.leftOut.append({row.lineNumber,
                            QStringLiteral("the row has %1, and a login of Dashlane's older "
                                           "export has 5 (title, website, login, password, "
                                           "note); the other kinds of item it writes are not "
                                           "read.")
                                    .arg(Counted(f.size(), QStringLiteral("field"),
                                                 QStringLiteral("fields")))});
        return;
    }
    Record r;
    r.line = row.lineNumber;
    r.site = f[0];
    r.url = f[1];
    r.userName = f[2];
    r.password = f[3];
    r.notes = f[4];
    out.records.append(std::move(r));
}

} // namespace

QStringList Names()
{
    return {Keeper, DashlaneLegacy};
}

Result<ReadResult> Read(const QString &text, const QString &layout)
{
    if (!Names().contains(layout))
        return Error{ErrorKind::Failed, QStringLiteral("there is no layout \"%1\"; the layouts are "
                                                       "%2.")
                                                .arg(layout, Names().join(QStringLiteral(", ")))};
    const auto rows = CsvReader::Parse(text);
    if (!rows)
        return rows.error();
    if (!rows.value().isEmpty()) {
        const CsvReader::Row &first = rows.value().front();
        if (const CsvLayouts::Layout *known = CsvLayouts::Recognise(first.fields))
            return Error{ErrorKind::NotADataFile,
                         QStringLiteral("line %1: the file begins with the header of a %2 "
                                        "export, so it names its own layout: import it without "
                                        "--format.")
                                 .arg(first.lineNumber)
                                 .arg(known->product)};
    }
    ReadResult out;
    out.product = layout == Keeper ? QStringLiteral("Keeper") : QStringLiteral("Dashlane (older)");
    for (const CsvReader::Row &row : rows.value()) {
        if (layout == Keeper)
            readKeeper(row, out);
        else
            readDashlane(row, out);
    }
    return out;
}

} // namespace HeaderlessCsv
