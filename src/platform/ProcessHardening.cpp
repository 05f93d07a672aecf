#include "platform/ProcessHardening.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#endif

namespace ProcessHardening {

Status Apply()
{
#ifdef Q_OS_LINUX
    const rlimit noCore{0, 0};
    if (setrlimit(RLIMIT_CORE, &noCore) != 0)
        return Error{ErrorKind::Failed,
                     QStringLiteral("core dumps could not be turned off: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)))};
    if (prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        return Error{ErrorKind::Failed,
                     QStringLiteral("the process could not be made undumpable: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)))};
#endif
    return {};
}

} // namespace ProcessHardening
