#pragma once

// A browser extension's side of the protocol, written on libsodium alone so
// that it checks the service rather than sharing its code.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <sodium.h>

#include <optional>

class BrowserTestClient {
public:
    BrowserTestClient()
    {
        if (sodium_init() < 0)
            qFatal("libsodium did not start");
        crypto_box_keypair(m_public, m_secret);
        m_clientId = QString::fromLatin1(RandomNonce().toBase64());
    }

    static QByteArray RandomNonce()
    {
        QByteArray nonce(crypto_box_NONCEBYTES, '\0');
        randombytes_buf(nonce.data(), size_t(nonce.size()));
        return nonce;
    }
    static QByteArray Json(const QJsonObject &object)
    {
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
    static QJsonObject Object(const QByteArray &text)
    {
        return QJsonDocument::fromJson(text).object();
    }
    // The reply nonce the extension expects: the request's plus one,
    // little-endian, as its own client counts.
    static QByteArray Incremented(QByteArray nonce)
    {
        unsigned carry = 1;
        for (char &byte : nonce) {
            carry += quint8(byte);
            byte = char(carry & 0xFF);
            carry >>= 8;
        }
        return nonce;
    }

    QString ClientId() const { return m_clientId; }
    // Another session under the same clientID: new keys, as after a restart.
    void SetClientId(const QString &id) { m_clientId = id; }
    QByteArray PublicKey() const { return bytes(m_public); }
    QByteArray ServerKey() const { return m_server; }

    QByteArray KeyExchangeRequest(const QByteArray &nonce) const
    {
        return Json({{QStringLiteral("action"), QStringLiteral("change-public-keys")},
                     {QStringLiteral("publicKey"), QString::fromLatin1(PublicKey().toBase64())},
                     {QStringLiteral("nonce"), QString::fromLatin1(nonce.toBase64())},
                     {QStringLiteral("clientID"), id()}});
    }
    // Reads the server's key from a key exchange reply.
    bool TakeKeyExchange(const QByteArray &reply)
    {
        m_server = QByteArray::fromBase64(Object(reply).value(u"publicKey").toString().toLatin1());
        return m_server.size() == crypto_box_PUBLICKEYBYTES;
    }

    QByteArray Seal(const QJsonObject &body, const QByteArray &nonce) const
    {
        return SealBytes(Json(body), nonce);
    }
    QByteArray SealBytes(const QByteArray &plain, const QByteArray &nonce) const
    {
        QByteArray box(plain.size() + qsizetype(crypto_box_MACBYTES), '\0');
        if (crypto_box_easy(reinterpret_cast<unsigned char *>(box.data()),
                            reinterpret_cast<const unsigned char *>(plain.constData()),
                            (unsigned long long)plain.size(), u(nonce), u(m_server), m_secret)
            != 0)
            return {};
        return box.toBase64();
    }
    QByteArray Request(const QString &action, const QJsonObject &body,
                       const QByteArray &nonce) const
    {
        return Json({{QStringLiteral("action"), action},
                     {QStringLiteral("message"), QString::fromLatin1(Seal(body, nonce))},
                     {QStringLiteral("nonce"), QString::fromLatin1(nonce.toBase64())},
                     {QStringLiteral("clientID"), id()}});
    }
    // The decrypted body of an encrypted reply; nothing when the reply is not
    // one, or does not open with this session's keys.
    std::optional<QJsonObject> Open(const QByteArray &reply) const
    {
        const QJsonObject outer = Object(reply);
        const QByteArray box
                = QByteArray::fromBase64(outer.value(u"message").toString().toLatin1());
        const QByteArray nonce
                = QByteArray::fromBase64(outer.value(u"nonce").toString().toLatin1());
        if (box.size() < qsizetype(crypto_box_MACBYTES) || nonce.size() != crypto_box_NONCEBYTES)
            return std::nullopt;
        QByteArray plain(box.size() - qsizetype(crypto_box_MACBYTES), '\0');
        if (crypto_box_open_easy(reinterpret_cast<unsigned char *>(plain.data()), u(box),
                                 (unsigned long long)box.size(), u(nonce), u(m_server), m_secret)
            != 0)
            return std::nullopt;
        return Object(plain);
    }

private:
    static QByteArray bytes(const unsigned char *data, qsizetype size = crypto_box_PUBLICKEYBYTES)
    {
        return QByteArray(reinterpret_cast<const char *>(data), size);
    }
    static const unsigned char *u(const QByteArray &b)
    {
        return reinterpret_cast<const unsigned char *>(b.constData());
    }
    QString id() const { return m_clientId; }

    unsigned char m_public[crypto_box_PUBLICKEYBYTES];
    unsigned char m_secret[crypto_box_SECRETKEYBYTES];
    QString m_clientId;
    QByteArray m_server;
};
