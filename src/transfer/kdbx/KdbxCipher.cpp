#include "transfer/kdbx/KdbxCipher.h"

#include "crypto/Sodium.h"

#include <botan/cipher_mode.h>
#include <sodium.h>

#include <algorithm>

namespace Kdbx {

namespace {

constexpr size_t StreamBlock = 64;
// KDBX 3.1's fixed nonce for its Salsa20 inner stream.
const unsigned char SalsaNonce[8] = {0xE8, 0x30, 0x09, 0x4B, 0x97, 0x20, 0x5D, 0x2A};

Error noMemoryToDecrypt()
{
    return Error{ErrorKind::Failed,
                 QStringLiteral("There is not enough memory to decrypt the database.")};
}

} // namespace

Result<SecretBytes> Decrypt(Cipher cipher, const SecretBytes &key, const QByteArray &iv,
                            QByteArrayView cipherText)
{
    if (const Status ready = Sodium::Ready(); !ready)
        return ready.error();
    SecretBytes plain;
    if (!plain.Append(cipherText.data(), size_t(cipherText.size())))
        return noMemoryToDecrypt();
    const auto *ivBytes = reinterpret_cast<const unsigned char *>(iv.constData());
    if (cipher == Cipher::ChaCha20) {
        crypto_stream_chacha20_ietf_xor_ic(plain.Data(), plain.Data(), plain.Size(), ivBytes, 0,
                                           key.Data());
        return plain;
    }
    if (plain.Size() == 0 || plain.Size() % 16 != 0)
        return Error{ErrorKind::NotADataFile,
                     QStringLiteral("its encrypted content is %1 bytes long, not whole 16-byte "
                                    "blocks.")
                             .arg(plain.Size())};
    try {
        const auto mode = Botan::Cipher_Mode::create_or_throw(
                cipher == Cipher::Aes256 ? "AES-256/CBC/NoPadding" : "Twofish/CBC/NoPadding",
                Botan::DECRYPTION);
        mode->set_key(key.Data(), key.Size());
        mode->start(ivBytes, size_t(iv.size()));
        mode->process(plain.Data(), plain.Size());
    } catch (const std::bad_alloc &) {
        return noMemoryToDecrypt();
    } catch (const std::exception &e) {
        return Error{ErrorKind::Failed, QStringLiteral("The database could not be decrypted: %1.")
                                                .arg(QString::fromUtf8(e.what()))};
    }
    // PKCS #7: the last byte says how many bytes of padding there are, each
    // of that value.
    const unsigned pad = plain.Data()[plain.Size() - 1];
    const bool padded = pad >= 1 && pad <= 16
            && std::all_of(plain.Data() + plain.Size() - pad, plain.Data() + plain.Size(),
                           [pad](unsigned char b) { return b == pad; });
    if (!padded)
        return Error{ErrorKind::WrongPassword,
                     QStringLiteral("its encrypted content does not end as it must.")};
    plain.Truncate(plain.Size() - pad);
    return plain;
}

Result<InnerStreamCipher> InnerStreamCipher::Create(InnerStream stream, QByteArrayView key)
{
    if (const Status ready = Sodium::Ready(); !ready)
        return ready.error();
    InnerStreamCipher out;
    out.m_stream = stream;
    out.m_key = SecretBytes(32);
    out.m_block = SecretBytes(StreamBlock);
    const auto *keyBytes = reinterpret_cast<const unsigned char *>(key.data());
    if (stream == InnerStream::Salsa20) {
        out.m_nonce = SecretBytes(sizeof SalsaNonce);
        if (out.m_key.IsNull() || out.m_nonce.IsNull() || out.m_block.IsNull())
            return noMemoryToDecrypt();
        crypto_hash_sha256(out.m_key.Data(), keyBytes, size_t(key.size()));
        std::copy_n(SalsaNonce, sizeof SalsaNonce, out.m_nonce.Data());
    } else {
        // SHA-512 of the key: its first 32 bytes are ChaCha20's key, the next
        // 12 its nonce.
        SecretBytes hash(crypto_hash_sha512_BYTES);
        out.m_nonce = SecretBytes(crypto_stream_chacha20_ietf_NONCEBYTES);
        if (hash.IsNull() || out.m_key.IsNull() || out.m_nonce.IsNull() || out.m_block.IsNull())
            return noMemoryToDecrypt();
        crypto_hash_sha512(hash.Data(), keyBytes, size_t(key.size()));
        std::copy_n(hash.Data(), 32, out.m_key.Data());
        std::copy_n(hash.Data() + 32, out.m_nonce.Size(), out.m_nonce.Data());
    }
    out.m_used = StreamBlock;
    return out;
}

void InnerStreamCipher::refill()
{
    std::fill_n(m_block.Data(), StreamBlock, 0);
    if (m_stream == InnerStream::Salsa20)
        crypto_stream_salsa20_xor_ic(m_block.Data(), m_block.Data(), StreamBlock, m_nonce.Data(),
                                     m_counter, m_key.Data());
    else
        crypto_stream_chacha20_ietf_xor_ic(m_block.Data(), m_block.Data(), StreamBlock,
                                           m_nonce.Data(), uint32_t(m_counter), m_key.Data());
    ++m_counter;
    m_used = 0;
}

void InnerStreamCipher::Apply(unsigned char *data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        if (m_used == StreamBlock)
            refill();
        data[i] ^= m_block.Data()[m_used++];
    }
}

} // namespace Kdbx
