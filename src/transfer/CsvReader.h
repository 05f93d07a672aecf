#pragma once

#include "Result.h"

#include <QList>
#include <QString>
#include <QStringList>

// Comma-separated values as RFC 4180 writes them: fields in double quotes may
// hold commas, doubled quotes and line breaks. Rows end with CR LF, LF or a lone
// CR; empty lines are skipped. A dialect changes the separator, and may let a
// backslash escape a quote or a backslash inside a quoted field, as KeePass 2's
// CSV export writes them.
namespace CsvReader {

struct Dialect {
    QChar separator = u',';
    bool backslashEscapes = false;
};

struct Row {
    // The file's line on which the row begins, counted from 1.
    qsizetype lineNumber = 0;
    QStringList fields;
};

// Every row, or an error naming the line of the first problem.
Result<QList<Row>> Parse(const QString &text, const Dialect &dialect = {});

} // namespace CsvReader
