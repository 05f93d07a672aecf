#pragma once

#include "browser/BrowserCrypto.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <deque>
#include <memory>

// The browsers connected now, each under the clientID it chose: the keys of
// its session, the nonces it has used, and the association it has shown.
class BrowserSessions {
public:
    struct Session {
        QByteArray clientPublic;
        BrowserCrypto::KeyPair own;
        // Set by a successful associate, test-associate or get-logins.
        QString association;
        QByteArray associationKey;
        std::deque<QByteArray> recent;
        QSet<QByteArray> used;
    };

    // A new session for clientID, replacing the one it had; nothing when no
    // key pair could be made.
    Session *Begin(const QString &clientID, const QByteArray &clientPublic);
    Session *Find(const QString &clientID);

    // Whether a request's nonce is new to the session: neither it nor its
    // reply's nonce (its increment) has been used in either direction.
    static bool Fresh(const Session &session, const QByteArray &nonce);
    // Remembers the nonce and its reply's nonce.
    static void Use(Session &session, const QByteArray &nonce);

    // Bounds on what is remembered, so that no client can grow it without end.
    static constexpr qsizetype MaxSessions = 64;
    static constexpr size_t MaxNonces = 4096;

private:
    QHash<QString, std::shared_ptr<Session>> m_sessions;
    std::deque<QString> m_order;
};
