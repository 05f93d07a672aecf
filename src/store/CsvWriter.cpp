/*
 * Builds one CSV row with every field quoted, inner quotes doubled and CR LF at the end: a and say
 * "hi" give "a","say ""hi"""\r\n.
 */
#include "store/CsvWriter.h"

namespace CsvWriter {

QString Row(const QStringList &fields)
{
    QString row;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            row += u',';
        row += u'"';
        row += QString(fields[i]).replace(u'"', QStringLiteral("\"\""));
        row += u'"';
    }
    row += QStringLiteral("\r\n");
    return row;
}

} // namespace CsvWriter
