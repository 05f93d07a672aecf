#pragma once

#include "Result.h"
#include "transfer/Record.h"

#include <QByteArray>

// An export's records, whatever it is: KeePass XML, one of the CSV layouts,
// a JSON export or a 1Password 1PUX archive, its text decoded by
// TextDecoding's rule. A refused file is an error that says what is wrong and,
// where it can, on which line.
namespace ImportFile {

// layout names the layout of a CSV file without a header (HeaderlessCsv),
// which cannot name itself; empty for every other file.
Result<Transfer::ReadResult> Read(const QByteArray &bytes, const QString &layout = QString());

} // namespace ImportFile
