#pragma once

#include "Result.h"
#include "transfer/Record.h"

#include <QString>

// KeePass 2 XML that KeePassXC imports (keepassxc-cli import): one root group
// holding every record as an entry, its one-time password in the string field
// "otp" as KeePassXC keeps it. A record whose notes end with the line
// "Group: PATH", as an import from a keeper with groups writes it, goes back
// into that group below the root, and the line is not repeated in its notes.
// Every line end comes back as it was written; a record holding a character
// that XML cannot carry is refused (ExportableText).
namespace KeePassXmlWriter {

Result<QString> Write(const QList<Transfer::Record> &records);

} // namespace KeePassXmlWriter
