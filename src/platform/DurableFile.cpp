#include "platform/DurableFile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace DurableFile {

namespace {

Error failed(const QString &path, int error)
{
    return Error{ErrorKind::WriteFailed, QStringLiteral("%1 could not be written: %2.")
                                                 .arg(path, QString::fromLocal8Bit(std::strerror(error)))};
}

} // namespace

void StartWriting(int handle, qint64 offset, qint64 length)
{
#ifdef __linux__
    ::sync_file_range(handle, offset, length, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(handle);
    Q_UNUSED(offset);
    Q_UNUSED(length);
#endif
}

Status SyncFile(int handle, const QString &path)
{
    if (::fsync(handle) != 0)
        return failed(path, errno);
    return {};
}

Status Replace(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return failed(to, errno);
    return {};
}

Status SyncFolder(const QString &folder)
{
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return failed(folder, errno);
    const int result = ::fsync(handle);
    const int error = errno;
    ::close(handle);
    if (result != 0 && error != EINVAL && error != EROFS)
        return failed(folder, error);
    return {};
}

} // namespace DurableFile
