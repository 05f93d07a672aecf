#include "platform/FileLinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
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

// The real path of the folder that holds path (an absolute path), every link
// and "." or ".." in it resolved.
Result<QString> realFolder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
    char *resolved = ::realpath(QFile::encodeName(folder).constData(), nullptr);
    if (!resolved)
        return unreadable(folder, errno);
    const QString real = QFile::decodeName(resolved);
    std::free(resolved);
    return real;
}

QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// path with its folder replaced by the folder's real path; nothing when that
// folder has none (it does not exist).
std::optional<QString> inRealFolder(const QString &path)
{
    const auto folder = realFolder(path);
    if (!folder)
        return std::nullopt;
    return joined(folder.value(), path.mid(path.lastIndexOf(u'/') + 1));
}

// Follows path's chain of links to its final target; each name on the way,
// path first, goes into visited when given.
Result<QString> walk(const QString &path, QStringList *visited)
{
    // Never cleaned as a string: "link/.." is the folder above the link's
    // target, not the folder that holds the link.
    QString current = QFileInfo(path).isAbsolute() ? path : joined(QDir::currentPath(), path);
    for (int hop = 0; hop <= MaxHops; ++hop) {
        if (visited)
            visited->append(current);
        struct stat info {};
        if (::lstat(QFile::encodeName(current).constData(), &info) != 0) {
            if (errno != ENOENT)
                return unreadable(current, errno);
            if (hop == 0)
                return inRealFolder(current).value_or(current);
            return Error{ErrorKind::NotFound,
                         QStringLiteral("%1 is a link to %2, which does not exist (is its folder "
                                        "mounted?). Mount or restore the folder it points "
                                        "into, or remove the link.")
                                 .arg(QFileInfo(path).fileName(), current)};
        }
        if (!S_ISLNK(info.st_mode))
            return inRealFolder(current).value_or(current);
        QByteArray target(qsizetype(info.st_size > 0 ? info.st_size : 4096), '\0');
        const ssize_t length = ::readlink(QFile::encodeName(current).constData(), target.data(),
                                          size_t(target.size()));
        if (length < 0)
            return unreadable(current, errno);
        target.truncate(qsizetype(length));
        const QString next = QFile::decodeName(target);
        if (QFileInfo(next).isAbsolute()) {
            current = next;
            continue;
        }
        // As the kernel does: a relative target starts from where the link
        // really lies, whatever links the path to it went through.
        const auto folder = realFolder(current);
        if (!folder)
            return folder.error();
        current = joined(folder.value(), next);
    }
    return Error{ErrorKind::Unreadable,
                 QStringLiteral("%1 is a chain of links that does not end in a file. Point the "
                                "link at the file itself.")
                         .arg(path)};
}

} // namespace

Result<QString> FinalTarget(const QString &path)
{
    return walk(path, nullptr);
}

QStringList Chain(const QString &path)
{
    QStringList names;
    if (const auto target = walk(path, &names); target && !names.contains(target.value()))
        names.append(target.value());
    return names;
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
