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

// Lines of the data file named fileName that did not load, and why.
QStringList LineFindings(const QList<SkippedLine> &skipped, const QString &fileName);

// A compatible store's master password in which some characters, or none,
// count for the cipher.
QStringList KeyFindings(const QString &compatiblePassword);

// Values older readers see only as spaces; empty, reused and weak passwords.
QStringList EntryFindings(const PassCol &entries);

} // namespace HealthCheck
