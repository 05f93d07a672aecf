#include "browser/BrowserMessage.h"

#include "browser/BrowserCrypto.h"

#include <QJsonDocument>

namespace BrowserMessage {

namespace {

    QByteArray text(const QJsonObject &object)
    {
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    }

} // namespace

Parsed Parse(const QByteArray &bytes)
{
    if (bytes.size() > MaxSize || bytes.trimmed().isEmpty())
        return {std::nullopt, BrowserErrors::EmptyMessageReceived};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {std::nullopt, BrowserErrors::EmptyMessageReceived};
    const QJsonObject object = document.object();
    Request request;
    request.action = object.value(u"action").toString();
    request.clientID = object.value(u"clientID").toString();
    request.message = object.value(u"message").toString();
    request.publicKey = object.value(u"publicKey").toString();
    request.requestID = object.value(u"requestID").toString();
    const auto nonce = BrowserCrypto::FromBase64(object.value(u"nonce").toString().toLatin1());
    if (nonce && nonce->size() == BrowserCrypto::NonceSize)
        request.nonce = *nonce;
    return {std::move(request), BrowserErrors::UnknownError};
}

QByteArray Error(const QString &action, BrowserErrors::Code code, const QString &requestID,
                 const QString &message)
{
    QJsonObject reply{
            {QStringLiteral("action"), action},
            {QStringLiteral("errorCode"), QString::number(int(code))},
            {QStringLiteral("error"), message.isEmpty() ? BrowserErrors::Text(code) : message}};
    if (!requestID.isEmpty())
        reply.insert(u"requestID", requestID);
    return text(reply);
}

QByteArray KeyExchange(const QByteArray &replyNonce, const QByteArray &publicKey)
{
    return text({{QStringLiteral("action"), QStringLiteral("change-public-keys")},
                 {QStringLiteral("nonce"), QString::fromLatin1(replyNonce.toBase64())},
                 {QStringLiteral("publicKey"), QString::fromLatin1(publicKey.toBase64())},
                 {QStringLiteral("success"), QStringLiteral("true")},
                 {QStringLiteral("version"), QLatin1String(Version)}});
}

QByteArray Encrypted(const QString &action, QJsonObject body, const QByteArray &replyNonce,
                     const QByteArray &clientPublic, const SecretBytes &ownSecret)
{
    const QString nonce = QString::fromLatin1(replyNonce.toBase64());
    body.insert(u"nonce", nonce);
    body.insert(u"success", QStringLiteral("true"));
    body.insert(u"version", QLatin1String(Version));
    QByteArray plain = text(body);
    const QByteArray sealed = BrowserCrypto::Seal(plain, replyNonce, clientPublic, ownSecret);
    Wipe(plain);
    if (sealed.isEmpty())
        return Error(action, BrowserErrors::MessageEncryptionFailed);
    return text({{QStringLiteral("action"), action},
                 {QStringLiteral("message"), QString::fromLatin1(sealed)},
                 {QStringLiteral("nonce"), nonce}});
}

QByteArray Signal(const QString &action)
{
    return text({{QStringLiteral("action"), action}});
}

} // namespace BrowserMessage
