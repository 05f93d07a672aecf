#pragma once

#include <QString>

// 32-bit word operations on words written as hexadecimal text, most significant
// digit first. Digits of either case are read; every computed digit is written
// in upper case. Length rules matter: the digest's output is cut from word texts
// that may be longer than eight digits.
namespace SHA1 {

// The exact sum; one more leading "1" when the leftmost position carries.
QString HexAdd(const QString &x, const QString &y);
// The last eight digits of HexAdd: the sum modulo 2^32.
QString HexAdd32(const QString &x, const QString &y);
// The longer text loses leading digits down to the shorter's length.
QString HexAnd(const QString &x, const QString &y);
// The longer text's extra leading digits are copied unchanged.
QString HexOr(const QString &x, const QString &y);
QString HexXor(const QString &x, const QString &y);
// The complement of the last eight digits, zero-filled to eight.
QString HexNot(const QString &x);
// 32-bit left rotation of the last eight digits; n = 0 returns x unchanged.
QString HexRotL(const QString &x, int n);

} // namespace SHA1
