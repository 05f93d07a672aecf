#pragma once

#include <QString>
#include <QStringList>

class Console;

// vaultrine-cli [--dir DIR] COMMAND [options] [arguments]
namespace CommandLine {

// Runs the command the words name; returns the exit status.
int Run(const QStringList &words, Console &console);

} // namespace CommandLine
