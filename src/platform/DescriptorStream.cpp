#include "platform/DescriptorStream.h"

#include "platform/LocalAddress.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace {

constexpr qsizetype ReadChunk = 64 * 1024;

} // namespace

DescriptorStream DescriptorStream::StandardInput()
{
    return DescriptorStream(STDIN_FILENO, false, false);
}

DescriptorStream DescriptorStream::StandardOutput()
{
    return DescriptorStream(STDOUT_FILENO, false, false);
}

Result<DescriptorStream> DescriptorStream::ConnectLocal(const QString &path)
{
    const auto address = LocalAddress(path);
    if (!address)
        return Error{ErrorKind::TooLong, QStringLiteral("The socket path %1 is too long.").arg(path)};
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Error{ErrorKind::Failed, QString::fromLocal8Bit(std::strerror(errno))};
    DescriptorStream stream(fd, true, true);
    int result;
    do
        result = ::connect(fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address);
    while (result < 0 && errno == EINTR);
    if (result < 0)
        return Error{ErrorKind::NotFound, QString::fromLocal8Bit(std::strerror(errno))};
    return stream;
}

DescriptorStream::DescriptorStream(int fd, bool owned, bool socket)
    : m_fd(fd), m_owned(owned), m_socket(socket)
{
}

DescriptorStream::DescriptorStream(DescriptorStream &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_owned(other.m_owned), m_socket(other.m_socket)
{
}

DescriptorStream &DescriptorStream::operator=(DescriptorStream &&other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_owned = other.m_owned;
        m_socket = other.m_socket;
    }
    return *this;
}

DescriptorStream::~DescriptorStream()
{
    close();
}

void DescriptorStream::close()
{
    if (m_owned && m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

DescriptorStream::ReadOutcome DescriptorStream::ReadSome(QByteArray &into)
{
    pollfd ready{m_fd, POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0)
        return ReadOutcome::Nothing;
    const qsizetype before = into.size();
    into.resize(before + ReadChunk);
    const ssize_t got = ::read(m_fd, into.data() + before, size_t(ReadChunk));
    into.resize(before + qsizetype(got > 0 ? got : 0));
    if (got > 0)
        return ReadOutcome::Data;
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return ReadOutcome::Nothing;
    return ReadOutcome::End;
}

bool DescriptorStream::WriteAll(QByteArrayView bytes)
{
    const char *next = bytes.data();
    size_t left = size_t(bytes.size());
    while (left > 0) {
        // A socket whose other end is gone must end this write, not the process.
        const ssize_t written = m_socket ? ::send(m_fd, next, left, MSG_NOSIGNAL)
                                         : ::write(m_fd, next, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                pollfd ready{m_fd, POLLOUT, 0};
                ::poll(&ready, 1, -1);
                continue;
            }
            return false;
        }
        next += written;
        left -= size_t(written);
    }
    return true;
}
