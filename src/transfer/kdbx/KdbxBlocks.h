#pragma once

#include "Result.h"
#include "crypto/SecretBytes.h"

#include <QByteArray>
#include <QByteArrayView>

// The block streams a KeePass 2 database's content is cut into, and its gzip
// compression. Each says at which block and byte it found damage.
namespace Kdbx {

// Decompressed content past this is refused, and so is content that grows to
// more than MaxInflateRatio times its compressed size once past
// RatioCheckedFrom (smaller content cannot hurt).
constexpr size_t MaxInflated = size_t(1) << 30;
constexpr size_t MaxInflateRatio = 100;
constexpr size_t RatioCheckedFrom = size_t(1) << 20;

// KDBX 4: the blocks from byte `at` of the file on, each checked with
// HMAC-SHA-256 under a key made from hmacKey and the block's index; gives the
// encrypted content they carry.
Result<QByteArray> ReadHmacBlocks(const QByteArray &file, qsizetype at,
                                  const SecretBytes &hmacKey);

// KDBX 3.1: the blocks of the decrypted content from byte `at` on, each
// checked with its SHA-256; gives the content they carry.
Result<SecretBytes> ReadHashedBlocks(const SecretBytes &content, size_t at);

// gzip, within the limits above.
Result<SecretBytes> Inflate(const SecretBytes &compressed);

} // namespace Kdbx
