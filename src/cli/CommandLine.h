#pragma once

#include <QString>
#include <QStringList>

class Console;

// vaultrine-cli [--dir DIR] COMMAND [options] [arguments]
namespace CommandLine {

// The command named by the words after the program's name; empty when none is.
QString CommandName(const QStringList &words);

// Runs the command the words name; returns the exit status.
int Run(const QStringList &words, Console &console);

} // namespace CommandLine
