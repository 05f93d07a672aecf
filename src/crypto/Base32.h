#pragma once

#include "Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

// Base32 of RFC 4648 (the letters A to Z and the digits 2 to 7), the form in
// which sites hand out one-time-password secrets.
namespace Base32 {

// Upper case, padded with "=" to a multiple of eight characters.
QByteArray Encode(QByteArrayView bytes);

// Decodes text as authenticator apps take it: letters of either case, spaces
// anywhere (sites show secrets in groups), the "=" padding at the end present,
// partial or missing. Any other character, text after the padding, and a
// length that no encoding gives are refused with a reason that names the
// position, never the text.
Result<QByteArray> Decode(QStringView text);

} // namespace Base32
