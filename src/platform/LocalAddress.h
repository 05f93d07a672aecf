#pragma once

#include <QString>

#include <optional>
#include <sys/un.h>

// The address of the local (AF_UNIX) stream socket at path, as both ends of
// the browser's connection need it; nothing when the path is too long for one.
std::optional<sockaddr_un> LocalAddress(const QString &path);
