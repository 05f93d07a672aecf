#pragma once

#include "Result.h"

#include <QString>

// MD5 with one difference from RFC 1321: the chaining addition after each block
// keeps its carries, and the 32-digit output is cut from those unreduced sums.
// Stored check digests depend on that difference.
namespace MD5 {

// Texts of this many characters or more are refused: their bit count does not
// fit the sixteen bits the digest keeps it in.
inline constexpr qsizetype MaxTextLength = 4095;

// 32 upper-case hexadecimal digits, computed on native words.
Result<QString> MD5String(const QString &text);

// The same digest computed step by step on word texts. Slow; it exists so the
// native path can be held against the word-text rules.
Result<QString> MD5StringByWordText(const QString &text);

// One step of rounds 1 to 4: a is replaced by the step's result.
void MD5FF(QString &a, const QString &b, const QString &c, const QString &d, const QString &x,
           const QString &t, int s);
void MD5GG(QString &a, const QString &b, const QString &c, const QString &d, const QString &x,
           const QString &t, int s);
void MD5HH(QString &a, const QString &b, const QString &c, const QString &d, const QString &x,
           const QString &t, int s);
void MD5II(QString &a, const QString &b, const QString &c, const QString &d, const QString &x,
           const QString &t, int s);

// b + ((a + f + x + t) rotated left by s), modulo 2^32, as eight digits.
QString MD5Step(const QString &f, const QString &a, const QString &b, const QString &x,
                const QString &t, int s);

} // namespace MD5
