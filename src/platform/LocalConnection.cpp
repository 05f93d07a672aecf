#include "platform/LocalConnection.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Read per wakeup: the reader sees a message's length before more than this
// of its body is taken in.
constexpr qsizetype ReadChunk = 64 * 1024;

} // namespace

LocalConnection::LocalConnection(int fd, QObject *parent) : QObject(parent), m_fd(fd)
{
    m_reader.setSocket(fd);
    m_writer.setSocket(fd);
    connect(&m_reader, &QSocketNotifier::activated, this, &LocalConnection::readSome);
    connect(&m_writer, &QSocketNotifier::activated, this, &LocalConnection::flush);
    m_reader.setEnabled(true);
}

LocalConnection::~LocalConnection()
{
    Close();
}

void LocalConnection::Close()
{
    if (m_fd < 0)
        return;
    m_reader.setEnabled(false);
    m_writer.setEnabled(false);
    ::close(m_fd);
    m_fd = -1;
    m_pending.clear();
    m_sent = 0;
}

void LocalConnection::lose()
{
    if (m_fd < 0)
        return;
    Close();
    emit disconnected();
}

void LocalConnection::readSome()
{
    QByteArray bytes(ReadChunk, Qt::Uninitialized);
    ssize_t got;
    do
        got = ::read(m_fd, bytes.data(), size_t(ReadChunk));
    while (got < 0 && errno == EINTR);
    if (got > 0) {
        bytes.truncate(qsizetype(got));
        emit received(bytes);
    } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
        lose();
    }
}

void LocalConnection::Write(QByteArrayView bytes)
{
    if (m_fd < 0 || bytes.isEmpty())
        return;
    m_pending.append(bytes);
    flush();
}

void LocalConnection::flush()
{
    while (m_sent < m_pending.size()) {
        // A peer that is gone ends this connection, not the process.
        const ssize_t written = ::send(m_fd, m_pending.constData() + m_sent,
                                       size_t(m_pending.size() - m_sent), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written >= 0) {
            m_sent += qsizetype(written);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        } else if (errno != EINTR) {
            // Told from the event loop: a writer may be walking its connections.
            m_pending.clear();
            m_sent = 0;
            m_writer.setEnabled(false);
            QMetaObject::invokeMethod(this, &LocalConnection::lose, Qt::QueuedConnection);
            return;
        }
    }
    if (m_sent == m_pending.size()) {
        m_pending.clear();
        m_sent = 0;
    } else if (m_sent > m_pending.size() / 2) {
        m_pending.remove(0, m_sent);
        m_sent = 0;
    }
    m_writer.setEnabled(!m_pending.isEmpty());
}
