#include "cli/EntryRecords.h"

#include "entries/RecordLine.h"
#include "store/StoredLine.h"

namespace EntryRecords {

namespace {

RecordLine::Fields fieldsOf(const Transfer::Record &r)
{
    RecordLine::Fields f;
    f.Site = r.site;
    f.UserName = r.userName;
    f.PassWord = r.password;
    f.URL = r.url;
    return f;
}

} // namespace

QList<Transfer::Record> FromEntries(const PassCol &entries)
{
    QList<Transfer::Record> records;
    records.reserve(entries.Count());
    for (const auto &item : entries) {
        Transfer::Record r;
        r.site = item->Site;
        r.userName = item->UserName;
        r.password = item->PassWord;
        r.url = item->URL;
        records.append(std::move(r));
    }
    return records;
}

std::optional<QString> Refusal(const Transfer::Record &record)
{
    const qsizetype stored = StoredLine::Length(fieldsOf(record));
    if (stored <= StoredLine::MaxLength)
        return std::nullopt;
    return QStringLiteral("\"%1\" takes %2 characters when stored; an entry must stay under %3.")
            .arg(record.site)
            .arg(stored)
            .arg(StoredLine::MaxLength + 1);
}

Result<QList<Transfer::LeftOut>> AddTo(PassCol &entries, const QList<Transfer::Record> &records)
{
    QList<Transfer::LeftOut> leftOut;
    for (const Transfer::Record &r : records) {
        if (const auto added = entries.Add(r.site, r.userName, r.password, r.url); !added)
            return added.error();
        if (!r.notes.isEmpty())
            leftOut.append({r.line, QStringLiteral("the notes of \"%1\" were not imported: "
                                                   "entries have no notes yet.")
                                            .arg(r.site)});
        if (!r.otp.isEmpty())
            leftOut.append({r.line, QStringLiteral("the one-time password of \"%1\" was not "
                                                   "imported: entries have no one-time password "
                                                   "yet.")
                                            .arg(r.site)});
    }
    return leftOut;
}

} // namespace EntryRecords
