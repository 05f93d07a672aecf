// DecryptText on any text and key; for texts of table characters, enciphering
// the deciphered text gives the text back.
#include "crypto/PassEncrypt.h"

#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QString key = input.takeKey();
    const QString text = QString::fromLatin1(input.bytes);
    const PassEncrypt &cipher = PassEncrypt::Standard();
    const auto plain = cipher.DecryptText(text, key);
    if (!plain.ok() || plain.value().size() != text.size())
        __builtin_trap();
    if (cipher.Carries(text) && cipher.EncryptText(plain.value(), key).value() != text)
        __builtin_trap();
    return 0;
}
