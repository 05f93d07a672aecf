#include "browser/BrowserCrypto.h"

#include <sodium.h>

static_assert(BrowserCrypto::KeySize == crypto_box_PUBLICKEYBYTES);
static_assert(BrowserCrypto::KeySize == crypto_box_SECRETKEYBYTES);
static_assert(BrowserCrypto::NonceSize == crypto_box_NONCEBYTES);

namespace BrowserCrypto {

namespace {

    const unsigned char *bytes(const QByteArray &b)
    {
        return reinterpret_cast<const unsigned char *>(b.constData());
    }

    bool usable(const QByteArray &nonce, const QByteArray &peerPublic, const SecretBytes &ownSecret)
    {
        return nonce.size() == NonceSize && peerPublic.size() == KeySize
                && ownSecret.Size() == size_t(KeySize);
    }

} // namespace

KeyPair NewKeyPair()
{
    KeyPair pair{QByteArray(KeySize, '\0'), SecretBytes(KeySize)};
    if (pair.secretKey.IsNull())
        return {};
    crypto_box_keypair(reinterpret_cast<unsigned char *>(pair.publicKey.data()),
                       pair.secretKey.Data());
    return pair;
}

QByteArray Increment(const QByteArray &nonce)
{
    QByteArray next = nonce;
    sodium_increment(reinterpret_cast<unsigned char *>(next.data()), size_t(next.size()));
    return next;
}

std::optional<QByteArray> FromBase64(QByteArrayView text)
{
    auto decoded = QByteArray::fromBase64Encoding(text.toByteArray(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    // Qt accepts a missing padding; the protocol always pads.
    if (!decoded || text.size() % 4 != 0)
        return std::nullopt;
    return std::move(decoded.decoded);
}

QByteArray Seal(QByteArrayView message, const QByteArray &nonce, const QByteArray &peerPublic,
                const SecretBytes &ownSecret)
{
    if (!usable(nonce, peerPublic, ownSecret))
        return {};
    QByteArray box(message.size() + qsizetype(crypto_box_MACBYTES), '\0');
    if (crypto_box_easy(reinterpret_cast<unsigned char *>(box.data()),
                        reinterpret_cast<const unsigned char *>(message.data()),
                        (unsigned long long)message.size(), bytes(nonce), bytes(peerPublic),
                        ownSecret.Data())
        != 0)
        return {};
    return box.toBase64();
}

std::optional<QByteArray> Open(QByteArrayView boxBase64, const QByteArray &nonce,
                               const QByteArray &peerPublic, const SecretBytes &ownSecret)
{
    const auto box = FromBase64(boxBase64);
    if (!box || box->size() < qsizetype(crypto_box_MACBYTES)
        || !usable(nonce, peerPublic, ownSecret))
        return std::nullopt;
    QByteArray message(box->size() - qsizetype(crypto_box_MACBYTES), '\0');
    if (crypto_box_open_easy(reinterpret_cast<unsigned char *>(message.data()), bytes(*box),
                             (unsigned long long)box->size(), bytes(nonce), bytes(peerPublic),
                             ownSecret.Data())
        != 0)
        return std::nullopt;
    return message;
}

bool SameBytes(const QByteArray &a, const QByteArray &b)
{
    return a.size() == b.size()
            && sodium_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace BrowserCrypto
