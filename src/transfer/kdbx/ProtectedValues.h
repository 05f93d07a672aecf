#pragma once

#include "Result.h"
#include "crypto/SecretBytes.h"
#include "transfer/kdbx/KdbxCipher.h"

#include <QString>

// A database's XML with every protected value (Protected="True": base64 of
// the value XORed with the inner stream) decrypted in document order and
// written as plain text, so that it reads as a KeePass XML export does. The
// caller wipes the text it is given; every value decrypted on the way, and
// the decoded document, are wiped here.
namespace Kdbx {

Result<QString> RevealProtectedValues(const SecretBytes &xml, InnerStreamCipher &stream);

} // namespace Kdbx
