#pragma once

#include "Result.h"

#include <QString>

// The user's folder for the browser's socket: $XDG_RUNTIME_DIR/vaultrine,
// which only its owner may enter. The window that serves holds a lock on it.
namespace RuntimeFolder {

// The folder's path; empty when XDG_RUNTIME_DIR is unset.
QString Path();
// The socket the window listens on, in that folder; empty as Path is.
QString SocketPath();

// Makes the folder, mode 0700, when it is missing. Refused with a message
// when XDG_RUNTIME_DIR is unset, or the folder is no folder, belongs to
// another user or may be entered by others.
Result<QString> Prepare();

} // namespace RuntimeFolder
