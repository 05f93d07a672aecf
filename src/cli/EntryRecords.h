#pragma once

#include "entries/PassCol.h"
#include "transfer/ImportPlan.h"
#include "transfer/Record.h"

#include <QList>

// The one place where the command line's entries and the transfer records
// meet. An entry holds site, user name, password and address; a record's
// notes and one-time password join here once the entry has fields for them.
namespace EntryRecords {

// Every entry as a record, in collection order.
QList<Transfer::Record> FromEntries(const PassCol &entries);

// Why the store cannot hold the record: a stored line over its limit.
std::optional<QString> Refusal(const Transfer::Record &record);

// Adds each record as an entry. A record's notes and one-time password, which
// an entry cannot hold, come back as left out, with the record's line.
Result<QList<Transfer::LeftOut>> AddTo(PassCol &entries, const QList<Transfer::Record> &records);

} // namespace EntryRecords
