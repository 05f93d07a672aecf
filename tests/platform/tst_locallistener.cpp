// The window's own local socket listener: what a slow or vanishing peer does
// to its writes and reads, and which file already at its path it replaces.
#include "platform/LocalAddress.h"
#include "platform/LocalConnection.h"
#include "platform/LocalListener.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

constexpr int Wait = 15000;

// A client's end: a plain blocking socket, closed when it goes.
struct Client {
    int fd = -1;
    Client() = default;
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;
    ~Client() { close(); }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

bool connectTo(Client &client, const QString &path)
{
    const auto address = LocalAddress(path);
    client.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    return address && client.fd >= 0
        && ::connect(client.fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) == 0;
}

bool sendAll(int fd, QByteArrayView bytes)
{
    return ::send(fd, bytes.data(), size_t(bytes.size()), MSG_NOSIGNAL) == ssize_t(bytes.size());
}

quint64 inode(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_ino) : 0;
}

bool descriptorFlags(int fd)
{
    return (::fcntl(fd, F_GETFD) & FD_CLOEXEC) && (::fcntl(fd, F_GETFL) & O_NONBLOCK);
}

// A listener, a client of it, and the connection it accepted from that client.
struct Pair {
    LocalListener listener;
    Client client;
    LocalConnection *connection = nullptr;
};

} // namespace

class TestLocalListener : public QObject {
    Q_OBJECT
private slots:
    void init();
    void largeWriteReachesSlowReader();
    void peerClosesMidMessage();
    void staleFileReplaced_data();
    void staleFileReplaced();
    void liveListenerKept();

private:
    // The next connection the listener accepts.
    LocalConnection *accepted(LocalListener &listener);
    // Listens at the test's path and connects one client.
    bool open(Pair &pair);

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

void TestLocalListener::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_path = m_folder->filePath(QStringLiteral("test.socket"));
}

LocalConnection *TestLocalListener::accepted(LocalListener &listener)
{
    QSignalSpy spy(&listener, &LocalListener::connected);
    if (!spy.wait(Wait))
        return nullptr;
    return spy.at(0).at(0).value<LocalConnection *>();
}

bool TestLocalListener::open(Pair &pair)
{
    return pair.listener.Listen(m_path) && connectTo(pair.client, m_path)
            && (pair.connection = accepted(pair.listener)) != nullptr;
}

void TestLocalListener::largeWriteReachesSlowReader()
{
    Pair pair;
    QVERIFY(open(pair));
    LocalConnection *connection = pair.connection;
    Client &client = pair.client;
    // Inherited by no child process, and never blocking the window.
    QVERIFY(descriptorFlags(connection->Descriptor()));

    // Far more than the socket holds, then a tail that must come after it.
    QByteArray big(8 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 251);
    const QByteArray tail("tail");
    connection->Write(big);
    QVERIFY(connection->BytesToWrite() > 0);
    connection->Write(tail);
    QTest::qWait(50);

    // The reader takes small bites, the event loop running between them.
    QByteArray received;
    const QByteArray expected = big + tail;
    QDeadlineTimer deadline(Wait);
    char bite[4096];
    while (received.size() < expected.size() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        pollfd ready{client.fd, POLLIN, 0};
        if (::poll(&ready, 1, 10) <= 0)
            continue;
        const ssize_t got = ::read(client.fd, bite, sizeof bite);
        QVERIFY(got > 0);
        received.append(bite, qsizetype(got));
    }
    QCOMPARE(received.size(), expected.size());
    QVERIFY(received == expected);
    QCOMPARE(connection->BytesToWrite(), 0);
}

void TestLocalListener::peerClosesMidMessage()
{
    Pair pair;
    QVERIFY(open(pair));
    LocalConnection *connection = pair.connection;
    Client &client = pair.client;
    QByteArray bytes;
    connect(connection, &LocalConnection::received, this, [&](const QByteArray &some) { bytes += some; });
    QSignalSpy disconnected(connection, &LocalConnection::disconnected);

    // Half a message, then the peer is gone: what came is told, then the end, once.
    const QByteArray half("\x10\0\0\0half", 8);
    QVERIFY(sendAll(client.fd, half));
    client.close();
    QTRY_COMPARE_WITH_TIMEOUT(disconnected.size(), 1, Wait);
    QCOMPARE(bytes, half);
    QCOMPARE(connection->Descriptor(), -1);
    connection->Write("late");
    QTest::qWait(50);
    QCOMPARE(disconnected.size(), 1);

    // A reply to a peer gone before its end was read ends that connection,
    // not the process.
    Client gone;
    QVERIFY(connectTo(gone, m_path));
    LocalConnection *second = accepted(pair.listener);
    QVERIFY(second);
    QSignalSpy secondEnded(second, &LocalConnection::disconnected);
    gone.close();
    second->Write(QByteArray(1024 * 1024, 'x'));
    QTRY_COMPARE_WITH_TIMEOUT(secondEnded.size(), 1, Wait);
    QTest::qWait(50);
    QCOMPARE(secondEnded.size(), 1);
}

void TestLocalListener::staleFileReplaced_data()
{
    QTest::addColumn<bool>("socket");
    QTest::newRow("socket of an ended program") << true;
    QTest::newRow("plain file") << false;
}

void TestLocalListener::staleFileReplaced()
{
    QFETCH(bool, socket);
    if (socket) {
        // Bound, then closed: the file stays, with nobody listening on it.
        Client ended;
        const auto address = LocalAddress(m_path);
        ended.fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(::bind(ended.fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) == 0);
        QVERIFY(::listen(ended.fd, 1) == 0);
    } else {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::exists(m_path));

    LocalListener listener;
    const Status listening = listener.Listen(m_path);
    QVERIFY2(listening, qPrintable(listening ? QString() : listening.error().reason));
    Client client;
    QVERIFY(connectTo(client, m_path));
    QVERIFY(accepted(listener));
    QCOMPARE(QFile::permissions(m_path) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
             QFileDevice::Permissions());

    listener.Close();
    QVERIFY(!QFile::exists(m_path));
}

void TestLocalListener::liveListenerKept()
{
    LocalListener first;
    QVERIFY(first.Listen(m_path));
    const quint64 firstFile = inode(m_path);
    QSignalSpy firstConnections(&first, &LocalListener::connected);

    auto second = std::make_unique<LocalListener>();
    const Status refused = second->Listen(m_path);
    QVERIFY(!refused);
    QVERIFY2(refused.error().reason.contains(m_path), qPrintable(refused.error().reason));
    QVERIFY(!second->IsListening());
    second.reset();
    QCOMPARE(inode(m_path), firstFile);
    // The refused listener's look, and then a client, both reach the first.
    Client client;
    QVERIFY(connectTo(client, m_path));
    QTRY_COMPARE_WITH_TIMEOUT(firstConnections.size(), 2, Wait);

    // A listener that has lost its file to another leaves the other's alone.
    QVERIFY(QFile::remove(m_path));
    LocalListener third;
    QVERIFY(third.Listen(m_path));
    first.Close();
    QVERIFY(QFile::exists(m_path));
    Client late;
    QVERIFY(connectTo(late, m_path));
    QVERIFY(accepted(third));
}

QTEST_GUILESS_MAIN(TestLocalListener)
#include "tst_locallistener.moc"
