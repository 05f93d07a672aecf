#include "platform/LocalListener.h"

#include "platform/LocalAddress.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int ResumeMs = 1000;

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Whether a program accepts connections at address. A file that is no
// socket, or a socket whose program has ended, refuses.
bool someoneListens(const sockaddr_un &address)
{
    // Non-blocking, so that a full backlog answers at once, and as listening.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    int result;
    do
        result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    while (result < 0 && errno == EINTR);
    const bool listens = result == 0 || errno == EAGAIN;
    ::close(fd);
    return listens;
}

} // namespace

LocalListener::LocalListener(QObject *parent) : QObject(parent)
{
    connect(&m_notifier, &QSocketNotifier::activated, this, &LocalListener::acceptPending);
    m_resume.setSingleShot(true);
    m_resume.setInterval(ResumeMs);
    connect(&m_resume, &QTimer::timeout, this, [this] { m_notifier.setEnabled(IsListening()); });
}

LocalListener::~LocalListener()
{
    Close();
}

Status LocalListener::Listen(const QString &path)
{
    Close();
    const auto address = LocalAddress(path);
    if (path.isEmpty() || !address)
        return Error{ErrorKind::TooLong, QStringLiteral("The socket path \"%1\" is unusable.").arg(path)};
    if (someoneListens(*address))
        return Error{ErrorKind::Busy, QStringLiteral("Another program listens on %1.").arg(path)};
    const QByteArray name = QFile::encodeName(path);
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        return Error{ErrorKind::Failed, systemReason()};

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Error{ErrorKind::Failed, systemReason()};
    // The file is made with the socket's mode less the umask: its owner's alone
    // from the start, never for a moment open to others.
    bool bound = false;
    struct stat made {};
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0
        || !(bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) == 0)
        || ::listen(fd, SOMAXCONN) != 0 || ::lstat(name.constData(), &made) != 0) {
        const Error failed{ErrorKind::Failed, systemReason()};
        if (bound)
            ::unlink(name.constData());
        ::close(fd);
        return failed;
    }
    m_fd = fd;
    m_path = name;
    m_device = quint64(made.st_dev);
    m_inode = quint64(made.st_ino);
    m_notifier.setSocket(fd);
    m_notifier.setEnabled(true);
    return {};
}

void LocalListener::Close()
{
    if (m_fd < 0)
        return;
    m_notifier.setEnabled(false);
    m_resume.stop();
    ::close(m_fd);
    m_fd = -1;
    struct stat now {};
    if (::lstat(m_path.constData(), &now) == 0 && quint64(now.st_dev) == m_device
        && quint64(now.st_ino) == m_inode)
        ::unlink(m_path.constData());
}

void LocalListener::acceptPending()
{
    while (m_fd >= 0) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            emit connected(new LocalConnection(fd, this));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return;
        } else if (errno != EINTR && errno != ECONNABORTED) {
            m_notifier.setEnabled(false);
            m_resume.start();
            return;
        }
    }
}
