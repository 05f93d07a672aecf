// The encrypted data file reader, bytes and a key in. Loading the bytes gives
// exactly what loading their lines gives: the same error, or the same entries
// and the same lines left out.
#include "store/DataFileText.h"
#include "store/DataReader.h"

#include "FuzzInput.h"

namespace {

bool sameSkipped(const QList<SkippedLine> &a, const QList<SkippedLine> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].lineNumber != b[i].lineNumber || a[i].reason != b[i].reason
            || a[i].site != b[i].site)
            return false;
    return true;
}

bool sameEntries(const PassCol &a, const PassCol &b)
{
    if (a.Count() != b.Count())
        return false;
    for (qsizetype i = 1; i <= a.Count(); ++i) {
        const PassCol::View x = a.At(i), y = b.At(i);
        if (x.Site != y.Site || x.UserName != y.UserName || x.PassWord != y.PassWord
            || x.URL != y.URL || x.Key != y.Key || x.Notes != y.Notes || x.Otp != y.Otp)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QString key = input.takeKey();
    const auto byLines = DataReader::LoadEncryptedLines(DataFileText::LinesOf(input.bytes), key);
    if (byLines.ok() && byLines.value().entries.Count() > 0 && !byLines.value().digestChecked)
        __builtin_trap(); // entries must never load past a failed check
    const auto byBytes = DataReader::LoadEncryptedBytes(input.bytes, key);
    if (byLines.ok() != byBytes.ok())
        __builtin_trap();
    if (!byLines.ok()) {
        if (byLines.error().kind != byBytes.error().kind)
            __builtin_trap();
        return 0;
    }
    const LoadedStore &a = byLines.value(), &b = byBytes.value();
    if (!sameEntries(a.entries, b.entries) || !sameSkipped(a.skipped, b.skipped)
        || a.digestChecked != b.digestChecked || a.firstRun != b.firstRun)
        __builtin_trap();
    return 0;
}
