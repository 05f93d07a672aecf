// The encrypted data file reader, bytes and a key in.
#include "store/DataFileText.h"
#include "store/DataReader.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QString key = input.takeKey();
    const QStringList lines = DataFileText::SplitLines(DataFileText::Decode(input.bytes));
    const auto loaded = DataReader::LoadEncryptedLines(lines, key);
    if (loaded.ok() && loaded.value().entries.Count() > 0 && !loaded.value().digestChecked)
        __builtin_trap(); // entries must never load past a failed check
    return 0;
}
