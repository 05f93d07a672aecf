#pragma once

#include <QString>

#include <optional>

// The process's standard streams as the command line needs them: whether one
// is a terminal, and lines read from standard input, with the terminal's echo
// off for secrets.
namespace Terminal {

bool InputIsTerminal();
bool OutputIsTerminal();

// One line of standard input without its line end (LF or CR LF), decoded as
// UTF-8; nothing at the end of input. With echo off, what is typed is not
// shown; only the line end is echoed.
std::optional<QString> ReadLine(bool echo = true);

} // namespace Terminal
