#pragma once

#include "Result.h"
#include "transfer/Record.h"

#include <QString>

// The records of a KeePass 2 XML file, as KeePassXC's XML export writes it:
// every entry of every group, with its notes and its one-time password
// (KeePassXC keeps it in the string field "otp"). The path of the entry's group
// below the root, and every further string field, go into the notes under a
// label. An entry's history is not imported. Read with QXmlStreamReader: no
// external entity is loaded, and its limit on entity expansion holds.
namespace KeePassXmlReader {

// Whether the text looks like a KeePass XML file rather than CSV.
bool LooksLikeXml(const QString &text);

Result<Transfer::ReadResult> Read(const QString &text);

} // namespace KeePassXmlReader
