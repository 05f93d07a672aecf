#pragma once

#include "Result.h"
#include "transfer/Record.h"

#include <QString>

// The records of a CSV export whose header belongs to one of CsvLayouts'
// products. The first line "sep=;" makes ";" the separator, as does a header
// that splits by ";" (and not by ",") into a known layout. A row that cannot be
// read (a wrong number of fields) is left out with its line; it does not block
// the others. A column the layout does not read goes into the notes under its
// header, unless the layout knows that it holds nothing of the entry's own (a
// favourite mark, a time) or its value repeats one of the entry's fields.
namespace CsvImport {

Result<Transfer::ReadResult> Read(const QString &text);

} // namespace CsvImport
