#pragma once

#include "Result.h"

#include <QByteArray>

#include <cstdint>

// The unencrypted start of a KeePass 2 database (KDBX 3.1 or 4): which cipher,
// key derivation and compression the rest uses. Every field is checked here,
// and key-derivation costs past what Vaultrine allows are refused, before a
// password is asked for or any key derived.
namespace Kdbx {

enum class Cipher { Aes256, ChaCha20, Twofish };
enum class KdfKind { AesKdf, Argon2d, Argon2id };
// The inner stream that hides protected values in the XML.
enum class InnerStream { Salsa20 = 2, ChaCha20 = 3 };

// The limits past which a database's key derivation is refused unrun.
constexpr uint64_t MaxArgon2Memory = uint64_t(4) << 30;
constexpr uint64_t MaxArgon2Iterations = 10000;
constexpr uint32_t MaxArgon2Parallelism = 256;
constexpr uint64_t MaxAesKdfRounds = uint64_t(1) << 30;

struct KdfParams {
    KdfKind kind = KdfKind::AesKdf;
    // AES-KDF's key, or Argon2's salt.
    QByteArray seed;
    uint64_t rounds = 0;
    // Argon2 only: memory in bytes.
    uint64_t memory = 0;
    uint64_t iterations = 0;
    uint32_t parallelism = 0;
};

struct Header {
    // 3 or 4.
    int major = 0;
    Cipher cipher = Cipher::Aes256;
    bool gzip = false;
    QByteArray masterSeed;
    QByteArray iv;
    KdfParams kdf;
    // KDBX 3.1 only; KDBX 4 keeps these in the inner header.
    QByteArray protectedStreamKey;
    QByteArray streamStartBytes;
    InnerStream innerStream = InnerStream::Salsa20;
    // The header's bytes, from the signature through its end field.
    QByteArray bytes;
};

// Whether the bytes begin with a KeePass 2 database's signature.
bool IsDatabase(const QByteArray &file);

// The header, or why it cannot be read: which field, at which byte.
Result<Header> ReadHeader(const QByteArray &file);

} // namespace Kdbx
