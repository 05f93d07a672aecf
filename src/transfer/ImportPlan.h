#pragma once

#include "transfer/Record.h"

#include <QStringList>

#include <functional>
#include <optional>

// What an import does with a file's records, given the entries already in the
// store:
// - a one-time password that codes cannot be computed from goes into the
//   notes, as "One-time password: ...";
// - a record with neither name nor address takes its user name, or "Untitled";
//   one with an address only takes the address's host;
// - a record whose site is taken (letter case does not count) is renamed
//   "SITE (USERNAME)", or "SITE (2)" without a user name, then numbered
//   "... 2", "... 3" until the name is free;
// - a record equal in its other five fields to an entry or an earlier record
//   whose site is one of these names (letter case does not count) is not
//   stored again: it counts as in the store, so that importing a file twice
//   adds nothing;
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

// base, or when taken (as taken says) "BASE (USERNAME)", or "BASE (2)" without a
// user name, numbered "... 2", "... 3" until free: the name a record or a
// browser's new login takes.
QString FreeName(const QString &base, const QString &userName,
                 const std::function<bool(const QString &)> &taken);

Plan Make(const QList<Transfer::Record> &incoming, const QList<Transfer::Record> &existing,
          const Refusal &refusal);

} // namespace ImportPlan
