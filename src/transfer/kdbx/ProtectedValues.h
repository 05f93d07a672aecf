#pragma once

#include "Result.h"
#include "crypto/SecretBytes.h"
#include "transfer/kdbx/KdbxCipher.h"

// A database's XML with every protected value (Protected="True": base64 of
// the value XORed with the inner stream) decrypted in document order and
// written as plain text, so that it reads as a KeePass XML export does. The
// result is UTF-8 in wiped memory; every value decrypted on the way is wiped.
namespace Kdbx {

Result<SecretBytes> RevealProtectedValues(const SecretBytes &xml, InnerStreamCipher &stream);

} // namespace Kdbx
