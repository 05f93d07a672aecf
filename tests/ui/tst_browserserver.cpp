// The window's browser socket: who may talk to it, one request at a time,
// the length limit, one window serving at a time, and the runtime folder.
#include "browserhost/Frames.h"
#include "platform/LocalConnection.h"
#include "platform/PeerCredentials.h"
#include "ui/BrowserServer.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <memory>
#include <optional>

namespace {

constexpr int Wait = 15000;

QString socketPath(const QString &runtime)
{
    return runtime + QStringLiteral("/vaultrine/browser.socket");
}

} // namespace

class TestBrowserServer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void peerDecision_data();
    void peerDecision();
    void answersItsOwnUser();
    void oneRequestAtATime();
    void oversizedClosesTheConnection();
    void closedMidMessageIsDropped();
    void secondWindowTakesOver();
    void unusableFolderRefused_data();
    void unusableFolderRefused();

private:
    // A connection to the socket, as the host makes it.
    std::unique_ptr<QLocalSocket> connectClient();
    QByteArray answer(QLocalSocket &client, qsizetype size);

    std::unique_ptr<QTemporaryDir> m_runtime;
};

void TestBrowserServer::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
}

std::unique_ptr<QLocalSocket> TestBrowserServer::connectClient()
{
    auto client = std::make_unique<QLocalSocket>();
    client->connectToServer(socketPath(m_runtime->path()));
    if (!client->waitForConnected(Wait))
        return nullptr;
    return client;
}

QByteArray TestBrowserServer::answer(QLocalSocket &client, qsizetype size)
{
    QByteArray received;
    [&] { QTRY_VERIFY_WITH_TIMEOUT((received += client.readAll()).size() >= size, Wait); }();
    return received;
}

void TestBrowserServer::peerDecision_data()
{
    QTest::addColumn<std::optional<uint>>("peer");
    QTest::addColumn<uint>("own");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("same user") << std::optional<uint>(1000) << 1000u << true;
    QTest::newRow("another user") << std::optional<uint>(1001) << 1000u << false;
    QTest::newRow("root to a user") << std::optional<uint>(0) << 1000u << false;
    QTest::newRow("unknown peer") << std::optional<uint>() << 1000u << false;
    QTest::newRow("root to root") << std::optional<uint>(0) << 0u << true;
}

void TestBrowserServer::peerDecision()
{
    QFETCH(std::optional<uint>, peer);
    QFETCH(uint, own);
    QFETCH(bool, accepted);
    QCOMPARE(PeerCredentials::Accepts(peer, own), accepted);
}

void TestBrowserServer::answersItsOwnUser()
{
    BrowserServer server([](const QByteArray &request) { return "echo " + request; });
    QVERIFY(server.Start());
    QVERIFY(server.Serving());
    const auto client = connectClient();
    QVERIFY(client);
    client->write(Frames::Encode("ping"));
    const QByteArray expected = Frames::Encode("echo ping");
    QCOMPARE(answer(*client, expected.size()), expected);

    // The socket is its owner's alone.
    QCOMPARE(QFile::permissions(socketPath(m_runtime->path()))
                     & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                        | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QCOMPARE(QFile::permissions(m_runtime->path() + QStringLiteral("/vaultrine")),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                     | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

void TestBrowserServer::oneRequestAtATime()
{
    QStringList log;
    std::unique_ptr<QLocalSocket> client;
    BrowserServer *serverPtr = nullptr;
    BrowserServer server([&](const QByteArray &request) {
        log << "start " + QString::fromUtf8(request);
        if (request == "first") {
            // A question's nested event loop, during which the next request
            // arrives; it ends once the window has read that request.
            LocalConnection *peer = serverPtr->findChild<LocalConnection *>();
            QEventLoop loop;
            connect(peer, &LocalConnection::received, &loop, &QEventLoop::quit, Qt::QueuedConnection);
            QTimer::singleShot(Wait, &loop, &QEventLoop::quit);
            client->write(Frames::Encode("second"));
            loop.exec();
        }
        log << "end " + QString::fromUtf8(request);
        return request;
    });
    serverPtr = &server;
    QVERIFY(server.Start());
    client = connectClient();
    QVERIFY(client);
    client->write(Frames::Encode("first"));
    const QByteArray expected = Frames::Encode("first") + Frames::Encode("second");
    QCOMPARE(answer(*client, expected.size()), expected);
    QCOMPARE(log, QStringList({"start first", "end first", "start second", "end second"}));
}

void TestBrowserServer::oversizedClosesTheConnection()
{
    int handled = 0;
    BrowserServer server([&](const QByteArray &) { ++handled; return QByteArray("{}"); });
    QVERIFY(server.Start());
    const auto client = connectClient();
    QVERIFY(client);
    // The length alone: the window closes before any body arrives.
    const quint32 length = Frames::MaxLength + 1;
    QByteArray header(sizeof length, Qt::Uninitialized);
    std::memcpy(header.data(), &length, sizeof length);
    client->write(header);
    QTRY_COMPARE_WITH_TIMEOUT(client->state(), QLocalSocket::UnconnectedState, Wait);
    QCOMPARE(handled, 0);

    // Others are still answered.
    const auto other = connectClient();
    QVERIFY(other);
    other->write(Frames::Encode("ok"));
    QCOMPARE(answer(*other, 6), Frames::Encode("{}"));
}

void TestBrowserServer::closedMidMessageIsDropped()
{
    int handled = 0;
    BrowserServer server([&](const QByteArray &) { ++handled; return QByteArray("{}"); });
    QVERIFY(server.Start());
    auto client = connectClient();
    QVERIFY(client);
    QTRY_VERIFY_WITH_TIMEOUT(server.findChild<LocalConnection *>(), Wait);
    // Part of a message, then the host is gone.
    client->write(Frames::Encode("{\"action\":\"get-logins\"}").left(10));
    QVERIFY(client->waitForBytesWritten(Wait));
    client.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!server.findChild<LocalConnection *>(), Wait);
    QCOMPARE(handled, 0);

    const auto other = connectClient();
    QVERIFY(other);
    other->write(Frames::Encode("ok"));
    QCOMPARE(answer(*other, 6), Frames::Encode("{}"));
    QCOMPARE(handled, 1);
}

void TestBrowserServer::secondWindowTakesOver()
{
    // A socket file left by a window that ended without removing it.
    QVERIFY(QDir(m_runtime->path()).mkdir(QStringLiteral("vaultrine"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile stale(socketPath(m_runtime->path()));
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();

    auto first = std::make_unique<BrowserServer>([](const QByteArray &) { return QByteArray("one"); });
    QVERIFY(first->Start());
    QVERIFY(first->Serving());

    BrowserServer second([](const QByteArray &) { return QByteArray("two"); });
    QSignalSpy changes(&second, &BrowserServer::servingChanged);
    QVERIFY(second.Start());
    QVERIFY(!second.Serving());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(0).toBool(), false);

    // The waiting window leaves the serving one's socket alone.
    auto client = connectClient();
    QVERIFY(client);
    client->write(Frames::Encode("who"));
    QCOMPARE(answer(*client, 7), Frames::Encode("one"));

    first.reset();
    QTRY_VERIFY_WITH_TIMEOUT(second.Serving(), Wait);
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.at(1).at(0).toBool(), true);
    client = connectClient();
    QVERIFY(client);
    client->write(Frames::Encode("who"));
    QCOMPARE(answer(*client, 7), Frames::Encode("two"));
}

void TestBrowserServer::unusableFolderRefused_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");
    QTest::newRow("others may enter") << "0755" << "chmod 700";
    QTest::newRow("the group may enter") << "0710" << "chmod 700";
    QTest::newRow("a file in its place") << "file" << "no folder";
    QTest::newRow("no runtime folder") << "unset" << "XDG_RUNTIME_DIR";
}

void TestBrowserServer::unusableFolderRefused()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);
    const QString folder = m_runtime->path() + QStringLiteral("/vaultrine");
    if (setup == "unset") {
        qunsetenv("XDG_RUNTIME_DIR");
    } else if (setup == "file") {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile::setPermissions(folder, setup == "0755"
                ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther
                : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup));
    }
    BrowserServer server([](const QByteArray &request) { return request; });
    const Status started = server.Start();
    QVERIFY(!started);
    QVERIFY2(started.error().reason.contains(message), qPrintable(started.error().reason));
    QVERIFY(!server.Serving());
    QVERIFY(!QFile::exists(socketPath(m_runtime->path())));
}

QTEST_MAIN(TestBrowserServer)
#include "tst_browserserver.moc"
