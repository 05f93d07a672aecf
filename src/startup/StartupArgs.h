#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class PlatformServices;

// The window's command line: vaultrine [--dir DIR].
namespace StartupArgs {

// The folder the data files live in: DIR, or the program's folder without
// --dir. Wrong arguments, or a DIR that is not an existing folder, are said
// in a message box and end the program with status 2; then there is none.
// arguments: the words after the program's name.
std::optional<QString> DataFolder(const QStringList &arguments, PlatformServices &platform);

} // namespace StartupArgs
