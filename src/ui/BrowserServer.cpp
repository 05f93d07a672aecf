#include "ui/BrowserServer.h"

#include "platform/LocalConnection.h"
#include "platform/PeerCredentials.h"
#include "platform/RuntimeFolder.h"

namespace {

constexpr int RetryMs = 2000;

} // namespace

BrowserServer::BrowserServer(std::function<QByteArray(const QByteArray &)> handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler)), m_listener(this)
{
    connect(&m_listener, &LocalListener::connected, this, &BrowserServer::accept);
    m_retry.setInterval(RetryMs);
    connect(&m_retry, &QTimer::timeout, this, &BrowserServer::tryToServe);
}

BrowserServer::~BrowserServer()
{
    // The socket file goes while the lock is still held, so that it is never
    // the next window's that is removed.
    for (const auto &[connection, reader] : m_connections)
        connection->disconnect(this);
    m_listener.Close();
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
        // A socket file left by a window that ended without removing it is
        // replaced; one that a program still listens on is not.
        if (m_listener.Listen(RuntimeFolder::SocketPath())) {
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

void BrowserServer::accept(LocalConnection *connection)
{
    if (!PeerCredentials::Accepts(PeerCredentials::PeerUid(connection->Descriptor()),
                                  PeerCredentials::OwnUid())) {
        connection->Close();
        connection->deleteLater();
        return;
    }
    m_connections.emplace(connection, FrameReader());
    connect(connection, &LocalConnection::received, this,
            [this, connection](const QByteArray &bytes) { read(connection, bytes); });
    connect(connection, &LocalConnection::disconnected, this, [this, connection] {
        m_connections.erase(connection);
        connection->deleteLater();
    });
}

void BrowserServer::read(LocalConnection *connection, const QByteArray &bytes)
{
    const auto found = m_connections.find(connection);
    if (found == m_connections.end())
        return;
    FrameReader &reader = found->second;
    reader.Append(bytes);
    while (const auto frame = reader.Next()) {
        if (frame->oversized) {
            // Closed on the length alone: nothing of that message is read.
            m_connections.erase(found);
            connection->disconnect(this);
            connection->Close();
            connection->deleteLater();
            return;
        }
        m_queue.push_back({connection, frame->body});
    }
    // Handled after this signal returns: a connection tells of no more data
    // while its signal is still being handled, so a question asked inside it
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
            request.from->Write(Frames::Encode(reply));
    }
    m_handling = false;
}

void BrowserServer::Broadcast(const QByteArray &message)
{
    const QByteArray frame = Frames::Encode(message);
    for (const auto &[connection, reader] : m_connections)
        connection->Write(frame);
}
