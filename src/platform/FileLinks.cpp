#include "platform/FileLinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace FileLinks {

namespace {

// As the kernel allows when it follows a chain itself.
constexpr int MaxHops = 40;

Error unreadable(const QString &path, int error)
{
    return Error{ErrorKind::Unreadable, QStringLiteral("%1 could not be examined: %2.")
                                                .arg(path, QString::fromLocal8Bit(std::strerror(error)))};
}

} // namespace

Result<QString> FinalTarget(const QString &path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop <= MaxHops; ++hop) {
        struct stat info {};
        if (::lstat(QFile::encodeName(current).constData(), &info) != 0) {
            if (errno != ENOENT)
                return unreadable(current, errno);
            if (hop == 0)
                return current;
            return Error{ErrorKind::NotFound,
                         QStringLiteral("%1 is a link to %2, which does not exist. Restore the "
                                        "file it points to (perhaps the synced folder is not "
                                        "there), or remove the link.")
                                 .arg(path, current)};
        }
        if (!S_ISLNK(info.st_mode))
            return current;
        QByteArray target(qsizetype(info.st_size > 0 ? info.st_size : 4096), '\0');
        const ssize_t length = ::readlink(QFile::encodeName(current).constData(), target.data(),
                                          size_t(target.size()));
        if (length < 0)
            return unreadable(current, errno);
        target.truncate(qsizetype(length));
        const QString next = QFile::decodeName(target);
        current = QDir::cleanPath(QFileInfo(next).isAbsolute()
                                          ? next
                                          : QFileInfo(current).absolutePath() + u'/' + next);
    }
    return Error{ErrorKind::Unreadable,
                 QStringLiteral("%1 is a chain of links that does not end in a file. Point the "
                                "link at the file itself.")
                         .arg(path)};
}

Result<qint64> NameCount(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        if (errno == ENOENT)
            return qint64(0);
        return unreadable(path, errno);
    }
    return qint64(info.st_nlink);
}

} // namespace FileLinks
