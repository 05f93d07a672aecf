#pragma once

#include "browser/BrowserBackend.h"
#include "browser/BrowserErrors.h"
#include "browser/BrowserMessage.h"
#include "browser/BrowserSessions.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Answers the browser extension's requests for one window: the key exchange,
// decryption and replay checks, then each action against the backend. Every
// request gets exactly one reply; a refused one changes nothing.
class BrowserService {
public:
    explicit BrowserService(BrowserBackend &backend);
    // One request's JSON in (as framed by the host), the reply's JSON out.
    QByteArray Handle(const QByteArray &request);
    // Sent unasked to every connected client when the window locks or unlocks.
    QByteArray LockedSignal() const;
    QByteArray UnlockedSignal() const;

    // The name offered when a browser asks to connect, numbered when taken.
    static constexpr char SuggestedName[] = "Browser";
    // The one group the extension is shown: entries have no groups.
    static constexpr char GroupName[] = "Vaultrine";

private:
    // One decrypted request on its way to an answer.
    struct Call {
        const BrowserMessage::Request &request;
        BrowserSessions::Session &session;
        QJsonObject body;
        QByteArray replyNonce;
    };
    using Action = QByteArray (BrowserService::*)(Call &);
    static Action actionFor(const QString &name);

    QByteArray changePublicKeys(const BrowserMessage::Request &request);
    QByteArray databaseHash(Call &call);
    QByteArray associate(Call &call);
    QByteArray testAssociate(Call &call);
    QByteArray logins(Call &call);
    QByteArray totp(Call &call);
    QByteArray setLogin(Call &call);
    QByteArray generatePassword(Call &call);
    QByteArray lockDatabase(Call &call);
    QByteArray databaseGroups(Call &call);

    QByteArray reply(const Call &call, QJsonObject body) const;
    static QByteArray fail(const Call &call, BrowserErrors::Code code, const QString &text = {});
    // The association named id whose identification key is key (base64).
    const BrowserFile::Association *association(const QString &id, const QString &key);
    // Whether the session has shown an association the store still holds.
    bool associated(const BrowserSessions::Session &session);
    // Asks about each entry matching origin that this association has no
    // answer for yet; false when a question was forced closed.
    bool askToFill(const QString &name, const Origin &origin);
    QJsonObject entryJson(qsizetype position) const;

    BrowserBackend &m_backend;
    BrowserSessions m_sessions;
};
