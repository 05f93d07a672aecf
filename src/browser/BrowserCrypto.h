#pragma once

#include "crypto/SecretBytes.h"

#include <QByteArray>

#include <optional>

// The browser extension's encryption: libsodium's crypto_box (X25519,
// XSalsa20-Poly1305) between a key pair of the browser and one of ours, with
// every value on the wire in base64.
namespace BrowserCrypto {

constexpr qsizetype KeySize = 32;
constexpr qsizetype NonceSize = 24;

struct KeyPair {
    QByteArray publicKey;
    SecretBytes secretKey;
};

// A fresh key pair; the secret half lives in guarded memory. Callers must
// have asked Sodium::Ready() first.
KeyPair NewKeyPair();

// The nonce plus one, read as a little-endian number, as sodium_increment
// counts: the reply's nonce for a request's.
QByteArray Increment(const QByteArray &nonce);

// Strict base64 (the standard alphabet, padded); nothing for anything else.
std::optional<QByteArray> FromBase64(QByteArrayView text);

// The message encrypted for peerPublic, as base64.
QByteArray Seal(QByteArrayView message, const QByteArray &nonce, const QByteArray &peerPublic,
                const SecretBytes &ownSecret);
// The message in a base64 box from peerPublic; nothing when it is not one, was
// made with other keys or was changed on the way.
std::optional<QByteArray> Open(QByteArrayView boxBase64, const QByteArray &nonce,
                               const QByteArray &peerPublic, const SecretBytes &ownSecret);

// Whether two byte strings are equal, in time that does not depend on where
// they differ.
bool SameBytes(const QByteArray &a, const QByteArray &b);

} // namespace BrowserCrypto
