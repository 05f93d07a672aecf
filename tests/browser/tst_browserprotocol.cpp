#include "BrowserTestClient.h"
#include "FakeBrowserBackend.h"
#include "browser/BrowserCrypto.h"
#include "browser/BrowserService.h"
#include "crypto/Totp.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTest>

using Answer = BrowserBackend::Answer;
Q_DECLARE_METATYPE(BrowserBackend::Answer)

namespace {

QString b64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// A store with logins on one origin and on its neighbours, and a service over it.
struct Fixture {
    FakeBrowserBackend backend;
    BrowserService service{backend};
    BrowserTestClient client;
    const QByteArray idKey
            = (BrowserTestClient::RandomNonce() + BrowserTestClient::RandomNonce()).left(32);
    QString id;

    Fixture()
    {
        backend.AddEntry(QStringLiteral("Example"), QStringLiteral("alice"),
                         QStringLiteral("s3cret|pw"), QStringLiteral("https://example.com/login"));
        backend.AddEntry(QStringLiteral("Example admin"), QStringLiteral("root"),
                         QStringLiteral("t0p"), QStringLiteral("example.com"),
                         QStringLiteral("JBSWY3DPEHPK3PXP"));
        backend.AddEntry(QStringLiteral("Other port"), QStringLiteral("carol"), QStringLiteral("x"),
                         QStringLiteral("https://example.com:8443/"));
        backend.AddEntry(QStringLiteral("Plain"), QStringLiteral("dave"), QStringLiteral("y"),
                         QStringLiteral("http://example.com/"));
        backend.AddEntry(QStringLiteral("Sub"), QStringLiteral("erin"), QStringLiteral("z"),
                         QStringLiteral("https://www.example.com/"));
    }

    bool Connect(BrowserTestClient &c)
    {
        return c.TakeKeyExchange(
                service.Handle(c.KeyExchangeRequest(BrowserTestClient::RandomNonce())));
    }
    QByteArray Send(BrowserTestClient &c, const QString &action, QJsonObject body,
                    const QByteArray &nonce = BrowserTestClient::RandomNonce())
    {
        body.insert(u"action", action);
        return service.Handle(c.Request(action, body, nonce));
    }
    QByteArray Send(const QString &action, const QJsonObject &body)
    {
        return Send(client, action, body);
    }
    // The client connected and associated under the suggested name.
    bool Associate()
    {
        if (!Connect(client))
            return false;
        const auto body = client.Open(Send(QStringLiteral("associate"),
                                           {{QStringLiteral("key"), b64(client.PublicKey())},
                                            {QStringLiteral("idKey"), b64(idKey)}}));
        id = body ? body->value(u"id").toString() : QString();
        return !id.isEmpty();
    }
    QJsonArray Keys() const
    {
        return {QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("key"), b64(idKey)}}};
    }
    QByteArray Logins(BrowserTestClient &c, const QString &url)
    {
        return Send(c, QStringLiteral("get-logins"),
                    {{QStringLiteral("url"), url},
                     {QStringLiteral("keys"), Keys()},
                     {QStringLiteral("id"), id}});
    }
};

// The protocol's error reply: plain, without a nonce, the code as a string.
QByteArray errorText(const QString &action, int code, const QString &text)
{
    return BrowserTestClient::Json({{QStringLiteral("action"), action},
                                    {QStringLiteral("error"), text},
                                    {QStringLiteral("errorCode"), QString::number(code)}});
}

int errorCode(const QByteArray &reply)
{
    const QJsonObject object = BrowserTestClient::Object(reply);
    if (object.contains(u"message") || object.contains(u"nonce"))
        return 0;
    return object.value(u"errorCode").toString().toInt();
}

} // namespace

class tst_BrowserProtocol : public QObject {
    Q_OBJECT

private slots:
    void nonceIncrement_data();
    void nonceIncrement();
    void keyExchangeThenEncryptedReply();
    void refusedRequests_data();
    void refusedRequests();
    void unknownActionAnswer();
    void reusedNonce();
    void associate_data();
    void associate();
    void wrongIdKey();
    void getLogins();
    void answersBelongToTheAssociation_data();
    void answersBelongToTheAssociation();
    void forcedAnswerNotRemembered();
    void lockedAnswers_data();
    void lockedAnswers();
    void totp();
    void setLogin_data();
    void setLogin();
    void setLoginRefused_data();
    void setLoginRefused();
    void generatePassword();
    void lockDatabase();
    void databaseGroups();
    void lockSignals();
};

void tst_BrowserProtocol::nonceIncrement_data()
{
    QTest::addColumn<QByteArray>("nonce");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray zeros(24, '\0');
    auto with = [&](const QByteArray &prefix) { return prefix + zeros.left(24 - prefix.size()); };
    QTest::newRow("zero") << zeros << with("\x01");
    QTest::newRow("low byte") << with("\x05\x07") << with("\x06\x07");
    QTest::newRow("carry into the second byte") << with("\xff") << with(QByteArray("\x00\x01", 2));
    QTest::newRow("carry across three bytes")
            << with("\xff\xff\xff\x07") << with(QByteArray("\x00\x00\x00\x08", 4));
    QTest::newRow("carry stops at the first byte below 255")
            << with("\xff\xfe\xff") << with(QByteArray("\x00\xff\xff", 3));
    QTest::newRow("all ones wraps to zero") << QByteArray(24, '\xff') << zeros;
}

void tst_BrowserProtocol::nonceIncrement()
{
    QFETCH(QByteArray, nonce);
    QFETCH(QByteArray, expected);
    QCOMPARE(BrowserCrypto::Increment(nonce).toHex(), expected.toHex());
    QCOMPARE(BrowserTestClient::Incremented(nonce).toHex(), expected.toHex());

    // The key exchange answers with the incremented nonce too.
    Fixture f;
    const QJsonObject reply
            = BrowserTestClient::Object(f.service.Handle(f.client.KeyExchangeRequest(nonce)));
    QCOMPARE(reply.value(u"nonce").toString(), b64(expected));
}

void tst_BrowserProtocol::keyExchangeThenEncryptedReply()
{
    Fixture f;
    const QByteArray nonce = BrowserTestClient::RandomNonce();
    const QByteArray exchange = f.service.Handle(f.client.KeyExchangeRequest(nonce));
    const QJsonObject reply = BrowserTestClient::Object(exchange);
    QCOMPARE(reply.keys(), (QStringList{"action", "nonce", "publicKey", "success", "version"}));
    QCOMPARE(reply.value(u"action").toString(), QStringLiteral("change-public-keys"));
    QCOMPARE(reply.value(u"nonce").toString(), b64(BrowserTestClient::Incremented(nonce)));
    QCOMPARE(reply.value(u"success").toString(), QStringLiteral("true"));
    QCOMPARE(reply.value(u"version").toString(), QStringLiteral("2.7.4"));
    QVERIFY(f.client.TakeKeyExchange(exchange));
    QVERIFY(f.client.ServerKey() != f.client.PublicKey());

    const QByteArray next = BrowserTestClient::RandomNonce();
    const QByteArray hashReply = f.Send(f.client, QStringLiteral("get-databasehash"), {}, next);
    const QJsonObject outer = BrowserTestClient::Object(hashReply);
    QCOMPARE(outer.keys(), (QStringList{"action", "message", "nonce"}));
    QCOMPARE(outer.value(u"action").toString(), QStringLiteral("get-databasehash"));
    QCOMPARE(outer.value(u"nonce").toString(), b64(BrowserTestClient::Incremented(next)));
    const auto body = f.client.Open(hashReply);
    QVERIFY(body);
    QCOMPARE(body->keys(), (QStringList{"hash", "nonce", "success", "version"}));
    QCOMPARE(body->value(u"hash").toString(), f.backend.File()->DatabaseHash());
    QCOMPARE(body->value(u"nonce").toString(), outer.value(u"nonce").toString());
    QCOMPARE(body->value(u"success").toString(), QStringLiteral("true"));
    QCOMPARE(body->value(u"version").toString(), QStringLiteral("2.7.4"));
}

void tst_BrowserProtocol::refusedRequests_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("code");
    QTest::newRow("not JSON") << "not JSON" << "" << 13;
    QTest::newRow("a JSON array") << "array" << "" << 13;
    QTest::newRow("over 1 MiB") << "oversized" << "" << 13;
    QTest::newRow("nested deeper than any reader goes") << "deep" << "" << 13;
    QTest::newRow("key exchange without a key") << "no public key" << "change-public-keys" << 3;
    QTest::newRow("unknown clientID") << "unknown client" << "get-databasehash" << 4;
    QTest::newRow("garbled ciphertext") << "garbled" << "get-databasehash" << 4;
    QTest::newRow("nonce of the wrong length") << "short nonce" << "get-databasehash" << 4;
    QTest::newRow("message for a former session") << "stale" << "get-databasehash" << 4;
    QTest::newRow("body not JSON") << "body not JSON" << "get-databasehash" << 13;
    QTest::newRow("associate with another session's key") << "foreign key" << "associate" << 8;
    QTest::newRow("get-logins without keys") << "no keys" << "get-logins" << 8;
    QTest::newRow("get-logins with a wrong idKey") << "wrong idKey" << "get-logins" << 8;
    QTest::newRow("get-logins without url") << "no url" << "get-logins" << 14;
    QTest::newRow("get-logins for a page without logins") << "no match" << "get-logins" << 15;
    QTest::newRow("get-logins for a non-web address") << "ftp" << "get-logins" << 15;
    QTest::newRow("get-totp for an unknown id") << "totp unknown" << "get-totp" << 15;
    QTest::newRow("set-login for an unknown id") << "set unknown" << "set-login" << 15;
    QTest::newRow("set-login without url") << "set no url" << "set-login" << 14;
    QTest::newRow("get-database-groups before test-associate")
            << "unassociated" << "get-database-groups" << 8;
}

// Each refusal is the protocol's error, and changes nothing: no question, no
// association, no entry, no remembered answer.
void tst_BrowserProtocol::refusedRequests()
{
    QFETCH(QString, kind);
    QFETCH(QString, action);
    QFETCH(int, code);
    Fixture f;
    QVERIFY(f.Associate());
    const QStringList asked = f.backend.connectQuestions;
    const QString hash = f.backend.File()->DatabaseHash();
    const QByteArray nonce = BrowserTestClient::RandomNonce();
    const QJsonObject body{{QStringLiteral("action"), action}};

    QByteArray request;
    if (kind == "not JSON") {
        request = "{\"action\": \"get-logins\", ";
    } else if (kind == "array") {
        request = "[{\"action\": \"get-logins\"}]";
    } else if (kind == "oversized") {
        request = "{\"action\":\"get-logins\",\"pad\":\"" + QByteArray(1024 * 1024, 'x') + "\"}";
    } else if (kind == "deep") {
        request = QByteArray(200000, '[') + QByteArray(200000, ']');
    } else if (kind == "no public key") {
        request = BrowserTestClient::Json({{QStringLiteral("action"), action},
                                           {QStringLiteral("nonce"), b64(nonce)},
                                           {QStringLiteral("clientID"), f.client.ClientId()}});
    } else if (kind == "unknown client") {
        BrowserTestClient stranger;
        stranger.TakeKeyExchange(BrowserTestClient::Json(
                {{QStringLiteral("publicKey"), b64(f.client.ServerKey())}}));
        request = stranger.Request(action, body, nonce);
    } else if (kind == "garbled") {
        QJsonObject outer = BrowserTestClient::Object(f.client.Request(action, body, nonce));
        QByteArray box = QByteArray::fromBase64(outer.value(u"message").toString().toLatin1());
        box[box.size() / 2] = char(box[box.size() / 2] ^ 0x40);
        outer.insert(u"message", b64(box));
        request = BrowserTestClient::Json(outer);
    } else if (kind == "short nonce") {
        QJsonObject outer = BrowserTestClient::Object(f.client.Request(action, body, nonce));
        outer.insert(u"nonce", b64(nonce.left(16)));
        request = BrowserTestClient::Json(outer);
    } else if (kind == "stale") {
        const BrowserTestClient former = f.client;
        QVERIFY(f.Connect(f.client));
        request = former.Request(action, body, nonce);
    } else if (kind == "body not JSON") {
        QJsonObject outer = BrowserTestClient::Object(f.client.Request(action, body, nonce));
        outer.insert(u"message", QString::fromLatin1(f.client.SealBytes("not JSON", nonce)));
        request = BrowserTestClient::Json(outer);
    } else if (kind == "foreign key") {
        BrowserTestClient other;
        request = f.client.Request(action,
                                   {{QStringLiteral("action"), action},
                                    {QStringLiteral("key"), b64(other.PublicKey())},
                                    {QStringLiteral("idKey"), b64(other.PublicKey())}},
                                   nonce);
    } else if (kind == "no keys") {
        request = f.client.Request(action,
                                   {{QStringLiteral("action"), action},
                                    {QStringLiteral("url"), "https://example.com/"}},
                                   nonce);
    } else if (kind == "wrong idKey") {
        QByteArray wrong = f.idKey;
        wrong[31] = char(wrong[31] ^ 1);
        request = f.client.Request(action,
                                   {{QStringLiteral("action"), action},
                                    {QStringLiteral("url"), "https://example.com/"},
                                    {QStringLiteral("keys"),
                                     QJsonArray{QJsonObject{{QStringLiteral("id"), f.id},
                                                            {QStringLiteral("key"), b64(wrong)}}}}},
                                   nonce);
    } else if (kind == "no url") {
        request = f.client.Request(
                action, {{QStringLiteral("action"), action}, {QStringLiteral("keys"), f.Keys()}},
                nonce);
    } else if (kind == "no match" || kind == "ftp") {
        const QString url = kind == "ftp" ? "ftp://example.com/" : "https://example.org/";
        request = f.client.Request(action,
                                   {{QStringLiteral("action"), action},
                                    {QStringLiteral("url"), url},
                                    {QStringLiteral("keys"), f.Keys()}},
                                   nonce);
    } else if (kind == "totp unknown") {
        request = f.client.Request(
                action,
                {{QStringLiteral("action"), action}, {QStringLiteral("uuid"), QString(32, u'a')}},
                nonce);
    } else if (kind == "set unknown" || kind == "set no url") {
        QJsonObject set{{QStringLiteral("action"), action},
                        {QStringLiteral("id"), f.id},
                        {QStringLiteral("login"), "mallory"},
                        {QStringLiteral("password"), "pw"}};
        if (kind == "set unknown") {
            set.insert(u"url", "https://example.com/");
            set.insert(u"uuid", QString(32, u'b'));
        }
        QVERIFY(f.client.Open(
                f.Send(QStringLiteral("test-associate"),
                       {{QStringLiteral("id"), f.id}, {QStringLiteral("key"), b64(f.idKey)}})));
        request = f.client.Request(action, set, nonce);
    } else if (kind == "unassociated") {
        QVERIFY(f.Connect(f.client));
        request = f.client.Request(action, body, nonce);
    }

    const QByteArray reply = f.service.Handle(request);
    QCOMPARE(errorCode(reply), code);
    QCOMPARE(BrowserTestClient::Object(reply).value(u"action").toString(), action);
    QCOMPARE(f.backend.connectQuestions, asked);
    QVERIFY(f.backend.fillQuestions.isEmpty());
    QVERIFY(f.backend.changes.isEmpty());
    QCOMPARE(f.backend.Entries().Count(), 5);
    QVERIFY(!f.backend.File()->FindAssociation(QStringLiteral("Browser 2")));
    QCOMPARE(f.backend.File()->DatabaseHash(), hash);
    QCOMPARE(f.backend.File()->AnswerFor(f.id, QStringLiteral("Example"),
                                        *PageOrigin(QStringLiteral("https://example.com/"))),
             BrowserFile::Answer::Unasked);

    // The session still works afterwards (unless it was the one replaced).
    if (kind != "stale" && kind != "unassociated") {
        const auto again = f.client.Open(f.Send(QStringLiteral("get-databasehash"), {}));
        QVERIFY(again);
        QCOMPARE(again->value(u"hash").toString(), hash);
    }
}

// What KeePassXC 2.7.4 answers to an action it does not know, byte for byte,
// before and after the key exchange.
void tst_BrowserProtocol::unknownActionAnswer()
{
    Fixture f;
    const QByteArray expected
            = R"({"action":"frobnicate","error":"Incorrect action","errorCode":"12"})";
    QCOMPARE(f.service.Handle(BrowserTestClient::Json(
                     {{QStringLiteral("action"), "frobnicate"},
                      {QStringLiteral("clientID"), f.client.ClientId()},
                      {QStringLiteral("nonce"), b64(BrowserTestClient::RandomNonce())}})),
             expected);
    QVERIFY(f.Associate());
    QCOMPARE(f.Send(QStringLiteral("frobnicate"), {}), expected);
    QCOMPARE(f.Send(QStringLiteral("create-new-group"), {{QStringLiteral("groupName"), "x"}}),
             errorText(QStringLiteral("create-new-group"), 12, QStringLiteral("Incorrect action")));
}

void tst_BrowserProtocol::reusedNonce()
{
    Fixture f;
    QVERIFY(f.Associate());
    const QString action = QStringLiteral("get-databasehash");
    const QByteArray nonce = BrowserTestClient::RandomNonce();
    QVERIFY(f.client.Open(f.Send(f.client, action, {}, nonce)));
    const QByteArray refused = errorText(action, 4, QStringLiteral("Cannot decrypt message"));
    QCOMPARE(f.Send(f.client, action, {}, nonce), refused);

    // A request whose reply would reuse that nonce is refused as well.
    QByteArray before = nonce;
    for (char &byte : before) {
        const bool borrow = byte == '\0';
        byte = char(quint8(byte) - 1);
        if (!borrow)
            break;
    }
    QCOMPARE(BrowserTestClient::Incremented(before), nonce);
    QCOMPARE(f.Send(f.client, action, {}, before), refused);
    QVERIFY(f.client.Open(f.Send(action, {})));
}

void tst_BrowserProtocol::associate_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("stored");
    QTest::newRow("allowed under the suggested name")
            << Answer::Allow << "" << "" << 0 << "Browser";
    QTest::newRow("the suggested name numbered when taken")
            << Answer::Allow << "Browser" << "" << 0 << "Browser 2";
    QTest::newRow("allowed under a chosen name")
            << Answer::Allow << "" << "Firefox at home" << 0 << "Firefox at home";
    QTest::newRow("a chosen name in use never replaces its association")
            << Answer::Allow << "Firefox" << "Firefox" << 0 << "Firefox 2";
    QTest::newRow("denied") << Answer::Deny << "" << "" << 6 << "";
    QTest::newRow("closed by the lock") << Answer::Forced << "" << "" << 1 << "";
}

void tst_BrowserProtocol::associate()
{
    QFETCH(Answer, answer);
    QFETCH(QString, existing);
    QFETCH(QString, chosen);
    QFETCH(int, code);
    QFETCH(QString, stored);
    Fixture f;
    const QByteArray otherKey(32, 'o');
    if (!existing.isEmpty())
        f.backend.File()->AddAssociation({existing, otherKey, QDateTime::currentDateTimeUtc()});
    f.backend.connectAnswer = answer;
    f.backend.chosenName = chosen;
    QVERIFY(f.Connect(f.client));
    const QByteArray reply = f.Send(QStringLiteral("associate"),
                                    {{QStringLiteral("key"), b64(f.client.PublicKey())},
                                     {QStringLiteral("idKey"), b64(f.idKey)}});
    QCOMPARE(f.backend.connectQuestions,
             QStringList(existing == QLatin1String("Browser") ? "Browser 2" : "Browser"));
    QCOMPARE(errorCode(reply), code);
    if (!existing.isEmpty())
        QCOMPARE(f.backend.File()->FindAssociation(existing)->idKey, otherKey);
    if (code != 0) {
        QVERIFY(!f.backend.File()->FindAssociation(QStringLiteral("Browser")));
        return;
    }
    const auto body = f.client.Open(reply);
    QVERIFY(body);
    QCOMPARE(body->keys(), (QStringList{"hash", "id", "nonce", "success", "version"}));
    QCOMPARE(body->value(u"id").toString(), stored);
    QCOMPARE(body->value(u"hash").toString(), f.backend.File()->DatabaseHash());
    QCOMPARE(f.backend.File()->FindAssociation(stored)->idKey, f.idKey);

    const auto tested = f.client.Open(
            f.Send(QStringLiteral("test-associate"),
                   {{QStringLiteral("id"), stored}, {QStringLiteral("key"), b64(f.idKey)}}));
    QVERIFY(tested);
    QCOMPARE(tested->value(u"id").toString(), stored);
    QCOMPARE(tested->value(u"success").toString(), QStringLiteral("true"));
}

void tst_BrowserProtocol::wrongIdKey()
{
    Fixture f;
    QVERIFY(f.Associate());
    QByteArray wrong = f.idKey;
    wrong[0] = char(wrong[0] ^ 0x80);
    const QString action = QStringLiteral("test-associate");
    const QByteArray failed
            = errorText(action, 8, QStringLiteral("Vaultrine association failed, try again"));
    QCOMPARE(f.Send(action, {{QStringLiteral("id"), f.id}, {QStringLiteral("key"), b64(wrong)}}),
             failed);
    QCOMPARE(f.Send(action,
                    {{QStringLiteral("id"), f.id}, {QStringLiteral("key"), b64(f.idKey.left(31))}}),
             failed);
    QCOMPARE(f.Send(action,
                    {{QStringLiteral("id"), f.id + "x"}, {QStringLiteral("key"), b64(f.idKey)}}),
             failed);
    // The session's public key is not the identification key.
    QCOMPARE(f.Send(action,
                    {{QStringLiteral("id"), f.id},
                     {QStringLiteral("key"), b64(f.client.PublicKey())}}),
             failed);
    QVERIFY(f.client.Open(
            f.Send(action, {{QStringLiteral("id"), f.id}, {QStringLiteral("key"), b64(f.idKey)}})));
}

void tst_BrowserProtocol::getLogins()
{
    Fixture f;
    QVERIFY(f.Associate());
    const QByteArray reply
            = f.Logins(f.client, QStringLiteral("https://EXAMPLE.com/some/path?q=1"));
    QCOMPARE(f.backend.fillQuestions,
             (QStringList{"Browser|Example|https://example.com",
                          "Browser|Example admin|https://example.com"}));
    const auto body = f.client.Open(reply);
    QVERIFY(body);
    QCOMPARE(body->keys(),
             (QStringList{"count", "entries", "hash", "id", "nonce", "success", "version"}));
    QCOMPARE(body->value(u"count").toInt(), 2);
    QCOMPARE(body->value(u"id").toString(), f.id);
    const QJsonArray entries = body->value(u"entries").toArray();
    QCOMPARE(entries.size(), 2);
    const QJsonObject first = entries[0].toObject();
    QCOMPARE(first.keys(),
             (QStringList{"group", "login", "name", "password", "stringFields", "uuid"}));
    QCOMPARE(first.value(u"login").toString(), QStringLiteral("alice"));
    QCOMPARE(first.value(u"name").toString(), QStringLiteral("Example"));
    QCOMPARE(first.value(u"password").toString(), QStringLiteral("s3cret|pw"));
    QCOMPARE(first.value(u"uuid").toString(), f.backend.Index().IdOf(1));
    QCOMPARE(first.value(u"stringFields").toArray(), QJsonArray());
    const QJsonObject second = entries[1].toObject();
    QCOMPARE(second.value(u"login").toString(), QStringLiteral("root"));
    QCOMPARE(second.value(u"totp").toString().size(), 6);

    // Remembered: the same page again asks nothing.
    QVERIFY(f.client.Open(f.Logins(f.client, QStringLiteral("https://example.com/"))));
    QCOMPARE(f.backend.fillQuestions.size(), 2);
    // HTTP authentication follows the same rule.
    const auto auth = f.client.Open(f.Send(QStringLiteral("get-logins"),
                                           {{QStringLiteral("url"), "https://example.com/"},
                                            {QStringLiteral("httpAuth"), "true"},
                                            {QStringLiteral("keys"), f.Keys()}}));
    QVERIFY(auth);
    QCOMPARE(auth->value(u"count").toInt(), 2);
    QCOMPARE(f.backend.fillQuestions.size(), 2);
}

void tst_BrowserProtocol::answersBelongToTheAssociation_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("code");
    QTest::newRow("denied stays denied") << Answer::Deny << 15;
    QTest::newRow("allowed stays allowed") << Answer::Allow << 0;
}

// A second client with copied association keys, in a session of its own,
// meets the answers already given to that association, and no new question.
void tst_BrowserProtocol::answersBelongToTheAssociation()
{
    QFETCH(Answer, answer);
    QFETCH(int, code);
    Fixture f;
    QVERIFY(f.Associate());
    f.backend.fillAnswer = answer;
    const QString page = QStringLiteral("https://example.com:8443/");
    QCOMPARE(errorCode(f.Logins(f.client, page)), code);
    QCOMPARE(f.backend.fillQuestions, QStringList("Browser|Other port|https://example.com:8443"));

    BrowserTestClient copy;
    QVERIFY(f.Connect(copy));
    f.backend.fillAnswer = Answer::Allow;
    const QByteArray reply = f.Logins(copy, page);
    QCOMPARE(errorCode(reply), code);
    if (code == 0)
        QCOMPARE(copy.Open(reply)
                         ->value(u"entries")
                         .toArray()[0]
                         .toObject()
                         .value(u"login")
                         .toString(),
                 QStringLiteral("carol"));
    QCOMPARE(f.backend.fillQuestions.size(), 1);
    QCOMPARE(f.backend.File()->AnswerFor(f.id, QStringLiteral("Other port"), *PageOrigin(page)),
             answer == Answer::Allow ? BrowserFile::Answer::Allowed : BrowserFile::Answer::Denied);
}

void tst_BrowserProtocol::forcedAnswerNotRemembered()
{
    Fixture f;
    QVERIFY(f.Associate());
    f.backend.fillAnswer = Answer::Forced;
    f.backend.lockWhenForced = true;
    const QString page = QStringLiteral("http://example.com/");
    QCOMPARE(f.Logins(f.client, page),
             errorText(QStringLiteral("get-logins"), 1, QStringLiteral("Database not opened")));
    QCOMPARE(f.backend.File()->AnswerFor(f.id, QStringLiteral("Plain"), *PageOrigin(page)),
             BrowserFile::Answer::Unasked);

    f.backend.unlocked = true;
    f.backend.fillAnswer = Answer::Allow;
    const auto body = f.client.Open(f.Logins(f.client, page));
    QVERIFY(body);
    QCOMPARE(f.backend.fillQuestions.size(), 2);
    QCOMPARE(body->value(u"entries").toArray()[0].toObject().value(u"login").toString(),
             QStringLiteral("dave"));
}

void tst_BrowserProtocol::lockedAnswers_data()
{
    QTest::addColumn<QString>("action");
    for (const char *action :
         {"get-databasehash", "associate", "test-associate", "get-logins", "get-totp", "set-login",
          "generate-password", "lock-database", "get-database-groups", "frobnicate"})
        QTest::newRow(action) << QString::fromLatin1(action);
}

void tst_BrowserProtocol::lockedAnswers()
{
    QFETCH(QString, action);
    Fixture f;
    QVERIFY(f.Associate());
    f.backend.unlocked = false;
    QCOMPARE(f.Send(action,
                    {{QStringLiteral("url"), "https://example.com/"},
                     {QStringLiteral("keys"), f.Keys()},
                     {QStringLiteral("id"), f.id},
                     {QStringLiteral("key"), b64(f.idKey)}}),
             errorText(action, 1, QStringLiteral("Database not opened")));
    QCOMPARE(f.backend.connectQuestions.size(), 1);
    QVERIFY(f.backend.fillQuestions.isEmpty());
    QVERIFY(f.backend.changes.isEmpty());
    QCOMPARE(f.backend.locks, 0);

    // The key exchange needs no store, and is answered while locked.
    BrowserTestClient later;
    QVERIFY(f.Connect(later));
}

void tst_BrowserProtocol::totp()
{
    Fixture f;
    QVERIFY(f.Associate());
    const QString id = f.backend.Index().IdOf(2);
    const QString action = QStringLiteral("get-totp");
    // Not yet allowed to fill anywhere: as unknown as an id never given.
    QCOMPARE(errorCode(f.Send(action, {{QStringLiteral("uuid"), id}})), 15);

    QVERIFY(f.client.Open(f.Logins(f.client, QStringLiteral("https://example.com/"))));
    const Totp generator = Totp::Parse(QStringLiteral("JBSWY3DPEHPK3PXP")).value();
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const auto body = f.client.Open(f.Send(action, {{QStringLiteral("uuid"), id}}));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    QVERIFY(body);
    QCOMPARE(body->keys(), (QStringList{"nonce", "success", "totp", "version"}));
    const QString code = body->value(u"totp").toString();
    QVERIFY2(code == generator.CodeAt(before) || code == generator.CodeAt(after), qPrintable(code));

    // An allowed entry without a one-time password has an empty one.
    const auto none
            = f.client.Open(f.Send(action, {{QStringLiteral("uuid"), f.backend.Index().IdOf(1)}}));
    QVERIFY(none);
    QCOMPARE(none->value(u"totp").toString(), QString());
}

void tst_BrowserProtocol::setLogin_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("address");
    const QString shop = QStringLiteral("https://shop.example.net/");
    QTest::newRow("new entry named by the page's host")
            << "https://new.example.org/signup?token=abc#top" << "bob" << QStringList()
            << qsizetype(0) << "new.example.org" << "https://new.example.org/signup";
    QTest::newRow("host taken: HOST (USER)")
            << shop << "bob" << QStringList{"SHOP.example.net"} << qsizetype(0)
            << "shop.example.net (bob)" << shop;
    QTest::newRow("HOST (USER) taken too: numbered")
            << shop << "bob" << QStringList{"shop.example.net", "shop.example.net (bob)"}
            << qsizetype(0) << "shop.example.net (bob) 2" << shop;
    QTest::newRow("host taken, no user name: HOST (2)")
            << shop << "" << QStringList{"shop.example.net"} << qsizetype(0)
            << "shop.example.net (2)" << shop;
    QTest::newRow("an existing entry by its id")
            << "https://example.com/login" << "alice2" << QStringList() << qsizetype(1)
            << "Example" << "https://example.com/login";
}

void tst_BrowserProtocol::setLogin()
{
    QFETCH(QString, url);
    QFETCH(QString, login);
    QFETCH(QStringList, existing);
    QFETCH(qsizetype, position);
    QFETCH(QString, site);
    QFETCH(QString, address);
    Fixture f;
    for (const QString &name : existing)
        f.backend.AddEntry(name, QStringLiteral("someone"), QStringLiteral("pw"), QString());
    QVERIFY(f.Associate());
    QJsonObject body{{QStringLiteral("url"), url},
                     {QStringLiteral("submitUrl"), url},
                     {QStringLiteral("id"), f.id},
                     {QStringLiteral("login"), login},
                     {QStringLiteral("password"), "n3w pass"}};
    if (position)
        body.insert(u"uuid", f.backend.Index().IdOf(position));
    const auto reply = f.client.Open(f.Send(QStringLiteral("set-login"), body));
    QVERIFY(reply);
    QCOMPARE(reply->keys(),
             (QStringList{"count", "entries", "error", "hash", "nonce", "success", "version"}));
    QCOMPARE(reply->value(u"error").toString(), QString());
    QCOMPARE(f.backend.changes.size(), 1);
    const BrowserBackend::LoginChange &change = f.backend.changes[0];
    QCOMPARE(change.position, position);
    QCOMPARE(change.entry.Site, site);
    QCOMPARE(change.entry.URL, address);
    QCOMPARE(change.entry.UserName, login);
    QCOMPARE(change.entry.PassWord, QStringLiteral("n3w pass"));
    QCOMPARE(change.associationName, f.id);
    QCOMPARE(change.origin, PageOrigin(url)->ToString());
}

void tst_BrowserProtocol::setLoginRefused_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("refused")
            << Answer::Deny << 6 << "The entry is being edited; save or cancel it first.";
    QTest::newRow("closed by the lock") << Answer::Forced << 1 << "Database not opened";
}

void tst_BrowserProtocol::setLoginRefused()
{
    QFETCH(Answer, answer);
    QFETCH(int, code);
    QFETCH(QString, text);
    Fixture f;
    QVERIFY(f.Associate());
    f.backend.saveAnswer = answer;
    const QString action = QStringLiteral("set-login");
    QCOMPARE(f.Send(action,
                    {{QStringLiteral("url"), "https://example.com/"},
                     {QStringLiteral("id"), f.id},
                     {QStringLiteral("login"), "x"},
                     {QStringLiteral("password"), "y"}}),
             errorText(action, code, text));
    QCOMPARE(f.backend.Entries().Count(), 5);
}

// Answered without an association, as a generated password tells nothing.
void tst_BrowserProtocol::generatePassword()
{
    Fixture f;
    QVERIFY(f.Connect(f.client));
    const auto body = f.client.Open(f.Send(QStringLiteral("generate-password"),
                                           {{QStringLiteral("clientID"), f.client.ClientId()},
                                            {QStringLiteral("requestID"), "ab12cd34"}}));
    QVERIFY(body);
    // One string: the extension takes "entries" first when it is there.
    QCOMPARE(body->keys(), (QStringList{"nonce", "password", "success", "version"}));
    QCOMPARE(body->value(u"password").toString().size(), PasswordGenerator::DefaultLength);
}

void tst_BrowserProtocol::lockDatabase()
{
    Fixture f;
    QVERIFY(f.Associate());
    const QString action = QStringLiteral("lock-database");
    QCOMPARE(f.Send(action, {}), errorText(action, 1, QStringLiteral("Database not opened")));
    QCOMPARE(f.backend.locks, 1);
    QVERIFY(!f.backend.IsUnlocked());
}

void tst_BrowserProtocol::databaseGroups()
{
    Fixture f;
    QVERIFY(f.Associate());
    const auto body = f.client.Open(f.Send(QStringLiteral("get-database-groups"), {}));
    QVERIFY(body);
    const QJsonArray groups = body->value(u"groups").toArray();
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups[0].toObject().value(u"name").toString(), QStringLiteral("Vaultrine"));
    QCOMPARE(groups[0].toObject().value(u"uuid").toString().size(), 32);
    QCOMPARE(groups[0].toObject().value(u"children").toArray(), QJsonArray());
}

void tst_BrowserProtocol::lockSignals()
{
    FakeBrowserBackend backend;
    BrowserService service(backend);
    QCOMPARE(service.LockedSignal(), QByteArray(R"({"action":"database-locked"})"));
    QCOMPARE(service.UnlockedSignal(), QByteArray(R"({"action":"database-unlocked"})"));
}

QTEST_GUILESS_MAIN(tst_BrowserProtocol)
#include "tst_browserprotocol.moc"
