#pragma once

#include <QString>

// New passwords for the window and the command line alike: characters drawn
// uniformly from the operating system's random source.
namespace PasswordGenerator {

// Letters and digits alone need 24 characters to be rated strong every time by
// the strength estimate (at 20, about one in 750 is rated only good).
constexpr int DefaultLength = 24;
constexpr int MinLength = 8;
constexpr int MaxLength = 128;

// The characters that read alike in many fonts; left out on request.
inline constexpr char16_t Lookalikes[] = u"Il1O0";

struct Choice {
    // "&./:=?!#$%*+-@_~" as well, and at least one character that is neither
    // a letter nor a digit.
    bool symbols = false;
    // Without "I", "l", "1", "O" and "0".
    bool withoutLookalikes = false;
};

// Letters and digits, which every site takes and the compatible format carries
// exactly, so a generated password is stored exactly even where older readers
// look. The choice adds symbols or takes away the look-alikes.
QString Alphabet(Choice choice = {});

// A password of length characters (clamped to MinLength..MaxLength) with at
// least one letter, one digit and, when asked, one symbol.
QString Generate(int length = DefaultLength, Choice choice = {});

} // namespace PasswordGenerator
