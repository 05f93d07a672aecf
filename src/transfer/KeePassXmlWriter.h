#pragma once

#include "transfer/Record.h"

#include <QString>

// KeePass 2 XML that KeePassXC imports (keepassxc-cli import): one root group
// holding every record as an entry, its one-time password in the string field
// "otp" as KeePassXC keeps it.
namespace KeePassXmlWriter {

QString Write(const QList<Transfer::Record> &records);

} // namespace KeePassXmlWriter
