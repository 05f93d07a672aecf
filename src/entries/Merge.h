#pragma once

#include "entries/PassCol.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Merging collections of entries: three ways when the collection both sides
// started from is known, two ways when it is not. Entries are matched by site
// without regard to letter case (the collections are keyed by site, as stores
// load them); the result holds fresh entries, never ones shared with an input.
namespace Merge {

// Whether two entries are the same entry: equal user name, password, address,
// notes and one-time password, and sites equal without regard to letter case,
// as the collection's keys compare them.
bool SameEntry(const PassItem &a, const PassItem &b);
// Whether two entries hold the same values in all six fields, the letter case
// of the site included: an edit that only changes that case is still a change.
bool Identical(const PassItem &a, const PassItem &b);

// The site under which a second version of an entry is kept: number 1 is
// "SITE (other copy)", number n > 1 is "SITE (other copy n)".
QString CopySite(const QString &site, int number);
// The site a copy's name was made from, or nothing when the name is no copy's.
std::optional<QString> CopiedSite(const QString &copySite);

enum class Side { Mine, Theirs };

// An entry kept twice: the one version under its site, the other under copySite.
struct KeptTwice {
    QString site;
    QString copySite;
    friend bool operator==(const KeptTwice &, const KeptTwice &) = default;
};

// An entry that one side deleted; site as the other side holds it.
struct Deletion {
    QString site;
    Side deletedBy = Side::Mine;
    friend bool operator==(const Deletion &, const Deletion &) = default;
};

// Which one-sided deletions of unchanged entries a three-way merge carries out.
// An entry not deleted stays as the other side holds it.
enum class KeepDeleted {
    None,           // every such deletion is carried out
    DeletedByTheirs, // deletions by theirs are undone, mine are carried out
    All,            // no entry is deleted
};

struct ThreeWayResult {
    PassCol entries;
    // Entries deleted on one side and unchanged on the other, whether or not
    // the merge carried the deletion out (see KeepDeleted).
    QList<Deletion> deletions;
    // Entries changed differently on both sides (or added differently):
    // mine's version under the site, theirs under the copy's site.
    QList<KeptTwice> keptTwice;
    // Entries deleted on one side and changed on the other: kept, changed.
    QList<Deletion> keptDespiteDeletion;
};

// base: the entries as last read or written; mine: this side's entries with its
// pending change applied; theirs: the entries found in the file now.
// Merged entries come in theirs' order, each copy right after the entry it was
// kept beside; entries that only mine holds follow in mine's order.
ThreeWayResult ThreeWay(const PassCol &base, const PassCol &mine, const PassCol &theirs,
                        KeepDeleted keep = KeepDeleted::None);

struct TwoWayResult {
    PassCol entries;
    // Sites of the other's entries that the store did not hold.
    QStringList added;
    // The store's version under the site, the other's under the copy's site.
    QList<KeptTwice> keptTwice;
};

// Folds other into store and never deletes: entries held by one only are kept,
// equal entries once, differing entries both. An other's version that store
// already holds under one of its copy names is not copied again, so merging
// the same file twice changes nothing. The store's entries come first in
// their order, each copy right after its entry; the other's additions follow
// in its order.
TwoWayResult TwoWay(const PassCol &store, const PassCol &other);

// Sites of copy's entries that entries does not hold exactly, under their own
// site or one of their copy names, in copy's order: what a merge of copy into
// entries would lose if copy went away.
QStringList NotHeld(const PassCol &entries, const PassCol &copy);

} // namespace Merge
