#include "platform/RuntimeFolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace RuntimeFolder {

namespace {

QString inFolder(const char *name)
{
    const QString folder = Path();
    return folder.isEmpty() ? QString() : folder + u'/' + QLatin1String(name);
}

} // namespace

QString Path()
{
    const QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return base.isEmpty() ? QString() : base + QStringLiteral("/vaultrine");
}

QString SocketPath()
{
    return inFolder("browser.socket");
}

Result<QString> Prepare()
{
    const QString folder = Path();
    if (folder.isEmpty())
        return Error{ErrorKind::NotFound,
                     QStringLiteral("The browser cannot reach Vaultrine: XDG_RUNTIME_DIR is not set. "
                                    "Start Vaultrine from a desktop session, which sets it.")};
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return Error{ErrorKind::WriteFailed,
                     QStringLiteral("The browser cannot reach Vaultrine: the folder %1 cannot be made: %2.")
                             .arg(folder, QString::fromLocal8Bit(std::strerror(errno)))};
    struct stat status{};
    if (::lstat(name.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return Error{ErrorKind::Failed,
                     QStringLiteral("The browser cannot reach Vaultrine: %1 is no folder. Remove it "
                                    "and start Vaultrine again.")
                             .arg(folder)};
    if (status.st_uid != ::getuid())
        return Error{ErrorKind::Failed,
                     QStringLiteral("The browser cannot reach Vaultrine: the folder %1 belongs to "
                                    "another user. Remove it and start Vaultrine again.")
                             .arg(folder)};
    if ((status.st_mode & 077) != 0)
        return Error{ErrorKind::Failed,
                     QStringLiteral("The browser cannot reach Vaultrine: others may enter the folder "
                                    "%1 (mode %2). Make it yours alone with 'chmod 700 %1' and start "
                                    "Vaultrine again.")
                             .arg(folder, QString::number(status.st_mode & 0777, 8).rightJustified(4, u'0'))};
    return folder;
}

} // namespace RuntimeFolder
