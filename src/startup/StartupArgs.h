#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class PlatformServices;

// The window's command line: vaultrine [--dir DIR] [--help] [--version].
// arguments: the words after the program's name.
namespace StartupArgs {

// What --help or --version asks to print, the first of them given; nothing
// when neither is. Needs no display: main prints it before any window exists.
std::optional<QString> Information(const QStringList &arguments, const QString &version);

// The folder the data files live in: DIR as an absolute path, or the
// program's folder without --dir. Wrong arguments, or a DIR that is not an
// existing folder, are said in a message box and end the program with status
// 2; then there is none.
std::optional<QString> DataFolder(const QStringList &arguments, PlatformServices &platform);

} // namespace StartupArgs
