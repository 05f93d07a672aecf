#include "transfer/KeePassOtpFields.h"

#include "crypto/Base32.h"

#include <QUrl>
#include <QUrlQuery>

#include <cctype>

namespace KeePassOtpFields {

namespace {

struct Params {
    QByteArray secret;
    QString type = QStringLiteral("totp");
    QString algorithm = QStringLiteral("SHA1");
    QString digits = QStringLiteral("6");
    QString period = QStringLiteral("30");
    QString counter;
    QString encoder;
};

QString valueOf(const Fields &fields, const QString &key)
{
    for (const auto &[k, v] : fields)
        if (k == key)
            return v;
    return QString();
}

bool has(const Fields &fields, const QString &key)
{
    for (const auto &field : fields)
        if (field.first == key)
            return true;
    return false;
}

QString uriOf(const Params &p, const QString &title, const QString &userName)
{
    QString label = QString::fromLatin1(QUrl::toPercentEncoding(title));
    if (!userName.isEmpty())
        label += u':' + QString::fromLatin1(QUrl::toPercentEncoding(userName));
    QString secret = QString::fromLatin1(Base32::Encode(p.secret));
    while (secret.endsWith(u'='))
        secret.chop(1);
    QString uri = QStringLiteral("otpauth://%1/%2?secret=%3").arg(p.type, label, secret);
    if (p.type == u"hotp")
        uri += QStringLiteral("&counter=") + (p.counter.isEmpty() ? QStringLiteral("0") : p.counter);
    else
        uri += QStringLiteral("&period=") + p.period;
    uri += QStringLiteral("&digits=%1&algorithm=%2").arg(p.digits, p.algorithm);
    if (!p.encoder.isEmpty())
        uri += QStringLiteral("&encoder=") + p.encoder;
    return uri;
}

std::optional<QByteArray> fromBase32(const QString &text)
{
    const auto bytes = Base32::Decode(text.trimmed());
    if (!bytes || bytes.value().isEmpty())
        return std::nullopt;
    return bytes.value();
}

// KeePass 2's own fields.
std::optional<Found> keePass(const Fields &fields, const QString &title, const QString &userName)
{
    static const QString prefix = QStringLiteral("TimeOtp-");
    Params p;
    QString used;
    if (const QString utf8 = valueOf(fields, prefix + "Secret"); !utf8.isEmpty()) {
        p.secret = utf8.toUtf8();
        used = prefix + "Secret";
    } else if (const QString hex = valueOf(fields, prefix + "Secret-Hex"); !hex.isEmpty()) {
        const QByteArray digits = hex.simplified().remove(u' ').toLatin1();
        bool ok = digits.size() % 2 == 0 && !digits.isEmpty();
        for (const char c : digits)
            ok = ok && std::isxdigit(static_cast<unsigned char>(c));
        if (!ok)
            return std::nullopt;
        p.secret = QByteArray::fromHex(digits);
        used = prefix + "Secret-Hex";
    } else if (const QString b32 = valueOf(fields, prefix + "Secret-Base32"); !b32.isEmpty()) {
        const auto bytes = fromBase32(b32);
        if (!bytes)
            return std::nullopt;
        p.secret = *bytes;
        used = prefix + "Secret-Base32";
    } else if (const QString b64 = valueOf(fields, prefix + "Secret-Base64"); !b64.isEmpty()) {
        const auto decoded = QByteArray::fromBase64Encoding(b64.trimmed().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.isEmpty())
            return std::nullopt;
        p.secret = decoded.decoded;
        used = prefix + "Secret-Base64";
    } else {
        return std::nullopt;
    }
    Found found{QString(), {used}};
    if (const QString length = valueOf(fields, prefix + "Length"); !length.isEmpty()) {
        p.digits = length.trimmed();
        found.used << prefix + "Length";
    }
    if (const QString period = valueOf(fields, prefix + "Period"); !period.isEmpty()) {
        p.period = period.trimmed();
        found.used << prefix + "Period";
    }
    if (has(fields, prefix + "Algorithm")) {
        const QString name = valueOf(fields, prefix + "Algorithm").trimmed().toUpper();
        if (name == u"HMAC-SHA-256")
            p.algorithm = QStringLiteral("SHA256");
        else if (name == u"HMAC-SHA-512")
            p.algorithm = QStringLiteral("SHA512");
        else if (name != u"HMAC-SHA-1" && !name.isEmpty())
            return std::nullopt;
        found.used << prefix + "Algorithm";
    }
    found.otp = uriOf(p, title, userName);
    return found;
}

// The "otp" field: KeePassXC's URI as it is, or KeeOtp's query.
std::optional<Found> otpField(const Fields &fields, const QString &title, const QString &userName)
{
    const QString value = valueOf(fields, QStringLiteral("otp")).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    if (value.startsWith(QStringLiteral("otpauth://"), Qt::CaseInsensitive))
        return Found{value, {QStringLiteral("otp")}};
    const QUrlQuery query(value);
    if (!query.hasQueryItem(QStringLiteral("key")))
        return Found{value, {QStringLiteral("otp")}};
    const auto item = [&](const char *name) {
        return query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded).trimmed();
    };
    const auto secret = fromBase32(item("key"));
    if (!secret)
        return std::nullopt;
    Params p;
    p.secret = *secret;
    if (const QString size = item("size"); !size.isEmpty())
        p.digits = size;
    if (const QString step = item("step"); !step.isEmpty())
        p.period = step;
    if (const QString mode = item("otpHashMode").toUpper(); !mode.isEmpty())
        p.algorithm = mode;
    if (item("type").compare(QStringLiteral("hotp"), Qt::CaseInsensitive) == 0) {
        p.type = QStringLiteral("hotp");
        p.counter = item("counter");
    }
    return Found{uriOf(p, title, userName), {QStringLiteral("otp")}};
}

// KeeTrayTOTP's seed and settings.
std::optional<Found> trayTotp(const Fields &fields, const QString &title, const QString &userName)
{
    const QString seedKey = QStringLiteral("TOTP Seed");
    const QString settingsKey = QStringLiteral("TOTP Settings");
    const auto secret = fromBase32(valueOf(fields, seedKey));
    if (!secret)
        return std::nullopt;
    Params p;
    p.secret = *secret;
    Found found{QString(), {seedKey}};
    if (has(fields, settingsKey)) {
        const QStringList parts = valueOf(fields, settingsKey).split(u';');
        if (!parts.value(0).trimmed().isEmpty())
            p.period = parts.value(0).trimmed();
        if (const QString digits = parts.value(1).trimmed(); digits == u"S") {
            p.digits = QStringLiteral("5");
            p.encoder = QStringLiteral("steam");
        } else if (!digits.isEmpty()) {
            p.digits = digits;
        }
        found.used << settingsKey;
    }
    found.otp = uriOf(p, title, userName);
    return found;
}

} // namespace

std::optional<Found> Find(const Fields &fields, const QString &title, const QString &userName)
{
    if (auto found = otpField(fields, title, userName))
        return found;
    if (auto found = keePass(fields, title, userName))
        return found;
    return trayTotp(fields, title, userName);
}

} // namespace KeePassOtpFields
