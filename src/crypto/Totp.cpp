#include "crypto/Totp.h"

#include "crypto/Base32.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <QtEndian>

#include <optional>

namespace {

Error refused(const QString &reason)
{
    return Error{ErrorKind::Failed, reason};
}

Result<QByteArray> secretOf(const QString &base32)
{
    auto secret = Base32::Decode(base32);
    if (!secret)
        return secret.error();
    if (secret.value().isEmpty())
        return refused(QStringLiteral("The one-time password has no secret."));
    return secret;
}

std::optional<Totp::Algorithm> algorithmNamed(const QString &name)
{
    if (name.compare(QLatin1String("SHA1"), Qt::CaseInsensitive) == 0)
        return Totp::Algorithm::Sha1;
    if (name.compare(QLatin1String("SHA256"), Qt::CaseInsensitive) == 0)
        return Totp::Algorithm::Sha256;
    if (name.compare(QLatin1String("SHA512"), Qt::CaseInsensitive) == 0)
        return Totp::Algorithm::Sha512;
    return std::nullopt;
}

QCryptographicHash::Algorithm hashOf(Totp::Algorithm algorithm)
{
    switch (algorithm) {
    case Totp::Algorithm::Sha256:
        return QCryptographicHash::Sha256;
    case Totp::Algorithm::Sha512:
        return QCryptographicHash::Sha512;
    case Totp::Algorithm::Sha1:
        break;
    }
    return QCryptographicHash::Sha1;
}

// t mod period, from 0 to period - 1 for times before 1970 too.
qint64 intoPeriod(qint64 unixTime, qint64 period)
{
    const qint64 r = unixTime % period;
    return r < 0 ? r + period : r;
}

} // namespace

Totp::Totp(QByteArray secret, Algorithm algorithm, int digits, qint64 period)
    : m_secret(std::move(secret)), m_algorithm(algorithm), m_digits(digits), m_period(period)
{
}

Result<Totp> Totp::Parse(const QString &value)
{
    const QString text = value.trimmed();
    if (!text.contains(QLatin1String("://"))) {
        auto secret = secretOf(text);
        if (!secret)
            return secret.error();
        return Totp(std::move(secret).value(), Algorithm::Sha1, 6, 30);
    }

    const QUrl url(text);
    if (!url.isValid() || url.scheme() != QLatin1String("otpauth"))
        return refused(QStringLiteral("The one-time password must be an otpauth://totp/ URI or a "
                                      "base32 secret."));
    if (url.host() == QLatin1String("hotp"))
        return refused(QStringLiteral("The one-time password is counter-based "
                                      "(otpauth://hotp/); only time-based codes "
                                      "(otpauth://totp/) are supported."));
    if (url.host() != QLatin1String("totp"))
        return refused(QStringLiteral("The one-time password must be an otpauth://totp/ URI or a "
                                      "base32 secret."));

    std::optional<QString> secretText;
    Algorithm algorithm = Algorithm::Sha1;
    int digits = 6;
    qint64 period = 30;
    QStringList seen;
    for (const auto &[rawName, parameter] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        const QString name = rawName.toLower();
        if (seen.contains(name))
            return refused(QStringLiteral("The one-time password's URI gives \"%1\" twice.")
                                   .arg(name));
        seen << name;
        if (name == QLatin1String("secret")) {
            secretText = parameter;
        } else if (name == QLatin1String("algorithm")) {
            const auto named = algorithmNamed(parameter);
            if (!named)
                return refused(QStringLiteral("The one-time password's algorithm \"%1\" is not "
                                              "supported: use SHA1, SHA256 or SHA512.")
                                       .arg(parameter));
            algorithm = *named;
        } else if (name == QLatin1String("digits")) {
            bool ok = false;
            digits = parameter.toInt(&ok);
            if (!ok || digits < MinDigits || digits > MaxDigits)
                return refused(QStringLiteral("The one-time password's digits \"%1\" are not "
                                              "supported: a code has %2 to %3 digits.")
                                       .arg(parameter)
                                       .arg(MinDigits)
                                       .arg(MaxDigits));
        } else if (name == QLatin1String("period")) {
            bool ok = false;
            period = parameter.toLongLong(&ok);
            if (!ok || period <= 0)
                return refused(QStringLiteral("The one-time password's period \"%1\" is not a "
                                              "whole number of seconds above zero.")
                                       .arg(parameter));
        }
    }
    if (!secretText)
        return refused(QStringLiteral("The one-time password's URI has no secret."));
    auto secret = secretOf(*secretText);
    if (!secret)
        return secret.error();
    return Totp(std::move(secret).value(), algorithm, digits, period);
}

QString Totp::CodeAt(qint64 unixTime) const
{
    const qint64 counter = (unixTime - intoPeriod(unixTime, m_period)) / m_period;
    QByteArray message(8, Qt::Uninitialized);
    qToBigEndian(quint64(counter), message.data());
    const QByteArray mac =
            QMessageAuthenticationCode::hash(message, m_secret, hashOf(m_algorithm));
    // Dynamic truncation: 31 bits from the offset the last nibble gives.
    const int offset = mac.back() & 0x0F;
    const quint32 bits = qFromBigEndian<quint32>(mac.constData() + offset) & 0x7FFFFFFF;
    quint32 modulus = 1;
    for (int i = 0; i < m_digits; ++i)
        modulus *= 10;
    return QStringLiteral("%1").arg(bits % modulus, m_digits, 10, QLatin1Char('0'));
}

qint64 Totp::SecondsLeft(qint64 unixTime) const
{
    return m_period - intoPeriod(unixTime, m_period);
}
