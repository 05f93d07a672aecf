#pragma once

#include "Result.h"
#include "crypto/SecretBytes.h"
#include "transfer/kdbx/KdbxHeader.h"

#include <QByteArrayView>

#include <cstdint>

// The ciphers of a KeePass 2 database: the outer one over the whole content,
// and the inner stream that hides each protected value of the XML.
namespace Kdbx {

// Decrypts the content with AES-256 or Twofish in CBC (its padding checked and
// removed) or ChaCha20. A padding that is wrong is an error of kind
// WrongPassword, since without an HMAC that is what a wrong key gives.
Result<SecretBytes> Decrypt(Cipher cipher, const SecretBytes &key, const QByteArray &iv,
                            QByteArrayView cipherText);

// Salsa20 (KDBX 3.1) or ChaCha20 (KDBX 4) key stream, XORed over protected
// values one after another in document order.
class InnerStreamCipher {
public:
    static Result<InnerStreamCipher> Create(InnerStream stream, QByteArrayView key);

    void Apply(unsigned char *data, size_t size);

private:
    InnerStreamCipher() = default;
    void refill();

    InnerStream m_stream = InnerStream::ChaCha20;
    SecretBytes m_key;
    SecretBytes m_nonce;
    SecretBytes m_block;
    uint64_t m_counter = 0;
    size_t m_used = 0;
};

} // namespace Kdbx
