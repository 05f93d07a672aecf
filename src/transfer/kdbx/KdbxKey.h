#pragma once

#include "Result.h"
#include "crypto/SecretBytes.h"
#include "transfer/kdbx/KdbxHeader.h"

#include <QByteArray>
#include <QString>

// A KeePass 2 database's key: the password and key file combined, then run
// through the database's key derivation. Every intermediate key lives in
// wiped memory.
namespace Kdbx {

// The largest key file read.
constexpr qsizetype MaxKeyFileSize = 1 << 20;

// The 32 bytes a key file stands for, in the formats KeePass 2 reads: an XML
// key file (version 1.0, or 2.0 with its check of the key), 32 raw bytes, 64
// hexadecimal characters, or else the SHA-256 of the whole file.
Result<SecretBytes> KeyFileKey(const QByteArray &contents);
// Reads the key file at path (refused past MaxKeyFileSize) and gives KeyFileKey.
Result<SecretBytes> ReadKeyFile(const QString &path);

// SHA-256 over SHA-256 of the password (when not empty) followed by the key
// file's key (when there is one).
Result<SecretBytes> CompositeKey(const QString &password, const SecretBytes *keyFile);

// The composite key run through AES-KDF or Argon2, 32 bytes.
Result<SecretBytes> TransformKey(const SecretBytes &composite, const KdfParams &kdf);

} // namespace Kdbx
