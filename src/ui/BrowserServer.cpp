#include "ui/BrowserServer.h"

#include "platform/PeerCredentials.h"
#include "platform/RuntimeFolder.h"

#include <QLocalSocket>

namespace {

constexpr int RetryMs = 2000;

} // namespace

BrowserServer::BrowserServer(std::function<QByteArray(const QByteArray &)> handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler)), m_server(this)
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &BrowserServer::accept);
    m_retry.setInterval(RetryMs);
    connect(&m_retry, &QTimer::timeout, this, &BrowserServer::tryToServe);
}

BrowserServer::~BrowserServer()
{
    // The socket file goes while the lock is still held, so that it is never
    // the next window's that is removed.
    for (const auto &[socket, reader] : m_connections)
        socket->disconnect(this);
    m_server.close();
    m_lock = FolderLock();
}

Status BrowserServer::Start()
{
    if (const auto folder = RuntimeFolder::Prepare(); !folder)
        return folder.error();
    tryToServe();
    return {};
}

void BrowserServer::tryToServe()
{
    m_lock = FolderLock::Acquire(RuntimeFolder::Path(), 0);
    if (m_lock.Outcome() == FolderLock::State::Held) {
        // A socket file left by a window that ended without removing it.
        const QString path = RuntimeFolder::SocketPath();
        QLocalServer::removeServer(path);
        if (m_server.listen(path)) {
            m_retry.stop();
            m_serving = true;
            m_told = true;
            emit servingChanged(true);
            return;
        }
        m_lock = FolderLock();
    }
    m_retry.start();
    if (!m_told) {
        m_told = true;
        emit servingChanged(false);
    }
}

void BrowserServer::accept()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        if (!PeerCredentials::Accepts(PeerCredentials::PeerUid(socket->socketDescriptor()),
                                      PeerCredentials::OwnUid())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // At most one whole message is taken in before its length is checked.
        socket->setReadBufferSize(qint64(Frames::MaxLength) + 4);
        m_connections.emplace(socket, FrameReader());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_connections.erase(socket);
            socket->deleteLater();
        });
        read(socket);
    }
}

void BrowserServer::read(QLocalSocket *socket)
{
    const auto found = m_connections.find(socket);
    if (found == m_connections.end())
        return;
    FrameReader &reader = found->second;
    reader.Append(socket->readAll());
    while (const auto frame = reader.Next()) {
        if (frame->oversized) {
            // Closed on the length alone: nothing of that message is read.
            m_connections.erase(found);
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
            return;
        }
        m_queue.push_back({socket, frame->body});
    }
    // Handled after this signal returns: a socket tells of no more data while
    // its readyRead is still being handled, so a question asked inside it
    // would leave the next request unread.
    QMetaObject::invokeMethod(this, &BrowserServer::handleQueued, Qt::QueuedConnection);
}

void BrowserServer::handleQueued()
{
    // A question's nested event loop lets more requests arrive while one is
    // handled: they wait in the queue for the loop below.
    if (m_handling)
        return;
    m_handling = true;
    while (!m_queue.empty()) {
        Request request = std::move(m_queue.front());
        m_queue.pop_front();
        if (!request.from)
            continue;
        const QByteArray reply = m_handler(request.body);
        if (request.from && !reply.isEmpty())
            request.from->write(Frames::Encode(reply));
    }
    m_handling = false;
}

void BrowserServer::Broadcast(const QByteArray &message)
{
    const QByteArray frame = Frames::Encode(message);
    for (const auto &[socket, reader] : m_connections)
        socket->write(frame);
}
