#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class PlatformServices;

// The window's command line: vaultrine [--dir DIR] [--help].
namespace StartupArgs {

// The folder the data files live in: DIR as an absolute path, or the
// program's folder without --dir. Wrong arguments, or a DIR that is not an
// existing folder, are said in a message box and end the program with status
// 2; --help shows the usage and ends it with 0; then there is none.
// arguments: the words after the program's name.
std::optional<QString> DataFolder(const QStringList &arguments, PlatformServices &platform);

} // namespace StartupArgs
