// The KeePass XML reader: any bytes are read or refused with a line number,
// never crash, however deep the elements nest, and never expand entities;
// whatever is read is written as KeePass XML again (the writer refuses no
// character the reader let in) and reads back as as many entries.
#include "transfer/KeePassXmlReader.h"
#include "transfer/KeePassXmlWriter.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzInput input(data, size);
    const auto read = KeePassXmlReader::Read(QString::fromUtf8(input.bytes));
    if (!read) {
        if (!read.error().reason.startsWith(QStringLiteral("line ")))
            __builtin_trap();
        return 0;
    }
    const auto written = KeePassXmlWriter::Write(read.value().records);
    if (!written)
        __builtin_trap();
    const auto again = KeePassXmlReader::Read(written.value());
    if (!again || again.value().records.size() != read.value().records.size())
        __builtin_trap();
    return 0;
}
