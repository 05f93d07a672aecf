#include "cli/EntryRecords.h"

#include "store/StoredLine.h"

namespace EntryRecords {

namespace {

PassItem itemOf(const Transfer::Record &r)
{
    return PassItem{r.site, r.userName, r.password, r.url, QString(), r.notes, r.otp};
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
        r.notes = item->Notes;
        r.otp = item->Otp;
        records.append(std::move(r));
    }
    return records;
}

std::optional<QString> Refusal(const Transfer::Record &record, StoreFormat format)
{
    if (const auto checked = StoredLine::Checked(itemOf(record), format); !checked)
        return checked.error().reason;
    return std::nullopt;
}

Status AddTo(PassCol &entries, const QList<Transfer::Record> &records)
{
    for (const Transfer::Record &r : records)
        if (const auto added = entries.Add(itemOf(r)); !added)
            return added.error();
    return {};
}

} // namespace EntryRecords
