#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// The one-time passwords that KeePass 2 and its plug-ins keep in an entry's
// string fields, as one otpauth:// URI:
// - KeePass 2 itself: TimeOtp-Secret (its UTF-8 bytes), or TimeOtp-Secret-Hex,
//   -Base32 or -Base64, with TimeOtp-Length, TimeOtp-Period and
//   TimeOtp-Algorithm (HMAC-SHA-1, HMAC-SHA-256, HMAC-SHA-512);
// - the field "otp": KeePassXC's otpauth:// URI as it is, or KeeOtp's
//   "key=SECRET&size=DIGITS&step=SECONDS" (with otpHashMode, type and counter
//   where given), told apart by their text;
// - KeeTrayTOTP: "TOTP Seed", a base32 secret, with "TOTP Settings" as
//   "PERIOD;DIGITS" (DIGITS "S" for Steam's codes).
namespace KeePassOtpFields {

using Fields = QList<std::pair<QString, QString>>;

struct Found {
    QString otp;
    // The keys of the fields the one-time password was made from.
    QStringList used;
};

// The first of the forms above that the fields hold with a secret that can be
// read, or nothing. The title and user name label the URI.
std::optional<Found> Find(const Fields &fields, const QString &title, const QString &userName);

} // namespace KeePassOtpFields
