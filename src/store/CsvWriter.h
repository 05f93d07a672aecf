#pragma once

#include <QString>
#include <QStringList>

// Writes comma-separated values that RFC 4180 readers take back unchanged:
// every field in double quotes, a quote inside doubled, CR LF after each row.
namespace CsvWriter {

QString Row(const QStringList &fields);

} // namespace CsvWriter
