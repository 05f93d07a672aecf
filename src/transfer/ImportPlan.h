#pragma once

#include "transfer/Record.h"

#include <QStringList>

#include <functional>
#include <optional>

// What an import does with a file's records, given the entries already in the
// store:
// - a record equal in all six fields to an earlier record or to an entry is
//   not stored again (it counts as in the store);
// - a record with neither name nor address takes its user name, or "Untitled";
//   one with an address only takes the address's host;
// - a record whose site is taken (letter case does not count) is renamed
//   "SITE (USERNAME)", or "SITE (2)" without a user name, then numbered
//   "... 2", "... 3" until the name is free;
// - a record the store cannot hold is left out with its line and the reason.
namespace ImportPlan {

// Why the store cannot hold the record, or nothing when it can.
using Refusal = std::function<std::optional<QString>(const Transfer::Record &)>;

struct Plan {
    QList<Transfer::Record> toAdd;
    // "old -> new", in file order.
    QStringList renames;
    QList<Transfer::LeftOut> leftOut;
    qsizetype alreadyStored = 0;
};

Plan Make(const QList<Transfer::Record> &incoming, const QList<Transfer::Record> &existing,
          const Refusal &refusal);

} // namespace ImportPlan
