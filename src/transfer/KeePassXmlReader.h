#pragma once

#include "Result.h"
#include "transfer/Record.h"

#include <QString>

// The records of a KeePass 2 XML file, as KeePassXC's XML export writes it:
// every entry of every group, with its notes and its one-time password
// (KeePassXC keeps it in the string field "otp"). The path of the entry's group
// below the root, and every further string field, go into the notes under a
// label. An entry's history is not imported. Read with QXmlStreamReader, one
// token at a time: no entity is read but the five that XML predefines and
// character references, and groups nest at most MaxGroupDepth levels, so that
// a hostile file is refused with its line instead of exhausting the stack.
namespace KeePassXmlReader {

// The root group is the first level.
constexpr int MaxGroupDepth = 256;

// Whether the text looks like a KeePass XML file rather than CSV.
bool LooksLikeXml(const QString &text);

Result<Transfer::ReadResult> Read(const QString &text);

} // namespace KeePassXmlReader
