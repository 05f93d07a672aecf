#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>

// The text of an export as it was written. UTF-8 with or without its
// byte-order mark, UTF-16 with its byte-order mark, or, only when the bytes
// hold no valid multi-byte UTF-8 sequence at all, Windows-1252 (what a
// spreadsheet saves as "CSV"). Bytes that mix UTF-8 with something else are
// refused with the line of the first bad byte, never guessed at. A KeePass
// database, an archive or any other binary file (a control character outside
// a quoted field, whatever the encoding) is refused with a message that says
// what it is and how to export a file Vaultrine reads.
namespace TextDecoding {

Result<QString> Decode(const QByteArray &bytes);

} // namespace TextDecoding
