// MD5String on any text: 32 upper-case digits below the limit, an error at or
// above it, and the same digest as the word-text path for short texts.
#include "crypto/MD5.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzInput input(data, size);
    const QString text = input.asUtf16();
    const auto digest = MD5::MD5String(text);
    if (digest.ok() != (text.size() <= MD5::MaxTextLength))
        __builtin_trap();
    if (!digest.ok())
        return 0;
    if (digest.value().size() != 32 || digest.value() != digest.value().toUpper())
        __builtin_trap();
    if (text.size() < 200 && MD5::MD5StringByWordText(text).value() != digest.value())
        __builtin_trap();
    return 0;
}
