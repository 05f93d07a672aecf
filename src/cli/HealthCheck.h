#pragma once

#include "entries/PassCol.h"
#include "store/LoadedStore.h"

#include <QList>
#include <QString>
#include <QStringList>

// The findings of `check`, one line each, saying what is wrong and what to do.
// No finding ever holds a password.
namespace HealthCheck {

// Data.Raw.txt holding passwords in clear; data files others may read.
QStringList FileFindings(const QString &programDir);

// The copies that sync tools left beside Data.txt's final target when two
// machines changed the store while apart. dirOption is what the merge command
// each names needs to find the same store: "--dir DIR", or nothing.
QStringList ConflictCopyFindings(const QString &programDir, const QString &dirOption);

// Lines of the data file named fileName that did not load, and why.
QStringList LineFindings(const QList<SkippedLine> &skipped, const QString &fileName);

// A compatible store's master password in which some characters, or none,
// count for the cipher.
QStringList KeyFindings(const QString &compatiblePassword);

// Entries of a compatible store whose notes or one-time password older
// readers and earlier versions cannot see.
QStringList HiddenFieldFindings(const PassCol &entries);

// Values older readers see only as spaces; empty, reused and weak passwords.
QStringList EntryFindings(const PassCol &entries);

} // namespace HealthCheck
