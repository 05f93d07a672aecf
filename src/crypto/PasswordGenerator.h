#pragma once

#include <QString>

// New passwords for the window and the command line alike: characters drawn
// uniformly from the operating system's random source.
namespace PasswordGenerator {

constexpr int DefaultLength = 20;
constexpr int MinLength = 8;
constexpr int MaxLength = 128;

// Letters, digits and "&./:=?": what the compatible format carries, less the
// space and the field separator, so a generated password is stored exactly
// even where older readers look. With symbols, "!#$%*+-@_~" as well.
QString Alphabet(bool symbols);

// A password of length characters (clamped to MinLength..MaxLength).
QString Generate(int length = DefaultLength, bool symbols = false);

} // namespace PasswordGenerator
