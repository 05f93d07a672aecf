// The CSV reader: any bytes either parse or are refused with a line number,
// never crash; whatever parses is written back by the CSV writer and reads
// again as the same fields; reading a whole export never fails other than
// with a message.
#include "transfer/CsvReader.h"
#include "transfer/CsvWriter.h"
#include "transfer/ImportFile.h"

#include "FuzzInput.h"

namespace {

void roundTrip(const QString &text)
{
    const auto rows = CsvReader::Parse(text);
    if (!rows) {
        if (!rows.error().reason.startsWith(QStringLiteral("line ")))
            __builtin_trap();
        return;
    }
    QString written;
    for (const CsvReader::Row &row : rows.value())
        written += CsvWriter::Row(row.fields);
    const auto again = CsvReader::Parse(written);
    if (!again || again.value().size() != rows.value().size())
        __builtin_trap();
    for (qsizetype i = 0; i < rows.value().size(); ++i)
        if (again.value()[i].fields != rows.value()[i].fields)
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzInput input(data, size);
    roundTrip(input.asUtf16());
    roundTrip(QString::fromUtf8(input.bytes));
    const auto imported = ImportFile::Read(input.bytes);
    if (!imported && imported.error().reason.isEmpty())
        __builtin_trap();
    return 0;
}
