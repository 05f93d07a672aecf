#pragma once

#include "entries/PassCol.h"
#include "store/StoreFormat.h"
#include "transfer/Record.h"

#include <QList>

#include <optional>

// The one place where the command line's entries and the transfer records meet.
namespace EntryRecords {

// Every entry as a record, in collection order.
QList<Transfer::Record> FromEntries(const PassCol &entries);

// Why a store of this format cannot hold the record: a stored line over its limit.
std::optional<QString> Refusal(const Transfer::Record &record, StoreFormat format);

// Adds each record as an entry, every field kept.
Status AddTo(PassCol &entries, const QList<Transfer::Record> &records);

} // namespace EntryRecords
