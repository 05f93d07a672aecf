#pragma once

#include "Result.h"
#include "transfer/Record.h"

#include <QList>

// Which characters an export can carry. UTF-8 cannot carry a lone surrogate
// (half of a character); XML 1.0 cannot carry that either, nor a control
// character other than tab, line feed and carriage return, nor U+FFFE and
// U+FFFF. Such a character is refused before anything is written, never
// dropped or replaced.
namespace ExportableText {

enum class Carrier { Utf8, Xml };

// The first field that holds a character the carrier cannot, as an error that
// names the entry, the field and the character.
Status Check(const QList<Transfer::Record> &records, Carrier carrier);

} // namespace ExportableText
