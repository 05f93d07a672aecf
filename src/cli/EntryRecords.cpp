#include "cli/EntryRecords.h"

#include "store/StoredLine.h"

namespace EntryRecords {

namespace {

// A one-time password that codes cannot be computed from (a counter-based
// one, say) still arrives: in the notes, under its label.
PassItem itemOf(const Transfer::Record &r)
{
    PassItem item{r.site, r.userName, r.password, r.url, QString(), r.notes, r.otp};
    if (!item.Otp.isEmpty() && !PassItem::CheckOtp(item.Otp)) {
        if (!item.Notes.isEmpty())
            item.Notes += u'\n';
        item.Notes += QStringLiteral("One-time password: ") + item.Otp;
        item.Otp.clear();
    }
    return item;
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
