#include "platform/PeerCredentials.h"

#include <sys/socket.h>
#include <unistd.h>

namespace PeerCredentials {

std::optional<uint> PeerUid(qintptr descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (descriptor < 0
        || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials)
        return std::nullopt;
    return uint(credentials.uid);
}

uint OwnUid()
{
    return uint(::getuid());
}

bool Accepts(std::optional<uint> peerUid, uint ownUid)
{
    return peerUid && *peerUid == ownUid;
}

} // namespace PeerCredentials
