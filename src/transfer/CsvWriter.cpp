#include "transfer/CsvWriter.h"

#include "transfer/ExportableText.h"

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

Result<QString> Records(const QList<Transfer::Record> &records)
{
    if (const Status carried = ExportableText::Check(records, ExportableText::Carrier::Utf8);
        !carried)
        return carried.error();
    QString text = Row({QStringLiteral("Group"), QStringLiteral("Title"), QStringLiteral("Username"),
                        QStringLiteral("Password"), QStringLiteral("URL"), QStringLiteral("Notes"),
                        QStringLiteral("TOTP")});
    for (const Transfer::Record &r : records)
        text += Row({QString(), r.site, r.userName, r.password, r.url, r.notes, r.otp});
    return text;
}

} // namespace CsvWriter
