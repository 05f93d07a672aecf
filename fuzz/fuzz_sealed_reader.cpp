// The sealed store's reader. The bytes are tried as a whole file, opened with
// a fixed key (the seed is the worked example, which that key opens), and as a
// deciphered body: whatever loads from a body must seal and open again to the
// same entries.
#include "store/SealedFile.h"

#include <cstddef>
#include <cstdint>

namespace {

const SealedKey &exampleKey()
{
    static const SealedKey key = [] {
        KdfParams params;
        params.opsLimit = 1;
        params.memLimit = 8192;
        for (int i = 0; i < KdfParams::SaltBytes; ++i)
            params.salt[size_t(i)] = uint8_t(i);
        return SealedKey::Derive(QStringLiteral("key"), params).value();
    }();
    return key;
}

bool sameEntries(const PassCol &a, const PassCol &b)
{
    if (a.Count() != b.Count())
        return false;
    for (qsizetype i = 1; i <= a.Count(); ++i) {
        const auto x = a.Item(i).value();
        const auto y = b.Item(i).value();
        if (x->Site != y->Site || x->UserName != y->UserName || x->PassWord != y->PassWord
            || x->URL != y->URL)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const auto parsed = SealedFile::Parse(bytes); parsed.ok())
        (void)SealedFile::Open(parsed.value(), exampleKey());

    const LoadedStore body = SealedFile::LoadPlaintext(bytes);
    const auto file = SealedFile::Build(body.entries, exampleKey());
    if (!file.ok())
        __builtin_trap(); // every loaded entry can be written
    const auto reread = SealedFile::Parse(file.value());
    if (!reread.ok())
        __builtin_trap();
    const auto opened = SealedFile::Open(reread.value(), exampleKey());
    if (!opened.ok() || !sameEntries(opened.value().entries, body.entries))
        __builtin_trap();
    return 0;
}
