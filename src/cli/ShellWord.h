#pragma once

#include <QString>

// A name or path placed in a command we suggest, so that pasting the command
// into a shell passes it as one word and runs nothing hidden in it.
namespace ShellWord {

// text in single quotes, each single quote in it written as '\''.
QString Quoted(const QString &text);

} // namespace ShellWord
