#pragma once

#include "Result.h"

#include <QString>

// The check digest that heads the encrypted data file: the first sixteen digits
// of the digest of the first entry's stored line, in clear.
namespace CheckSum {

inline constexpr qsizetype Length = 16;

Result<QString> HashString(const QString &text);
Result<QString> GetCheckSum(const QString &text);

// True when line's check digest equals eSum exactly, letter case included; sets
// digestChecked at the first match and never resets it.
bool CheckMD5(const QString &nLine, const QString &eSum, bool &digestChecked);

// True for sixteen characters of 0-9 and A-F: the form every check digest has.
bool IsWellFormed(const QString &eSum);

} // namespace CheckSum
