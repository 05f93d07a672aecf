// The plain data file reader, bytes in.
#include "store/DataFileText.h"
#include "store/DataReader.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzInput input(data, size);
    const QStringList lines = DataFileText::PlainLinesOf(input.bytes);
    const LoadedStore store = DataReader::LoadPlainLines(lines);
    DescribeSkipped(store.skipped, SkippedFrom::PlainFile);
    if (store.entries.Count() + store.skipped.size() > lines.size())
        __builtin_trap();
    return 0;
}
