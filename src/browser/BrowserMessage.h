#pragma once

#include "browser/BrowserErrors.h"
#include "crypto/SecretBytes.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The protocol's messages as JSON text: a request as the browser sends it, and
// the replies: plain (the key exchange, errors, the lock signals) or with an
// encrypted body.
namespace BrowserMessage {

// The version this side reports: the one whose behaviour it follows. The
// extension turns features on by it (the key pair for identification from
// 2.3.4, one-time passwords from 2.6.1, a generated password as one string
// from 2.7.0).
inline constexpr char Version[] = "2.7.4";
// No request is anywhere near this; a longer one is refused unread.
constexpr qsizetype MaxSize = 1024 * 1024;

struct Request {
    QString action;
    QString clientID;
    // Decoded; empty when missing or not 24 bytes of base64.
    QByteArray nonce;
    // The encrypted body, base64, as sent.
    QString message;
    QString publicKey;
    // The extension's tag for a request answered out of order; errors echo it.
    QString requestID;
};

// The request in text, or the error to answer when it is not one (too long,
// not a JSON object).
struct Parsed {
    std::optional<Request> request;
    BrowserErrors::Code error = BrowserErrors::UnknownError;
};
Parsed Parse(const QByteArray &text);

QByteArray Error(const QString &action, BrowserErrors::Code code, const QString &requestID = {},
                 const QString &text = {});
QByteArray KeyExchange(const QByteArray &replyNonce, const QByteArray &publicKey);
// body with the reply's nonce, success and version added, sealed for the client.
QByteArray Encrypted(const QString &action, QJsonObject body, const QByteArray &replyNonce,
                     const QByteArray &clientPublic, const SecretBytes &ownSecret);
// "database-locked" or "database-unlocked", sent unasked.
QByteArray Signal(const QString &action);

} // namespace BrowserMessage
