#pragma once

// What vaultrine-cli and its clipboard helper say to each other. The helper
// links QtGui so that the command line does not have to.
//
// vaultrine-cli starts the helper from its own folder with "--seconds N" and
// nothing secret in its arguments or environment. The helper connects to the
// display and writes ReadyLine on standard output; when it cannot, it writes
// one line on standard error and exits 1. vaultrine-cli then writes the value,
// UTF-8, on the helper's standard input and closes it (closing it empty
// cancels). The helper puts the value on the clipboard, writes CopiedLine,
// keeps it there for N seconds, clears it unless something else was copied
// meanwhile, and exits 0.
namespace ClipHelperProtocol {

inline constexpr char ProgramName[] = "vaultrine-clip";
inline constexpr char ReadyLine[] = "ready\n";
inline constexpr char CopiedLine[] = "copied\n";
inline constexpr int DefaultSeconds = 20;
inline constexpr int MaxSeconds = 3600;

} // namespace ClipHelperProtocol
