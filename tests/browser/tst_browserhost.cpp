// The real vaultrine-browser-host between a stand-in browser (its standard
// input and output) and a stand-in window (a local server at the socket path).
#include "browserhost/Frames.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <memory>

namespace {

constexpr int Wait = 15000;

QByteArray header(quint32 length)
{
    QByteArray bytes(sizeof length, Qt::Uninitialized);
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes;
}

} // namespace

class TestBrowserHost : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void relaysBothWaysExactly_data();
    void relaysBothWaysExactly();
    void oversizedRefusedOnItsLength();
    void waitsForAWindowAndFollowsTheNext();
    void endsWithStandardInput();

private:
    void startHost();
    void listen();
    // The host's connection to the stand-in window.
    QLocalSocket *waitForHost();
    // What the host writes to the browser, once at least size bytes are in.
    QByteArray hostOutput(qsizetype size);

    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QLocalServer> m_window;
    QProcess m_host;
    QByteArray m_hostOut;
};

void TestBrowserHost::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir(m_runtime->path()).mkdir(QStringLiteral("vaultrine")));
    m_hostOut.clear();
}

void TestBrowserHost::cleanup()
{
    if (m_host.state() != QProcess::NotRunning) {
        m_host.kill();
        m_host.waitForFinished();
    }
    m_window.reset();
}

void TestBrowserHost::startHost()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime->path());
    m_host.setProcessEnvironment(env);
    m_host.setProcessChannelMode(QProcess::SeparateChannels);
    m_host.start(QStringLiteral(BROWSER_HOST_PATH), {});
    QVERIFY(m_host.waitForStarted());
}

void TestBrowserHost::listen()
{
    m_window = std::make_unique<QLocalServer>();
    const QString path = m_runtime->path() + QStringLiteral("/vaultrine/browser.socket");
    QLocalServer::removeServer(path);
    QVERIFY(m_window->listen(path));
}

QLocalSocket *TestBrowserHost::waitForHost()
{
    [&] { QTRY_VERIFY_WITH_TIMEOUT(m_window->hasPendingConnections(), Wait); }();
    return m_window->nextPendingConnection();
}

QByteArray TestBrowserHost::hostOutput(qsizetype size)
{
    [&] {
        QTRY_VERIFY_WITH_TIMEOUT((m_hostOut += m_host.readAllStandardOutput()).size() >= size, Wait);
    }();
    return std::exchange(m_hostOut, {});
}

void TestBrowserHost::relaysBothWaysExactly_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("a request") << QByteArray(R"({"action":"get-databasehash","nonce":"AAAA"})");
    QTest::newRow("letters beyond ASCII") << QStringLiteral(R"({"name":"Zoë 日本 \u{1F511}"})").toUtf8();
    QTest::newRow("the longest message") << QByteArray(qsizetype(Frames::MaxLength), 'x');
}

void TestBrowserHost::relaysBothWaysExactly()
{
    QFETCH(QByteArray, body);
    listen();
    startHost();
    QLocalSocket *window = waitForHost();
    QVERIFY(window);

    // Two messages in one write, so that the host must find where one ends.
    const QByteArray sent = Frames::Encode(body) + Frames::Encode("{}");
    m_host.write(sent);
    QByteArray received;
    QTRY_VERIFY_WITH_TIMEOUT((received += window->readAll()).size() >= sent.size(), Wait);
    QCOMPARE(received, sent);

    const QByteArray answer = Frames::Encode(body) + Frames::Encode(R"({"action":"database-locked"})");
    window->write(answer);
    QCOMPARE(hostOutput(answer.size()), answer);
}

void TestBrowserHost::oversizedRefusedOnItsLength()
{
    listen();
    startHost();
    QLocalSocket *window = waitForHost();
    QVERIFY(window);

    // Only the length: the answer comes before any of the body is sent.
    m_host.write(header(Frames::MaxLength + 1));
    QByteArray answer = hostOutput(4);
    quint32 length = 0;
    std::memcpy(&length, answer.constData(), sizeof length);
    // The whole frame, however the pipe hands it over.
    answer += hostOutput(qsizetype(length) + 4 - answer.size());
    QCOMPARE(answer.size(), qsizetype(length) + 4);
    const QJsonObject refusal = QJsonDocument::fromJson(answer.mid(4)).object();
    QVERIFY2(refusal.value("errorCode").isString(), answer.constData() + 4);
    QVERIFY(!refusal.value("error").toString().isEmpty());

    // The announced bytes are passed over, and the message after them goes on.
    m_host.write(QByteArray(qsizetype(Frames::MaxLength) + 1, '{'));
    const QByteArray next = Frames::Encode(R"({"action":"next"})");
    m_host.write(next);
    QByteArray received;
    QTRY_VERIFY_WITH_TIMEOUT((received += window->readAll()).size() >= next.size(), Wait);
    QCOMPARE(received, next);
}

void TestBrowserHost::waitsForAWindowAndFollowsTheNext()
{
    startHost();
    m_host.write(Frames::Encode(R"({"action":"unanswered"})"));
    listen();
    QLocalSocket *first = waitForHost();
    QVERIFY(first);

    // The window that served ends; another starts serving at the same path.
    m_window.reset();
    listen();
    QLocalSocket *second = waitForHost();
    QVERIFY(second);
    const QByteArray sent = Frames::Encode(R"({"action":"after"})");
    m_host.write(sent);
    QByteArray received;
    QTRY_VERIFY_WITH_TIMEOUT((received += second->readAll()).size() >= sent.size(), Wait);
    QCOMPARE(received, sent);
    QVERIFY(m_host.readAllStandardOutput().isEmpty());
}

void TestBrowserHost::endsWithStandardInput()
{
    listen();
    startHost();
    QVERIFY(waitForHost());
    m_host.closeWriteChannel();
    QVERIFY(m_host.waitForFinished(Wait));
    QCOMPARE(m_host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_host.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestBrowserHost)
#include "tst_browserhost.moc"
