#include "crypto/Base32.h"
#include "crypto/Totp.h"

#include <QTest>

namespace {

// RFC 6238's seeds: the ASCII digits repeated to each hash's own length.
QByteArray seed(int length)
{
    QByteArray bytes;
    while (bytes.size() < length)
        bytes.append("1234567890");
    return bytes.left(length);
}

QString uriFor(const char *algorithm, int seedLength)
{
    return QStringLiteral("otpauth://totp/Example:alice@example.org?secret=%1&issuer=Example"
                          "&algorithm=%2&digits=8&period=30")
            .arg(QString::fromLatin1(Base32::Encode(seed(seedLength))).remove('='),
                 QLatin1String(algorithm));
}

// A secret to go with the parsing cases: "12345678901234567890".
const QString Secret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";

} // namespace

class TestTotp : public QObject {
    Q_OBJECT
private slots:
    void rfc6238_data();
    void rfc6238();
    void parsed_data();
    void parsed();
    void refused_data();
    void refused();
    void secondsLeft_data();
    void secondsLeft();
};

void TestTotp::rfc6238_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<QString>("code");
    struct Row {
        qint64 time;
        const char *sha1, *sha256, *sha512;
    };
    // RFC 6238, Appendix B.
    const Row table[] = {
            {59, "94287082", "46119246", "90693936"},
            {1111111109, "07081804", "68084774", "25091201"},
            {1111111111, "14050471", "67062674", "99943326"},
            {1234567890, "89005924", "91819424", "93441116"},
            {2000000000, "69279037", "90698825", "38618901"},
            {20000000000, "65353130", "77737706", "47863826"},
    };
    for (const Row &row : table) {
        const auto time = static_cast<long long>(row.time);
        QTest::addRow("SHA1 at %lld", time) << uriFor("SHA1", 20) << row.time << row.sha1;
        QTest::addRow("SHA256 at %lld", time) << uriFor("SHA256", 32) << row.time << row.sha256;
        QTest::addRow("SHA512 at %lld", time) << uriFor("SHA512", 64) << row.time << row.sha512;
    }
}

void TestTotp::rfc6238()
{
    QFETCH(QString, uri);
    QFETCH(qint64, time);
    QFETCH(QString, code);
    const auto totp = Totp::Parse(uri);
    QVERIFY2(totp.ok(), qPrintable(totp.ok() ? QString() : totp.error().reason));
    QCOMPARE(totp.value().CodeAt(time), code);
}

void TestTotp::parsed_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<int>("digits");
    QTest::addColumn<qint64>("period");
    // The SHA-1 code at 59 s, 6 digits of RFC 6238's first row, for every
    // value that means the defaults.
    QTest::addColumn<QString>("codeAt59");
    const int sha1 = int(Totp::Algorithm::Sha1);
    QTest::newRow("bare secret") << Secret << sha1 << 6 << qint64(30) << "287082";
    QTest::newRow("bare secret, lower case in groups")
            << "gezd gnbv gy3t qojq gezd gnbv gy3t qojq" << sha1 << 6 << qint64(30) << "287082";
    QTest::newRow("bare secret, spaces around") << "  " + Secret + "\n" << sha1 << 6 << qint64(30)
                                                << "287082";
    QTest::newRow("URI, defaults") << "otpauth://totp/Example?secret=" + Secret << sha1 << 6
                                   << qint64(30) << "287082";
    QTest::newRow("URI without label") << "otpauth://totp?secret=" + Secret << sha1 << 6
                                       << qint64(30) << "287082";
    QTest::newRow("URI, label with space and colon")
            << "otpauth://totp/ACME%20Co:john.doe@example.com?secret=" + Secret + "&issuer=ACME%20Co"
            << sha1 << 6 << qint64(30) << "287082";
    QTest::newRow("URI in capitals, keys in any case")
            << "OTPAUTH://TOTP/X?SECRET=" + Secret + "&Algorithm=sha1&DIGITS=6&Period=30" << sha1
            << 6 << qint64(30) << "287082";
    QTest::newRow("URI, secret with encoded spaces and padding")
            << "otpauth://totp/X?secret=GEZD%20GNBV%20GY3T%20QOJQ%20GEZD%20GNBV%20GY3T%20QOJQ%3D"
            << sha1 << 6 << qint64(30) << "287082";
    QTest::newRow("URI, unknown parameters ignored")
            << "otpauth://totp/X?image=x.png&secret=" + Secret + "&counter=5" << sha1 << 6
            << qint64(30) << "287082";
    QTest::newRow("SHA256, 7 digits, 60 s")
            << "otpauth://totp/X?secret=" + Secret + "&algorithm=SHA256&digits=7&period=60"
            << int(Totp::Algorithm::Sha256) << 7 << qint64(60) << QString();
    QTest::newRow("sha512 in lower case, 8 digits")
            << "otpauth://totp/X?secret=" + Secret + "&algorithm=sha512&digits=8"
            << int(Totp::Algorithm::Sha512) << 8 << qint64(30) << QString();
    QTest::newRow("period of one second") << "otpauth://totp/X?secret=" + Secret + "&period=1"
                                          << sha1 << 6 << qint64(1) << QString();
}

void TestTotp::parsed()
{
    QFETCH(QString, value);
    QFETCH(int, algorithm);
    QFETCH(int, digits);
    QFETCH(qint64, period);
    QFETCH(QString, codeAt59);
    const auto totp = Totp::Parse(value);
    QVERIFY2(totp.ok(), qPrintable(totp.ok() ? QString() : totp.error().reason));
    QCOMPARE(int(totp.value().HashAlgorithm()), algorithm);
    QCOMPARE(totp.value().Digits(), digits);
    QCOMPARE(totp.value().Period(), period);
    const QString code = totp.value().CodeAt(59);
    QCOMPARE(code.size(), digits);
    if (!codeAt59.isEmpty())
        QCOMPARE(code, codeAt59);
}

void TestTotp::refused_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("reason");
    const QString uri = "otpauth://totp/X?secret=" + Secret;
    QTest::newRow("hotp") << "otpauth://hotp/X?secret=" + Secret + "&counter=0"
                          << "counter-based (otpauth://hotp/)";
    QTest::newRow("HOTP in capitals") << "OTPAUTH://HOTP/X?secret=" + Secret
                                      << "counter-based (otpauth://hotp/)";
    QTest::newRow("another otpauth type") << "otpauth://steam/X?secret=" + Secret
                                          << "must be an otpauth://totp/ URI or a base32 secret";
    QTest::newRow("another scheme") << "otpauth-migration://offline?data=CjEKCkhlbGxv"
                                    << "must be an otpauth://totp/ URI or a base32 secret";
    QTest::newRow("a web address") << "https://example.org/?secret=" + Secret
                                   << "must be an otpauth://totp/ URI or a base32 secret";
    QTest::newRow("bare secret not base32") << "GEZDGNBVGY3TQOJ1"
                                            << "Character 16 of the secret is not base32";
    QTest::newRow("URI secret not base32") << "otpauth://totp/X?secret=GEZD-GNBV"
                                           << "Character 5 of the secret is not base32";
    QTest::newRow("bare secret, impossible length") << "GEZDGNBVG" << "has 9 base32 characters";
    QTest::newRow("empty value") << "" << "has no secret";
    QTest::newRow("spaces only") << "   " << "has no secret";
    QTest::newRow("empty secret parameter") << "otpauth://totp/X?secret=&digits=6"
                                            << "has no secret";
    QTest::newRow("padding only") << "otpauth://totp/X?secret=%3D%3D" << "has no secret";
    QTest::newRow("no secret parameter") << "otpauth://totp/X?digits=6" << "URI has no secret";
    QTest::newRow("secret twice") << uri + "&secret=MZXW6YTB" << "gives \"secret\" twice";
    QTest::newRow("digits twice, other case") << uri + "&digits=6&Digits=8"
                                              << "gives \"digits\" twice";
    QTest::newRow("MD5") << uri + "&algorithm=MD5" << "algorithm \"MD5\" is not supported";
    QTest::newRow("SHA-256 with a hyphen") << uri + "&algorithm=SHA-256"
                                           << "algorithm \"SHA-256\" is not supported";
    QTest::newRow("empty algorithm") << uri + "&algorithm=" << "algorithm \"\" is not supported";
    QTest::newRow("5 digits") << uri + "&digits=5" << "digits \"5\" are not supported";
    QTest::newRow("9 digits") << uri + "&digits=9" << "digits \"9\" are not supported";
    QTest::newRow("digits not a number") << uri + "&digits=six" << "digits \"six\" are not supported";
    QTest::newRow("period 0") << uri + "&period=0" << "period \"0\" is not a whole number";
    QTest::newRow("negative period") << uri + "&period=-30" << "period \"-30\" is not a whole number";
    QTest::newRow("fractional period") << uri + "&period=30.5"
                                       << "period \"30.5\" is not a whole number";
}

void TestTotp::refused()
{
    QFETCH(QString, value);
    QFETCH(QString, reason);
    const auto totp = Totp::Parse(value);
    QVERIFY(!totp.ok());
    QVERIFY2(totp.error().reason.contains(reason), qPrintable(totp.error().reason));
    // The reason never repeats the secret.
    QVERIFY(!totp.error().reason.contains(Secret.left(8)));
}

void TestTotp::secondsLeft_data()
{
    QTest::addColumn<qint64>("period");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<qint64>("left");
    QTest::addColumn<qint64>("sameCodeUntil");
    QTest::newRow("start of a period") << qint64(30) << qint64(60) << qint64(30) << qint64(89);
    QTest::newRow("last second") << qint64(30) << qint64(89) << qint64(1) << qint64(89);
    QTest::newRow("middle") << qint64(30) << qint64(75) << qint64(15) << qint64(89);
    QTest::newRow("RFC time, last second") << qint64(30) << qint64(1111111109) << qint64(1)
                                           << qint64(1111111109);
    QTest::newRow("60 s period") << qint64(60) << qint64(1234567890) << qint64(30)
                                 << qint64(1234567919);
    QTest::newRow("1 s period") << qint64(1) << qint64(1000) << qint64(1) << qint64(1000);
    QTest::newRow("before 1970") << qint64(30) << qint64(-1) << qint64(1) << qint64(-1);
    QTest::newRow("before 1970, start") << qint64(30) << qint64(-30) << qint64(30) << qint64(-1);
}

void TestTotp::secondsLeft()
{
    QFETCH(qint64, period);
    QFETCH(qint64, time);
    QFETCH(qint64, left);
    QFETCH(qint64, sameCodeUntil);
    const Totp totp =
            Totp::Parse(QStringLiteral("otpauth://totp/X?secret=%1&period=%2").arg(Secret).arg(period))
                    .value();
    QCOMPARE(totp.SecondsLeft(time), left);
    QCOMPARE(time + left - 1, sameCodeUntil);
    // The code holds through the seconds left and changes right after (the
    // secret's codes of neighbouring periods differ for these times).
    QCOMPARE(totp.CodeAt(sameCodeUntil), totp.CodeAt(time));
    QVERIFY(totp.CodeAt(sameCodeUntil + 1) != totp.CodeAt(time));
}

QTEST_APPLESS_MAIN(TestTotp)
#include "tst_totp.moc"
