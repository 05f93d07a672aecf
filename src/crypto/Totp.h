#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>

// A time-based one-time password (RFC 6238): the secret and the parameters
// from which the code of any moment is computed.
class Totp {
public:
    enum class Algorithm { Sha1, Sha256, Sha512 };

    // An otpauth://totp/LABEL?secret=...&algorithm=...&digits=...&period=...
    // URI, or a bare base32 secret (SHA-1, 6 digits, 30 s). Parameter names
    // and the algorithm's name are read without regard to letter case;
    // issuer and other parameters are ignored. Refused with a reason: a
    // counter-based (otpauth://hotp/) or other URI, a missing, empty or
    // non-base32 secret, an algorithm other than SHA1, SHA256 and SHA512,
    // digits outside 6 to 8, a period that is not a whole number of seconds
    // above zero, and a parameter given twice.
    static Result<Totp> Parse(const QString &value);

    // The code at unixTime (seconds since 1970), zero-padded to Digits().
    QString CodeAt(qint64 unixTime) const;
    // The seconds from unixTime until the code changes: 1 to Period().
    qint64 SecondsLeft(qint64 unixTime) const;

    Algorithm HashAlgorithm() const { return m_algorithm; }
    int Digits() const { return m_digits; }
    qint64 Period() const { return m_period; }

    static constexpr int MinDigits = 6;
    static constexpr int MaxDigits = 8;

private:
    Totp(QByteArray secret, Algorithm algorithm, int digits, qint64 period);

    QByteArray m_secret;
    Algorithm m_algorithm;
    int m_digits;
    qint64 m_period;
};
