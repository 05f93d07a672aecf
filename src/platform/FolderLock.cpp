#include "platform/FolderLock.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int RetryMs = 20;

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

FolderLock FolderLock::Acquire(const QString &folder, int timeoutMs,
                               const std::function<void()> &waiting)
{
    FolderLock lock;
    lock.m_handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock.m_handle < 0) {
        lock.m_reason = reasonOf(errno);
        return lock;
    }
    const QDeadlineTimer deadline(timeoutMs);
    bool told = false;
    for (;;) {
        if (::flock(lock.m_handle, LOCK_EX | LOCK_NB) == 0) {
            lock.m_state = State::Held;
            return lock;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == ENOLCK || error == EOPNOTSUPP) {
            lock.release();
            lock.m_state = State::Unsupported;
            return lock;
        }
        if (error != EWOULDBLOCK) {
            lock.release();
            lock.m_reason = reasonOf(error);
            return lock;
        }
        if (deadline.hasExpired()) {
            lock.release();
            lock.m_state = State::Busy;
            return lock;
        }
        if (!told && waiting) {
            told = true;
            waiting();
        }
        QThread::msleep(RetryMs);
    }
}

FolderLock::FolderLock(FolderLock &&other) noexcept
    : m_handle(std::exchange(other.m_handle, -1)),
      m_state(other.m_state),
      m_reason(std::move(other.m_reason))
{
}

FolderLock &FolderLock::operator=(FolderLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_handle = std::exchange(other.m_handle, -1);
        m_state = other.m_state;
        m_reason = std::move(other.m_reason);
    }
    return *this;
}

FolderLock::~FolderLock()
{
    release();
}

void FolderLock::release()
{
    // Closing the only descriptor of the open folder releases its flock.
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
}
