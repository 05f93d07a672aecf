#pragma once

#include <QString>

// Text as it may safely reach a terminal: a stored field could otherwise move
// the cursor, rewrite the screen or reverse the order of what follows.
namespace TerminalText {

// C0 controls, DEL and C1 controls as \xHH; the bidirectional embeddings,
// overrides and isolates as \u{HHHH}; every other character, the backslash
// included, as it is. Escaping escaped text changes nothing.
QString Escaped(const QString &text);

} // namespace TerminalText
