#pragma once

#include "Result.h"
#include "transfer/Record.h"

#include <QString>
#include <QStringList>

// Writes comma-separated values that RFC 4180 readers take back unchanged:
// every field in double quotes, a quote inside doubled, CR LF after each row.
namespace CsvWriter {

QString Row(const QStringList &fields);

// The export other keepers import: the header
// "Group","Title","Username","Password","URL","Notes","TOTP", then a row a
// record (Group empty, TOTP the stored URI or secret). A record holding a
// character that UTF-8 cannot carry is refused (ExportableText).
Result<QString> Records(const QList<Transfer::Record> &records);

} // namespace CsvWriter
