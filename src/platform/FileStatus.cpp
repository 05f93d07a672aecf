#include "platform/FileStatus.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

namespace {

qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

FileStatus statusOf(const struct stat &st)
{
    return FileStatus{true,
                      quint64(st.st_dev),
                      quint64(st.st_ino),
                      qint64(st.st_size),
                      nanoseconds(st.st_mtim),
                      nanoseconds(st.st_ctim)};
}

Error failed(const QString &path, int error)
{
    return Error{ErrorKind::Unreadable, QStringLiteral("%1 cannot be read: %2.")
                                                .arg(path, QString::fromLocal8Bit(std::strerror(error)))};
}

} // namespace

Result<FileStatus> FileStatus::Of(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT)
            return FileStatus{};
        return failed(path, errno);
    }
    return statusOf(st);
}

Result<FileStatus> FileStatus::OfHandle(int handle, const QString &path)
{
    struct stat st {};
    if (::fstat(handle, &st) != 0)
        return failed(path, errno);
    return statusOf(st);
}

qint64 FileStatus::ClockNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}
