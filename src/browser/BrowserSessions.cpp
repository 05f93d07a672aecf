#include "browser/BrowserSessions.h"

#include <algorithm>

BrowserSessions::Session *BrowserSessions::Begin(const QString &clientID,
                                                 const QByteArray &clientPublic)
{
    auto session = std::make_shared<Session>();
    session->clientPublic = clientPublic;
    session->own = BrowserCrypto::NewKeyPair();
    if (session->own.publicKey.isEmpty())
        return nullptr;
    if (m_sessions.contains(clientID))
        m_order.erase(std::find(m_order.begin(), m_order.end(), clientID));
    while (qsizetype(m_order.size()) >= MaxSessions) {
        m_sessions.remove(m_order.front());
        m_order.pop_front();
    }
    m_order.push_back(clientID);
    m_sessions.insert(clientID, session);
    return session.get();
}

BrowserSessions::Session *BrowserSessions::Find(const QString &clientID)
{
    const auto it = m_sessions.constFind(clientID);
    return it == m_sessions.constEnd() ? nullptr : it->get();
}

bool BrowserSessions::Fresh(const Session &session, const QByteArray &nonce)
{
    return !session.used.contains(nonce) && !session.used.contains(BrowserCrypto::Increment(nonce));
}

void BrowserSessions::Use(Session &session, const QByteArray &nonce)
{
    for (const QByteArray &n : {nonce, BrowserCrypto::Increment(nonce)}) {
        session.used.insert(n);
        session.recent.push_back(n);
    }
    while (session.recent.size() > MaxNonces) {
        session.used.remove(session.recent.front());
        session.recent.pop_front();
    }
}
