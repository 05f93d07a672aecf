#include "browser/BrowserService.h"

#include "browser/BrowserCrypto.h"
#include "crypto/Sodium.h"
#include "crypto/Totp.h"
#include "transfer/ImportPlan.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

using BrowserErrors::Code;

namespace {

// The current code of an entry's one-time password; empty for none.
QString currentCode(const QString &otp)
{
    if (otp.isEmpty())
        return {};
    const Result<Totp> totp = Totp::Parse(otp);
    return totp ? totp.value().CodeAt(QDateTime::currentSecsSinceEpoch()) : QString();
}

} // namespace

BrowserService::BrowserService(BrowserBackend &backend)
    : m_backend(backend)
{
}

QByteArray BrowserService::LockedSignal() const
{
    return BrowserMessage::Signal(QStringLiteral("database-locked"));
}

QByteArray BrowserService::UnlockedSignal() const
{
    return BrowserMessage::Signal(QStringLiteral("database-unlocked"));
}

BrowserService::Action BrowserService::actionFor(const QString &name)
{
    static const QHash<QString, Action> actions{
            {QStringLiteral("get-databasehash"), &BrowserService::databaseHash},
            {QStringLiteral("associate"), &BrowserService::associate},
            {QStringLiteral("test-associate"), &BrowserService::testAssociate},
            {QStringLiteral("get-logins"), &BrowserService::logins},
            {QStringLiteral("get-totp"), &BrowserService::totp},
            {QStringLiteral("set-login"), &BrowserService::setLogin},
            {QStringLiteral("generate-password"), &BrowserService::generatePassword},
            {QStringLiteral("lock-database"), &BrowserService::lockDatabase},
            {QStringLiteral("get-database-groups"), &BrowserService::databaseGroups},
    };
    return actions.value(name, nullptr);
}

QByteArray BrowserService::Handle(const QByteArray &text)
{
    const BrowserMessage::Parsed parsed = BrowserMessage::Parse(text);
    if (!parsed.request)
        return BrowserMessage::Error(QString(), parsed.error);
    const BrowserMessage::Request &request = *parsed.request;
    if (request.action == u"change-public-keys")
        return changePublicKeys(request);
    if (!m_backend.IsUnlocked())
        return BrowserMessage::Error(request.action, BrowserErrors::DatabaseNotOpened,
                                     request.requestID);
    const Action action = actionFor(request.action);
    if (!action)
        return BrowserMessage::Error(request.action, BrowserErrors::IncorrectAction,
                                     request.requestID);

    // Only the session's own keys open the message, and a nonce counts once:
    // a replayed request is refused like a forged one.
    BrowserSessions::Session *session = m_sessions.Find(request.clientID);
    if (!session || request.nonce.isEmpty() || !BrowserSessions::Fresh(*session, request.nonce))
        return BrowserMessage::Error(request.action, BrowserErrors::CannotDecryptMessage,
                                     request.requestID);
    std::optional<QByteArray> plain
            = BrowserCrypto::Open(request.message.toLatin1(), request.nonce, session->clientPublic,
                                  session->own.secretKey);
    if (!plain)
        return BrowserMessage::Error(request.action, BrowserErrors::CannotDecryptMessage,
                                     request.requestID);
    BrowserSessions::Use(*session, request.nonce);
    const QJsonDocument document = QJsonDocument::fromJson(*plain);
    Wipe(*plain);
    if (!document.isObject())
        return BrowserMessage::Error(request.action, BrowserErrors::EmptyMessageReceived,
                                     request.requestID);
    // Without a readable Data.browser nothing can be checked or remembered;
    // the window has said why.
    if (!m_backend.File())
        return BrowserMessage::Error(request.action, BrowserErrors::DatabaseNotOpened,
                                     request.requestID);
    Call call{request, *session, document.object(), BrowserCrypto::Increment(request.nonce)};
    return (this->*action)(call);
}

QByteArray BrowserService::changePublicKeys(const BrowserMessage::Request &request)
{
    const auto key = BrowserCrypto::FromBase64(request.publicKey.toLatin1());
    if (!key || key->size() != BrowserCrypto::KeySize || request.nonce.isEmpty()
        || request.clientID.isEmpty())
        return BrowserMessage::Error(request.action, BrowserErrors::ClientPublicKeyNotReceived,
                                     request.requestID);
    if (const Status ready = Sodium::Ready(); !ready)
        return BrowserMessage::Error(request.action, BrowserErrors::UnknownError, request.requestID,
                                     ready.error().reason);
    BrowserSessions::Session *session = m_sessions.Begin(request.clientID, *key);
    if (!session)
        return BrowserMessage::Error(request.action, BrowserErrors::UnknownError,
                                     request.requestID);
    BrowserSessions::Use(*session, request.nonce);
    return BrowserMessage::KeyExchange(BrowserCrypto::Increment(request.nonce),
                                       session->own.publicKey);
}

QByteArray BrowserService::reply(const Call &call, QJsonObject body) const
{
    return BrowserMessage::Encrypted(call.request.action, std::move(body), call.replyNonce,
                                     call.session.clientPublic, call.session.own.secretKey);
}

QByteArray BrowserService::fail(const Call &call, Code code, const QString &text)
{
    return BrowserMessage::Error(call.request.action, code, call.request.requestID, text);
}

const BrowserFile::Association *BrowserService::association(const QString &id, const QString &key)
{
    const BrowserFile::Association *found = m_backend.File()->FindAssociation(id);
    const auto idKey = BrowserCrypto::FromBase64(key.toLatin1());
    if (!found || !idKey || !BrowserCrypto::SameBytes(found->idKey, *idKey))
        return nullptr;
    return found;
}

bool BrowserService::associated(const BrowserSessions::Session &session)
{
    const BrowserFile::Association *found = m_backend.File()->FindAssociation(session.association);
    return !session.association.isEmpty() && found
            && BrowserCrypto::SameBytes(found->idKey, session.associationKey);
}

QByteArray BrowserService::databaseHash(Call &call)
{
    return reply(call, {{QStringLiteral("hash"), m_backend.File()->DatabaseHash()}});
}

QByteArray BrowserService::associate(Call &call)
{
    const auto key = BrowserCrypto::FromBase64(call.body.value(u"key").toString().toLatin1());
    const auto idKey = BrowserCrypto::FromBase64(call.body.value(u"idKey").toString().toLatin1());
    if (!key || !BrowserCrypto::SameBytes(*key, call.session.clientPublic) || !idKey
        || idKey->size() != BrowserCrypto::KeySize)
        return fail(call, BrowserErrors::AssociationFailed);

    const QString suggested = m_backend.File()->FreeName(QLatin1String(SuggestedName));
    QString name = suggested;
    const BrowserBackend::Answer answer = m_backend.AskToConnect(name);
    if (answer == BrowserBackend::Answer::Forced || !m_backend.IsUnlocked())
        return fail(call, BrowserErrors::DatabaseNotOpened);
    if (answer == BrowserBackend::Answer::Deny)
        return fail(call, BrowserErrors::ActionCancelledOrDenied);

    // A chosen name already in use gets a number: an association is never
    // replaced behind the user's back.
    name = name.trimmed();
    name = m_backend.File()->FreeName(name.isEmpty() ? suggested : name);
    // Written first, kept only once written: a refusal leaves no association.
    BrowserFile updated = *m_backend.File();
    updated.AddAssociation({name, *idKey, QDateTime::currentDateTimeUtc()});
    if (const Status saved = updated.Save(); !saved)
        return fail(call, BrowserErrors::AssociationFailed, saved.error().reason);
    *m_backend.File() = std::move(updated);
    call.session.association = name;
    call.session.associationKey = *idKey;
    return reply(call,
                 {{QStringLiteral("hash"), m_backend.File()->DatabaseHash()},
                  {QStringLiteral("id"), name}});
}

QByteArray BrowserService::testAssociate(Call &call)
{
    const BrowserFile::Association *found
            = association(call.body.value(u"id").toString(), call.body.value(u"key").toString());
    if (!found)
        return fail(call, BrowserErrors::AssociationFailed);
    call.session.association = found->name;
    call.session.associationKey = found->idKey;
    return reply(call,
                 {{QStringLiteral("hash"), m_backend.File()->DatabaseHash()},
                  {QStringLiteral("id"), found->name}});
}

bool BrowserService::askToFill(const QString &name, const Origin &origin)
{
    // Sites rather than positions: a question lets the window reload its
    // entries, which may move them.
    QStringList sites;
    for (const qsizetype position : m_backend.Index().Matching(origin))
        sites << PassCol::Text(m_backend.Entries().At(position).Site);
    bool changed = false;
    bool forced = false;
    for (const QString &site : std::as_const(sites)) {
        if (m_backend.File()->AnswerFor(name, site, origin) != BrowserFile::Answer::Unasked)
            continue;
        const BrowserBackend::Answer answer = m_backend.AskToFill(name, site, origin.ToString());
        if (answer == BrowserBackend::Answer::Forced || !m_backend.IsUnlocked()) {
            forced = true;
            break;
        }
        m_backend.File()->Remember(name, site, origin, answer == BrowserBackend::Answer::Allow);
        changed = true;
    }
    // An answer that could not be written stays for this session; the
    // question comes again after the next start.
    if (changed)
        m_backend.File()->Save();
    return !forced;
}

QJsonObject BrowserService::entryJson(qsizetype position) const
{
    const PassCol::View view = m_backend.Entries().At(position);
    QJsonObject entry{{QStringLiteral("group"), QLatin1String(GroupName)},
                      {QStringLiteral("login"), PassCol::Text(view.UserName)},
                      {QStringLiteral("name"), PassCol::Text(view.Site)},
                      {QStringLiteral("password"), PassCol::Text(view.PassWord)},
                      {QStringLiteral("stringFields"), QJsonArray()},
                      {QStringLiteral("uuid"), m_backend.Index().IdOf(position)}};
    if (const QString code = currentCode(PassCol::Text(view.Otp)); !code.isEmpty())
        entry.insert(u"totp", code);
    return entry;
}

QByteArray BrowserService::logins(Call &call)
{
    const BrowserFile::Association *found = nullptr;
    for (const QJsonValue key : call.body.value(u"keys").toArray()) {
        const QJsonObject pair = key.toObject();
        found = association(pair.value(u"id").toString(), pair.value(u"key").toString());
        if (found)
            break;
    }
    if (!found)
        return fail(call, BrowserErrors::AssociationFailed);
    const QString name = found->name;
    call.session.association = name;
    call.session.associationKey = found->idKey;

    const QString url = call.body.value(u"url").toString();
    if (url.isEmpty())
        return fail(call, BrowserErrors::NoUrlProvided);
    const std::optional<Origin> origin = PageOrigin(url);
    if (!origin)
        return fail(call, BrowserErrors::NoLoginsFound);
    if (!askToFill(name, *origin))
        return fail(call, BrowserErrors::DatabaseNotOpened);

    QJsonArray entries;
    for (const qsizetype position : m_backend.Index().Matching(*origin)) {
        const QString site = PassCol::Text(m_backend.Entries().At(position).Site);
        if (m_backend.File()->AnswerFor(name, site, *origin) == BrowserFile::Answer::Allowed)
            entries.append(entryJson(position));
    }
    if (entries.isEmpty())
        return fail(call, BrowserErrors::NoLoginsFound);
    return reply(call,
                 {{QStringLiteral("count"), entries.size()},
                  {QStringLiteral("entries"), entries},
                  {QStringLiteral("hash"), m_backend.File()->DatabaseHash()},
                  {QStringLiteral("id"), call.body.value(u"id").toString()}});
}

QByteArray BrowserService::totp(Call &call)
{
    if (!associated(call.session))
        return fail(call, BrowserErrors::AssociationFailed);
    const qsizetype position = m_backend.Index().PositionOfId(call.body.value(u"uuid").toString());
    if (position == 0)
        return fail(call, BrowserErrors::NoLoginsFound);
    // Only an entry this association has been allowed to fill: its own
    // address's origin is where it fills.
    const PassCol::View view = m_backend.Entries().At(position);
    const std::optional<Origin> origin = EntryOrigin(PassCol::Text(view.URL));
    if (!origin
        || m_backend.File()->AnswerFor(call.session.association, PassCol::Text(view.Site), *origin)
                != BrowserFile::Answer::Allowed)
        return fail(call, BrowserErrors::NoLoginsFound);
    return reply(call, {{QStringLiteral("totp"), currentCode(PassCol::Text(view.Otp))}});
}

QByteArray BrowserService::setLogin(Call &call)
{
    if (!associated(call.session))
        return fail(call, BrowserErrors::AssociationFailed);
    const QString url = call.body.value(u"url").toString();
    const std::optional<Origin> origin = PageOrigin(url);
    if (!origin)
        return fail(call, BrowserErrors::NoUrlProvided);
    const QString login = call.body.value(u"login").toString();
    const QString password = call.body.value(u"password").toString();

    BrowserBackend::LoginChange change;
    change.associationName = call.session.association;
    change.origin = origin->ToString();
    const QString uuid = call.body.value(u"uuid").toString();
    if (!uuid.isEmpty()) {
        change.position = m_backend.Index().PositionOfId(uuid);
        if (change.position == 0)
            return fail(call, BrowserErrors::NoLoginsFound);
        m_backend.Entries().Read(change.position, change.entry);
    } else {
        const PassCol &entries = m_backend.Entries();
        change.entry.Site = ImportPlan::FreeName(
                origin->host, login, [&](const QString &name) { return entries.Contains(name); });
        // The page's address without what may carry a session: query,
        // fragment, user and password.
        change.entry.URL
                = QUrl(url)
                          .adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                          .toString();
    }
    change.entry.UserName = login;
    change.entry.PassWord = password;

    BrowserBackend::Answer answer = BrowserBackend::Answer::Allow;
    const Status saved = m_backend.SaveLogin(change, answer);
    if (!saved)
        return answer == BrowserBackend::Answer::Forced || !m_backend.IsUnlocked()
                ? fail(call, BrowserErrors::DatabaseNotOpened)
                : fail(call, BrowserErrors::ActionCancelledOrDenied, saved.error().reason);
    return reply(call,
                 {{QStringLiteral("count"), QJsonValue::Null},
                  {QStringLiteral("entries"), QJsonValue::Null},
                  {QStringLiteral("error"), QString()},
                  {QStringLiteral("hash"), m_backend.File()->DatabaseHash()}});
}

// A new random password says nothing about the store: no association needed.
QByteArray BrowserService::generatePassword(Call &call)
{
    return reply(call, {{QStringLiteral("password"), m_backend.GeneratePassword()}});
}

QByteArray BrowserService::lockDatabase(Call &call)
{
    if (!associated(call.session))
        return fail(call, BrowserErrors::AssociationFailed);
    m_backend.Lock();
    // The protocol's answer to a lock that worked.
    return fail(call, BrowserErrors::DatabaseNotOpened);
}

QByteArray BrowserService::databaseGroups(Call &call)
{
    if (!associated(call.session))
        return fail(call, BrowserErrors::AssociationFailed);
    const QJsonObject root{{QStringLiteral("name"), QLatin1String(GroupName)},
                           {QStringLiteral("uuid"), QString(32, u'0')},
                           {QStringLiteral("children"), QJsonArray()}};
    return reply(call,
                 {{QStringLiteral("defaultGroup"), QString()},
                  {QStringLiteral("defaultGroupAlwaysAllow"), false},
                  {QStringLiteral("groups"), QJsonArray{root}}});
}
