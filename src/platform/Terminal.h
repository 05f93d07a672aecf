#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// The process's standard streams as the command line needs them: whether one
// is a terminal, and lines read from standard input, with the terminal's echo
// off for secrets.
namespace Terminal {

bool InputIsTerminal();
bool OutputIsTerminal();
bool ErrorIsTerminal();

// The size of the regular file standard output writes to; nothing when it is
// no regular file (a terminal, a pipe, a device).
std::optional<qint64> OutputFileSize();
// Cuts the regular file standard output writes to back to size, and goes on
// writing from there: output that was not written whole leaves no part behind.
void CutOutputFile(qint64 size);

// One line of standard input without its line end (LF or CR LF), decoded as
// UTF-8; nothing at the end of input. With echo off, what is typed is not
// shown; only the line end is echoed.
std::optional<QString> ReadLine(bool echo = true);

// The rest of standard input, up to its end, as bytes; nothing when it could
// not be read.
std::optional<QByteArray> ReadToEnd();

} // namespace Terminal
