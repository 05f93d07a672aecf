// Filling in the browser end to end: a libsodium client speaks through the
// real vaultrine-browser-host (its standard input and output, framed as the
// browser frames) to the real window, whose questions the recording desktop
// answers.
#include "ui/GuiFixture.h"
#include "ui/StoreLines.h"

#include "browser/BrowserFile.h"
#include "browser/BrowserTestClient.h"
#include "browser/Origin.h"
#include "crypto/KdfParams.h"
#include "store/StoreFile.h"
#include "ui/BrowserBridge.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>

#include <cstring>
#include <deque>

namespace {

constexpr int Wait = 15000;

const QString Key = "key";
const QStringList Start = {"Plain|pam|pw-plain|https://site.example/login",
                           "Port|pat|pw-port|https://site.example:8443/",
                           "Http|hal|pw-http|http://site.example",
                           "Sub|sue|pw-sub|https://www.site.example",
                           "Bare|bob|pw-bare|bare.example",
                           "Other|oli|pw-other|https://other.example"};
// The association's identification key: the client chooses it, and a copy of
// it is all a second client needs.
const QByteArray IdKey(32, 'k');
const QString Name = "Browser";

QJsonArray keys(const QByteArray &idKey = IdKey)
{
    return {QJsonObject{{"id", Name}, {"key", QString::fromLatin1(idKey.toBase64())}}};
}

QJsonObject loginsFor(const QString &url)
{
    return {{"url", url}, {"submitUrl", url}, {"keys", keys()}};
}

int errorCode(const QJsonObject &reply)
{
    return reply.contains("errorCode") ? reply.value("errorCode").toString().toInt() : -1;
}

// A browser with the extension: the real host started as the browser starts
// it, and a client of its own on libsodium.
class HostedBrowser {
public:
    struct Reply {
        QJsonObject outer;
        std::optional<QJsonObject> body;
    };

    HostedBrowser()
    {
        m_host.setProcessChannelMode(QProcess::SeparateChannels);
        m_host.start(QStringLiteral(BROWSER_HOST_PATH), {});
    }
    ~HostedBrowser()
    {
        m_host.closeWriteChannel();
        if (!m_host.waitForFinished(Wait)) {
            m_host.kill();
            m_host.waitForFinished();
        }
    }
    bool Started() { return m_host.waitForStarted(Wait); }
    BrowserTestClient &Client() { return m_client; }

    void Send(const QByteArray &json)
    {
        const quint32 length = quint32(json.size());
        QByteArray frame(sizeof length, Qt::Uninitialized);
        std::memcpy(frame.data(), &length, sizeof length);
        m_host.write(frame + json);
    }

    // The reply to action, read from the host as it comes; the signals that
    // come before it are kept. Empty when none comes in time.
    QJsonObject ReplyTo(const QString &action)
    {
        for (;;) {
            const std::optional<QJsonObject> message = next();
            if (!message)
                return {};
            const QString name = message->value("action").toString();
            if (name == action)
                return *message;
            m_signals << name;
        }
    }
    // Waits until the window has sent signal unasked.
    bool Signalled(const QString &signal)
    {
        [&] { QTRY_VERIFY_WITH_TIMEOUT(heard(signal), Wait); }();
        return m_signals.removeOne(signal);
    }
    // Sends request again every half second until a reply to action comes:
    // for a host that is still looking for the window, which drops what the
    // browser sends meanwhile.
    QJsonObject Retried(const QByteArray &request, const QString &action)
    {
        QElapsedTimer sent;
        const auto answered = [&] {
            if (!sent.isValid() || sent.hasExpired(500)) {
                Send(request);
                sent.start();
            }
            take();
            return !m_messages.empty() && m_messages.front().value("action") == action;
        };
        [&] { QTRY_VERIFY_WITH_TIMEOUT(answered(), Wait); }();
        return ReplyTo(action);
    }

    QJsonObject Exchange(const QByteArray &nonce = BrowserTestClient::RandomNonce())
    {
        Send(m_client.KeyExchangeRequest(nonce));
        const QJsonObject reply = ReplyTo("change-public-keys");
        m_client.TakeKeyExchange(BrowserTestClient::Json(reply));
        return reply;
    }
    // An encrypted request; an encrypted reply is opened, and its nonce must
    // be the request's incremented.
    Reply Call(const QString &action, QJsonObject body,
               const QByteArray &nonce = BrowserTestClient::RandomNonce())
    {
        body.insert("action", action);
        Send(m_client.Request(action, body, nonce));
        return Received(action, nonce);
    }
    Reply Received(const QString &action, const QByteArray &nonce)
    {
        Reply reply{ReplyTo(action), std::nullopt};
        if (!reply.outer.contains("message"))
            return reply;
        reply.body = m_client.Open(BrowserTestClient::Json(reply.outer));
        const QByteArray expected = BrowserTestClient::Incremented(nonce).toBase64();
        if (reply.outer.value("nonce").toString().toLatin1() != expected
            || (reply.body && reply.body->value("nonce").toString().toLatin1() != expected))
            QTest::qFail("the reply's nonce is not the request's incremented", __FILE__, __LINE__);
        return reply;
    }

private:
    // Whole messages from the host's output into m_messages.
    void take()
    {
        m_out += m_host.readAllStandardOutput();
        quint32 length = 0;
        while (m_out.size() >= qsizetype(sizeof length)) {
            std::memcpy(&length, m_out.constData(), sizeof length);
            if (m_out.size() < qsizetype(sizeof length + length))
                return;
            m_messages.push_back(BrowserTestClient::Object(m_out.mid(sizeof length, length)));
            m_out.remove(0, qsizetype(sizeof length + length));
        }
    }
    bool heard(const QString &signal)
    {
        take();
        for (; !m_messages.empty(); m_messages.pop_front())
            m_signals << m_messages.front().value("action").toString();
        return m_signals.contains(signal);
    }
    bool hasMessage()
    {
        take();
        return !m_messages.empty();
    }
    std::optional<QJsonObject> next()
    {
        [&] { QTRY_VERIFY_WITH_TIMEOUT(hasMessage(), Wait); }();
        if (m_messages.empty())
            return std::nullopt;
        QJsonObject message = m_messages.front();
        m_messages.pop_front();
        return message;
    }

    QProcess m_host;
    BrowserTestClient m_client;
    QByteArray m_out;
    std::deque<QJsonObject> m_messages;
    QStringList m_signals;
};

} // namespace

class TestBrowserWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void keyExchange_data();
    void keyExchange();
    void connectThenFillAskedOnce();
    void exactOrigin_data();
    void exactOrigin();
    void refused_data();
    void refused();
    void oversizedRefusedThenGoesOn();
    void secondClientMeetsTheSiteQuestion();
    void idKeptAcrossReread();
    void hostFollowsTheNextWindow();
    void lockAndUnlockSignalled_data();
    void lockAndUnlockSignalled();
    void lockWhileAskedRemembersNothing();
    void setLogin_data();
    void setLogin();

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<GuiFixture> f;

    BrowserBridge &bridge() { return f->main().Browser(); }
    // A browser whose host reaches the window, keys exchanged.
    std::unique_ptr<HostedBrowser> browser()
    {
        auto b = std::make_unique<HostedBrowser>();
        if (!b->Started() || b->Exchange().value("success") != "true")
            return nullptr;
        return b;
    }
    // A browser connected to Vaultrine under Name, the user having allowed it.
    std::unique_ptr<HostedBrowser> associated()
    {
        auto b = browser();
        if (!b)
            return nullptr;
        f->platform.answers = {RecordingPlatform::PressDefault};
        const auto reply
                = b->Call("associate", {{"key", QString::fromLatin1(b->Client().PublicKey().toBase64())},
                                        {"idKey", QString::fromLatin1(IdKey.toBase64())}});
        if (!reply.body || reply.body->value("id") != Name)
            return nullptr;
        f->platform.questions.clear();
        return b;
    }
    QStringList prompts() const
    {
        QStringList texts;
        for (const auto &question : f->platform.questions)
            texts << question.prompt;
        return texts;
    }
    static QStringList logins(const HostedBrowser::Reply &reply)
    {
        QStringList found;
        if (reply.body)
            for (const QJsonValue entry : reply.body->value("entries").toArray())
                found << entry["login"].toString() + "/" + entry["password"].toString();
        return found;
    }
    BrowserFile::Answer remembered(const QString &site, const QString &page) const
    {
        const auto file = BrowserFile::Load(f->dir.filePath("Data.browser"));
        return file ? file.value().AnswerFor(Name, site, *PageOrigin(page))
                    : BrowserFile::Answer::Unasked;
    }
    void lock() { f->mainChild<QAction>("LockAction")->trigger(); }
    QStringList onDisk() const
    {
        return linesOnDisk(f->dataFile(), Key);
    }
};

void TestBrowserWindow::initTestCase()
{
    KdfParams::SetDefaultLimitsForTests(1, 8192);
}

void TestBrowserWindow::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    f = std::make_unique<GuiFixture>();
    f->writeStore(Start, Key);
    f->start();
    f->unlock(Key);
    QTRY_VERIFY_WITH_TIMEOUT(f->main().isVisible(), Wait);
    // The host connects as it starts: it is started only once the window serves.
    QTRY_VERIFY_WITH_TIMEOUT(bridge().Serving(), Wait);
}

void TestBrowserWindow::cleanup()
{
    f.reset();
    m_runtime.reset();
}

void TestBrowserWindow::keyExchange_data()
{
    QTest::addColumn<QByteArray>("exchangeNonce");
    QTest::addColumn<QByteArray>("requestNonce");
    QTest::newRow("random") << BrowserTestClient::RandomNonce() << BrowserTestClient::RandomNonce();
    QTest::newRow("carried across bytes")
            << QByteArray(24, char(0xFF)) << QByteArray(2, char(0xFF)) + QByteArray(22, '\0');
    QTest::newRow("first byte only") << QByteArray(24, '\0') << QByteArray(23, '\x7F') + '\xFF';
}

void TestBrowserWindow::keyExchange()
{
    QFETCH(QByteArray, exchangeNonce);
    QFETCH(QByteArray, requestNonce);
    HostedBrowser b;
    QVERIFY(b.Started());
    const QJsonObject exchanged = b.Exchange(exchangeNonce);
    QCOMPARE(exchanged.value("success").toString(), QString("true"));
    QCOMPARE(exchanged.value("nonce").toString().toLatin1(),
             BrowserTestClient::Incremented(exchangeNonce).toBase64());
    QCOMPARE(b.Client().ServerKey().size(), 32);
    QVERIFY(!exchanged.value("version").toString().isEmpty());

    const auto reply = b.Call("get-databasehash", {}, requestNonce);
    QVERIFY2(reply.body, qPrintable(BrowserTestClient::Json(reply.outer)));
    QCOMPARE(reply.body->value("hash").toString().size(), 64);
    QCOMPARE(reply.body->value("success").toString(), QString("true"));
    QVERIFY(f->platform.questions.isEmpty());
}

void TestBrowserWindow::connectThenFillAskedOnce()
{
    auto b = browser();
    QVERIFY(b);
    f->platform.answers = {RecordingPlatform::PressDefault};
    const auto connected
            = b->Call("associate", {{"key", QString::fromLatin1(b->Client().PublicKey().toBase64())},
                                    {"idKey", QString::fromLatin1(IdKey.toBase64())}});
    QVERIFY2(connected.body, qPrintable(BrowserTestClient::Json(connected.outer)));
    QCOMPARE(connected.body->value("id").toString(), Name);
    QCOMPARE(f->platform.questions.size(), 1);
    QVERIFY(f->platform.questions.front().prompt.startsWith("A browser asks to connect to Vaultrine"));
    QCOMPARE(f->platform.suggestedTexts, QStringList{Name});

    f->platform.questions.clear();
    f->platform.answers = {RecordingPlatform::PressDefault};
    const QString page = "https://site.example/login";
    QCOMPARE(logins(b->Call("get-logins", loginsFor(page))), QStringList{"pam/pw-plain"});
    QCOMPARE(prompts(), QStringList{"Allow Browser to fill Plain on https://site.example?"});
    // Remembered: the same page again asks nothing.
    QCOMPARE(logins(b->Call("get-logins", loginsFor(page))), QStringList{"pam/pw-plain"});
    QCOMPARE(f->platform.questions.size(), 1);

    const QString path = f->dir.filePath("Data.browser");
    QCOMPARE(QFileInfo(path).permissions(),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains(IdKey.toBase64()));
    QVERIFY(!text.contains("pw-"));
    QCOMPARE(remembered("Plain", page), BrowserFile::Answer::Allowed);
}

void TestBrowserWindow::exactOrigin_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("filled");
    QTest::newRow("the path does not matter")
            << "https://site.example/else/where?q=1" << QStringList{"pam/pw-plain"};
    QTest::newRow("the default port named") << "https://site.example:443/" << QStringList{"pam/pw-plain"};
    QTest::newRow("another port") << "https://site.example:8443/login" << QStringList{"pat/pw-port"};
    QTest::newRow("a port no entry names") << "https://site.example:9443/" << QStringList{};
    QTest::newRow("http") << "http://site.example/" << QStringList{"hal/pw-http"};
    QTest::newRow("a subdomain of its own") << "https://www.site.example/" << QStringList{"sue/pw-sub"};
    QTest::newRow("another subdomain") << "https://login.site.example/" << QStringList{};
    QTest::newRow("an address without scheme is https") << "https://bare.example/in" << QStringList{"bob/pw-bare"};
    QTest::newRow("nor is it http") << "http://bare.example/in" << QStringList{};
}

// Only the entries on the page's very origin are asked about and filled.
void TestBrowserWindow::exactOrigin()
{
    QFETCH(QString, page);
    QFETCH(QStringList, filled);
    auto b = associated();
    QVERIFY(b);
    f->platform.answers = {RecordingPlatform::PressDefault, RecordingPlatform::PressDefault};
    const auto reply = b->Call("get-logins", loginsFor(page));
    QCOMPARE(logins(reply), filled);
    QCOMPARE(f->platform.questions.size(), filled.size());
    if (filled.isEmpty())
        QCOMPARE(errorCode(reply.outer), 15);
}

void TestBrowserWindow::refused_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("code");
    const QString page = "https://site.example/";
    QJsonObject wrongKey = loginsFor(page);
    wrongKey["keys"] = keys(QByteArray(32, 'w'));
    QTest::newRow("get-logins with a wrong idKey") << "get-logins" << wrongKey << "sealed" << 8;
    QTest::newRow("test-associate with a wrong idKey")
            << "test-associate"
            << QJsonObject{{"id", Name}, {"key", QString::fromLatin1(QByteArray(32, 'w').toBase64())}}
            << "sealed" << 8;
    QTest::newRow("garbled ciphertext") << "get-logins" << loginsFor(page) << "garbled" << 4;
    QTest::newRow("a nonce used again") << "get-databasehash" << QJsonObject{} << "again" << 4;
    QTest::newRow("get-logins without a URL")
            << "get-logins" << QJsonObject{{"keys", keys()}} << "sealed" << 14;
    QTest::newRow("get-totp with an unknown id")
            << "get-totp" << QJsonObject{{"uuid", QString(32, '0')}} << "sealed" << 15;
}

// Refused requests ask nothing and remember nothing.
void TestBrowserWindow::refused()
{
    QFETCH(QString, action);
    QFETCH(QJsonObject, body);
    QFETCH(QString, how);
    QFETCH(int, code);
    auto b = associated();
    QVERIFY(b);
    body.insert("action", action);
    const QByteArray nonce = BrowserTestClient::RandomNonce();
    if (how == "garbled") {
        QByteArray sealed = QByteArray::fromBase64(b->Client().Seal(body, nonce));
        sealed[sealed.size() / 2] = char(sealed[sealed.size() / 2] ^ 0x20);
        b->Send(BrowserTestClient::Json({{"action", action},
                                         {"message", QString::fromLatin1(sealed.toBase64())},
                                         {"nonce", QString::fromLatin1(nonce.toBase64())},
                                         {"clientID", b->Client().ClientId()}}));
    } else {
        if (how == "again")
            QVERIFY(b->Call(action, body, nonce).body);
        b->Send(b->Client().Request(action, body, nonce));
    }
    const QJsonObject reply = b->ReplyTo(action);
    QCOMPARE(errorCode(reply), code);
    QVERIFY(f->platform.questions.isEmpty());
    QCOMPARE(remembered("Plain", "https://site.example/"), BrowserFile::Answer::Unasked);
}

// A message longer than the host reads gets the protocol's error from the host
// without reaching the window, and the next one is answered as usual.
void TestBrowserWindow::oversizedRefusedThenGoesOn()
{
    auto b = associated();
    QVERIFY(b);
    b->Send(QByteArray(1024 * 1024 + 1, ' '));
    const QJsonObject refused = b->ReplyTo(QString());
    QCOMPARE(errorCode(refused), 0);
    QVERIFY(!refused.value("error").toString().isEmpty());
    QVERIFY(b->Call("get-databasehash", {}).body);
    QVERIFY(f->platform.questions.isEmpty());
}

// An association is a bearer key: a second client with a copy of it still
// meets the question for each site, and gets nothing the user denied.
void TestBrowserWindow::secondClientMeetsTheSiteQuestion()
{
    auto first = associated();
    QVERIFY(first);
    f->platform.answers = {1};
    QCOMPARE(errorCode(first->Call("get-logins", loginsFor("https://other.example/")).outer), 15);
    QCOMPARE(prompts(), QStringList{"Allow Browser to fill Other on https://other.example?"});
    QCOMPARE(remembered("Other", "https://other.example/"), BrowserFile::Answer::Denied);

    auto second = browser();
    QVERIFY(second);
    QVERIFY(second->Client().ClientId() != first->Client().ClientId());
    f->platform.questions.clear();
    f->platform.answers = {RecordingPlatform::PressDefault};
    QCOMPARE(logins(second->Call("get-logins", loginsFor("https://site.example/"))),
             QStringList{"pam/pw-plain"});
    QCOMPARE(prompts(), QStringList{"Allow Browser to fill Plain on https://site.example?"});
    f->platform.answers = {RecordingPlatform::PressDefault};
    QCOMPARE(errorCode(second->Call("get-logins", loginsFor("https://other.example/")).outer), 15);
    QCOMPARE(f->platform.questions.size(), 1);
}

// An entry's id names it across the window's reading of a changed Data.txt,
// where another entry now comes before it.
void TestBrowserWindow::idKeptAcrossReread()
{
    auto b = associated();
    QVERIFY(b);
    f->platform.answers = {RecordingPlatform::PressDefault};
    const auto before = b->Call("get-logins", loginsFor("https://site.example/"));
    QVERIFY(before.body);
    const QString id = before.body->value("entries")[0]["uuid"].toString();
    QCOMPARE(id.size(), 32);

    QVERIFY(writeUnlocked(f->dataFile(), QStringList{"Alpha|al|pw-alpha|alpha.example"} + Start, Key));
    QTRY_VERIFY_WITH_TIMEOUT(f->sitesInMemory().contains("Alpha"), Wait);
    const auto after = b->Call("get-logins", loginsFor("https://site.example/"));
    QVERIFY(after.body);
    QCOMPARE(after.body->value("entries")[0]["uuid"].toString(), id);
    QCOMPARE(f->platform.questions.size(), 1);
}

// The window that served ends and another, on another store, takes over: the
// same host reaches it, where the old session and association mean nothing.
void TestBrowserWindow::hostFollowsTheNextWindow()
{
    auto b = associated();
    QVERIFY(b);
    auto next = std::make_unique<GuiFixture>();
    next->writeStore({"Plain|pia|pw-next|https://site.example"}, Key);
    next->start();
    next->unlock(Key);
    QTRY_VERIFY_WITH_TIMEOUT(next->main().isVisible(), Wait);
    QVERIFY(!next->main().Browser().Serving());

    f.reset();
    QTRY_VERIFY_WITH_TIMEOUT(next->main().Browser().Serving(), Wait);
    const QByteArray stale = b->Client().Request("get-databasehash", {{"action", "get-databasehash"}},
                                                 BrowserTestClient::RandomNonce());
    QCOMPARE(errorCode(b->Retried(stale, "get-databasehash")), 4);
    QCOMPARE(b->Exchange().value("success").toString(), QString("true"));
    QCOMPARE(errorCode(b->Call("get-logins", loginsFor("https://site.example/")).outer), 8);
    QVERIFY(next->platform.questions.isEmpty());
    f = std::move(next);
}

void TestBrowserWindow::lockAndUnlockSignalled_data()
{
    QTest::addColumn<bool>("fromBrowser");
    QTest::newRow("the window locked") << false;
    QTest::newRow("lock-database from the browser") << true;
}

void TestBrowserWindow::lockAndUnlockSignalled()
{
    QFETCH(bool, fromBrowser);
    auto b = associated();
    QVERIFY(b);
    if (fromBrowser)
        QCOMPARE(errorCode(b->Call("lock-database", {}).outer), 1);
    else
        lock();
    QTRY_VERIFY_WITH_TIMEOUT(f->main().IsLocked(), Wait);
    QVERIFY(b->Signalled("database-locked"));
    QCOMPARE(errorCode(b->Call("get-logins", loginsFor("https://site.example/")).outer), 1);
    QCOMPARE(errorCode(b->Call("get-databasehash", {}).outer), 1);
    QVERIFY(f->platform.questions.isEmpty());

    f->unlock(Key);
    QTRY_VERIFY_WITH_TIMEOUT(!f->main().IsLocked(), Wait);
    QVERIFY(b->Signalled("database-unlocked"));
    f->platform.answers = {RecordingPlatform::PressDefault};
    QCOMPARE(logins(b->Call("get-logins", loginsFor("https://site.example/"))),
             QStringList{"pam/pw-plain"});
}

// The user's Allow comes after the lock closed the question: no answer of
// theirs, so nothing is remembered and the question comes again.
void TestBrowserWindow::lockWhileAskedRemembersNothing()
{
    auto b = associated();
    QVERIFY(b);
    f->platform.answers = {RecordingPlatform::PressDefault};
    f->platform.whileAsked = [this] { lock(); };
    const QString page = "https://site.example/";
    QCOMPARE(errorCode(b->Call("get-logins", loginsFor(page)).outer), 1);
    QVERIFY(b->Signalled("database-locked"));
    QCOMPARE(f->platform.questions.size(), 1);
    QCOMPARE(remembered("Plain", page), BrowserFile::Answer::Unasked);

    f->unlock(Key);
    QTRY_VERIFY_WITH_TIMEOUT(!f->main().IsLocked(), Wait);
    QVERIFY(b->Signalled("database-unlocked"));
    f->platform.answers = {RecordingPlatform::PressDefault};
    QCOMPARE(logins(b->Call("get-logins", loginsFor(page))), QStringList{"pam/pw-plain"});
    QCOMPARE(prompts(), QStringList(2, "Allow Browser to fill Plain on https://site.example?"));
    QCOMPARE(remembered("Plain", page), BrowserFile::Answer::Allowed);
}

void TestBrowserWindow::setLogin_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("byId");
    QTest::addColumn<bool>("unsavedEdit");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("stored");
    const QStringList theirs = Start + QStringList{"Delta|dan|pd|delta.example"};
    QTest::newRow("a new entry while another writer changed Data.txt")
            << "https://new.example/signin?next=1" << false << false << -1
            << theirs + QStringList{"new.example|nia|pw-new|https://new.example/signin"};
    QStringList changed = theirs;
    changed[0] = "Plain|nia|pw-new|https://site.example/login";
    QTest::newRow("an entry named by its id while another writer changed Data.txt")
            << "https://site.example/login" << true << false << -1 << changed;
    QTest::newRow("the edit panel holds an unsaved edit")
            << "https://new.example/signin?next=1" << false << true << 6 << Start;
}

// A login the browser saves goes through the window's writer: the question,
// then the merge with what another writer wrote; never over an unsaved edit.
void TestBrowserWindow::setLogin()
{
    QFETCH(QString, page);
    QFETCH(bool, byId);
    QFETCH(bool, unsavedEdit);
    QFETCH(int, code);
    QFETCH(QStringList, stored);
    auto b = associated();
    QVERIFY(b);
    QString id;
    if (byId) {
        f->platform.answers = {RecordingPlatform::PressDefault};
        const auto filled = b->Call("get-logins", loginsFor(page));
        QVERIFY(filled.body);
        id = filled.body->value("entries")[0]["uuid"].toString();
        f->platform.questions.clear();
    }
    if (unsavedEdit) {
        f->click("Edit");
        f->mainChild<QLineEdit>("eUserName")->setText("typed here");
    }
    const QStringList theirs = Start + QStringList{"Delta|dan|pd|delta.example"};
    f->platform.whileAsked = [&] { QVERIFY(writeUnlocked(f->dataFile(), theirs, Key)); };
    // Allow, then Merge: Enter on both.
    f->platform.answers = {RecordingPlatform::PressDefault, RecordingPlatform::PressDefault};
    const auto reply = b->Call("set-login", {{"url", page},
                                             {"submitUrl", page},
                                             {"id", Name},
                                             {"login", "nia"},
                                             {"password", "pw-new"},
                                             {"group", ""},
                                             {"groupUuid", ""},
                                             {"uuid", id}});
    QCOMPARE(errorCode(reply.outer), code);
    QStringList disk = onDisk();
    disk.sort();
    stored.sort();
    QCOMPARE(disk, stored);
    if (code != -1) {
        QVERIFY(f->platform.questions.isEmpty());
        return;
    }
    QVERIFY2(reply.body, qPrintable(BrowserTestClient::Json(reply.outer)));
    // The saved login fills at once.
    f->platform.answers = {RecordingPlatform::PressDefault};
    QCOMPARE(logins(b->Call("get-logins", loginsFor(page))), QStringList{"nia/pw-new"});
}

QTEST_MAIN(TestBrowserWindow)
#include "tst_browserwindow.moc"
