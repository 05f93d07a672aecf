#pragma once

#include "Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Comma-separated values as RFC 4180 writes them: fields in double quotes may
// hold commas, doubled quotes and line breaks. Rows end with CR LF, LF or a lone
// CR; empty lines are skipped.
namespace CsvReader {

struct Row {
    // The file's line on which the row begins, counted from 1.
    qsizetype lineNumber = 0;
    QStringList fields;
};

// Every row, or an error naming the line of the first problem.
Result<QList<Row>> Parse(const QString &text);

// Decodes the file's bytes as the data files are decoded (UTF-8 with or
// without its byte-order mark, Windows-1252 otherwise), then parses them.
Result<QList<Row>> ParseBytes(const QByteArray &bytes);

} // namespace CsvReader
