#pragma once

#include "Result.h"
#include "transfer/Record.h"

#include <QByteArray>

// An export's records, whatever it is: KeePass XML or one of the CSV layouts,
// its text decoded by TextDecoding's rule. A refused file is an error that
// says what is wrong and, where it can, on which line.
namespace ImportFile {

Result<Transfer::ReadResult> Read(const QByteArray &bytes);

} // namespace ImportFile
