#include "platform/LocalAddress.h"

#include <QFile>

#include <cstring>
#include <sys/socket.h>

std::optional<sockaddr_un> LocalAddress(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return address;
}
