#pragma once

#include "startup/SharedState.h"

#include <QString>

namespace StartupMode {

// True for an existing file longer than zero bytes; false for anything else,
// a folder or a path that cannot be asked about included. Never fails.
bool FileExists(const QString &tFile);

// Resets the shared state for a new run and picks the mode: plain when the
// plain data file exists, encrypted otherwise. Loads nothing.
void ChooseMode(SharedState &state);

} // namespace StartupMode
