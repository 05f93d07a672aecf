#pragma once

#include "entries/PassCol.h"
#include "store/StoreFormat.h"

#include <QByteArray>

// The stored line of an entry read in place from its collection: the same
// line as StoredLine::FromItem builds from the entry's item, as ASCII
// bytes, made straight from the entry's UTF-8 without decoding it. A writer
// passes every entry of a store through it.
namespace StoredLine {

// Sets line to the stored line of entry and returns true, or returns false and
// leaves line as it was when the stored line would be longer than
// Limit(format). line's storage is reused; storage it outgrows is wiped.
bool Fill(QByteArray &line, const PassCol::View &entry, StoreFormat format);
// The length of the stored line of entry, without building it.
qsizetype Length(const PassCol::View &entry);

} // namespace StoredLine
