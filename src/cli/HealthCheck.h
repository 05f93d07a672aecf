#pragma once

#include "entries/PassCol.h"
#include "store/LoadedStore.h"

#include <QList>
#include <QString>
#include <QStringList>

// The findings of `check`, one line each, saying what is wrong and what to do.
// No finding ever holds a password.
namespace HealthCheck {

// How soon a finding needs attention; `check` lists the most serious first.
enum class Severity {
    // Every entry is exposed or at risk now: passwords in clear, files others
    // read, a master password that protects nothing, old copies of the store,
    // lines or copies whose entries are not in the store.
    Serious,
    // The store as a whole is weaker than it could be.
    Weakness,
    // One entry's password.
    Entry,
    // What older readers see of an entry.
    OlderReaders,
};

struct Finding {
    Severity severity;
    QString text;
};

// The findings' texts, the most serious first, each severity in the order given.
QStringList InOrder(QList<Finding> findings);

// Data.Raw.txt holding passwords in clear; data files others may read.
QList<Finding> FileFindings(const QString &programDir);

// The copies that sync tools left beside Data.txt's final target when two
// machines changed the store while apart. dirOption is what the merge command
// each names needs to find the same store: "--dir DIR", or nothing.
QList<Finding> ConflictCopyFindings(const QString &programDir, const QString &dirOption);

// Lines of the data file named fileName that did not load, and why.
QList<Finding> LineFindings(const QList<SkippedLine> &skipped, const QString &fileName);

// A compatible store's master password in which some characters, or none,
// count for the cipher.
QList<Finding> KeyFindings(const QString &compatiblePassword);

// Entries of a compatible store whose notes or one-time password older
// readers and earlier versions cannot see.
QList<Finding> HiddenFieldFindings(const PassCol &entries);

// Whether older readers read the store: a plain or compatible one, not a sealed one.
enum class Readers { OlderToo, VaultrineOnly };

// Empty, reused and weak passwords; for a store older readers read, values
// they see only as spaces.
QList<Finding> EntryFindings(const PassCol &entries, Readers readers);

} // namespace HealthCheck
