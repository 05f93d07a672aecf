#pragma once

#include "Result.h"
#include "transfer/Record.h"

#include <QString>

// The records of a KeePass 2 XML file, as KeePass 2 and KeePassXC export it:
// every entry of every group, with its notes and its one-time password (the
// "otp" field, or the fields of KeePass 2 and its plug-ins that
// KeePassOtpFields reads). Every further string field and the tags go into the
// notes under a label, the path of the entry's group below the root last.
// Field references are resolved where their target is in the file. Listed as
// left out: the entries of the recycle bin (the group Meta's RecycleBinUUID
// names), each entry's history versions and attachments, and each reference
// that stays as text: its target is not in the file, it leads back to itself,
// or the file's references resolve to more than KeePassReferences bounds. A
// value still marked Protected="True" is still encrypted (the XML inside a
// database rather than an export) and refuses the file; a caller that has
// decrypted the inner stream hands the values in clear without that mark.
// Read with QXmlStreamReader, one token at a time: no entity is read but the
// five that XML predefines and character references, and groups nest at most
// MaxGroupDepth levels, so that a hostile file is refused with its line
// instead of exhausting the stack.
namespace KeePassXmlReader {

// The root group is the first level.
constexpr int MaxGroupDepth = 256;

// Whether the text looks like a KeePass XML file rather than CSV.
bool LooksLikeXml(const QString &text);

Result<Transfer::ReadResult> Read(const QString &text);

} // namespace KeePassXmlReader
