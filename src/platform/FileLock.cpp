#include "platform/FileLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FileLock::~FileLock()
{
    Release();
}

bool FileLock::TryTake(const QString &path)
{
    if (Held())
        return true;
    const int handle = ::open(QFile::encodeName(path).constData(),
                              O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (handle < 0)
        return false;
    int result;
    do
        result = ::flock(handle, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(handle);
        return false;
    }
    m_handle = handle;
    return true;
}

void FileLock::Release()
{
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
}
