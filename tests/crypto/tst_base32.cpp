/*
 * Tests Base32::Encode and Base32::Decode on the RFC 4648 test vectors in both directions, on the
 * looser input Decode accepts (any case, missing or partial padding, spaces including the no-break
 * space), on the reasons it gives for refusing text, and on a round trip over every byte value at
 * many lengths. Decode returns a result that carries either a value or an error with a reason.
 */
#include "crypto/Base32.h"

#include <QTest>

class TestBase32 : public QObject {
    Q_OBJECT
private slots:
    void rfc4648_data();
    void rfc4648();
    void acceptedAsAuthenticatorsDo_data();
    void acceptedAsAuthenticatorsDo();
    void refused_data();
    void refused();
    void everyByteComesBack();
};

void TestBase32::rfc4648_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("f") << QByteArray("f") << QByteArray("MY======");
    QTest::newRow("fo") << QByteArray("fo") << QByteArray("MZXQ====");
    QTest::newRow("foo") << QByteArray("foo") << QByteArray("MZXW6===");
    QTest::newRow("foob") << QByteArray("foob") << QByteArray("MZXW6YQ=");
    QTest::newRow("fooba") << QByteArray("fooba") << QByteArray("MZXW6YTB");
    // Six bytes are 48 bits, ten base32 characters, padded with six "=" to the next multiple of
    // eight.
    QTest::newRow("foobar") << QByteArray("foobar") << QByteArray("MZXW6YTBOI======");
}

void TestBase32::rfc4648()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, encoded);
    QCOMPARE(Base32::Encode(bytes), encoded);
    const auto decoded = Base32::Decode(QString::fromLatin1(encoded));
    QVERIFY(decoded.ok());
    QCOMPARE(decoded.value(), bytes);
}

void TestBase32::acceptedAsAuthenticatorsDo_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("lower case") << "mzxw6ytboi" << QByteArray("foobar");
    QTest::newRow("mixed case") << "MzXw6YtBoI======" << QByteArray("foobar");
    // Seven characters carry 35 bits, enough for four whole bytes; the three leftover bits are
    // dropped.
    QTest::newRow("no padding") << "MZXW6YQ" << QByteArray("foob");
    QTest::newRow("partial padding") << "MY==" << QByteArray("f");
    QTest::newRow("groups of four") << "MZXW 6YTB OI" << QByteArray("foobar");
    QTest::newRow("spaces around") << "  MZXW6===  " << QByteArray("foo");
    // Spaces are dropped even between padding characters.
    QTest::newRow("space inside padding") << "MZXQ == ==" << QByteArray("fo");
    QTest::newRow("no-break space from a web page")
            << QString("MZXW") + QChar(0x00A0) + "6YTB" << QByteArray("fooba");
    // Text with no base32 characters at all decodes to an empty array, not an error.
    QTest::newRow("only spaces") << "   " << QByteArray();
}

void TestBase32::acceptedAsAuthenticatorsDo()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const auto decoded = Base32::Decode(text);
    // The reason is read only when decoding failed, so error() is never asked of a successful
    // result.
    QVERIFY2(decoded.ok(), qPrintable(decoded.ok() ? QString() : decoded.error().reason));
    QCOMPARE(decoded.value(), bytes);
}

void TestBase32::refused_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    // Positions count from 1 over the text as given: in MZXW1YTB the "1" is character 5.
    QTest::newRow("digit 1") << "MZXW1YTB" << "Character 5 of the secret is not base32";
    QTest::newRow("digit 0") << "0ZXW6YTB" << "Character 1 of the secret is not base32";
    QTest::newRow("digit 8") << "MZXW6YT8" << "Character 8 of the secret is not base32";
    QTest::newRow("hyphen") << "MZXW-6YTB" << "Character 5 of the secret is not base32";
    QTest::newRow("base64 plus") << "MZXW+YTB" << "Character 5 of the secret is not base32";
    // É is a letter but not in A–Z, so it is refused like a digit.
    QTest::newRow("accented letter") << QString::fromUtf8("MZXWÉYTB")
                                     << "Character 5 of the secret is not base32";
    // M, Y and six "=" fill characters 1 to 8, so the M that follows is character 9.
    QTest::newRow("text after padding") << "MY======MY" << "goes on after its \"=\" padding at character 9";
    // Counts of 1, 3 or 6 modulo 8 cannot end on whole bytes; 9 and 14 leave 1 and 6 after full
    // groups of eight.
    QTest::newRow("one character") << "M" << "has 1 base32 characters";
    QTest::newRow("three characters") << "MZX" << "has 3 base32 characters";
    QTest::newRow("nine characters") << "MZXW6YTBO" << "has 9 base32 characters";
    QTest::newRow("fourteen characters") << "MZXW6YTBOIMZXW" << "has 14 base32 characters";
}

void TestBase32::refused()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);
    const auto decoded = Base32::Decode(text);
    QVERIFY(!decoded.ok());
    // Only part of the reason is matched, so the wording around it may vary.
    QVERIFY2(decoded.error().reason.contains(reason), qPrintable(decoded.error().reason));
}

void TestBase32::everyByteComesBack()
{
    // Every length from 0 to 40 (each remainder of 5 several times) over
    // every byte value.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    for (qsizetype length = 0; length <= 40; ++length)
        for (qsizetype start = 0; start + length <= all.size(); start += 37) {
            const QByteArray bytes = all.mid(start, length);
            const QByteArray encoded = Base32::Encode(bytes);
            // Encode always pads to whole groups of eight.
            QCOMPARE(encoded.size() % 8, 0);
            QCOMPARE(Base32::Decode(QString::fromLatin1(encoded)).value(), bytes);
            // The same text lower-cased and stripped of padding must decode to the same bytes.
            QCOMPARE(Base32::Decode(QString::fromLatin1(encoded).toLower().remove('=')).value(),
                     bytes);
        }
}

QTEST_APPLESS_MAIN(TestBase32)
#include "tst_base32.moc"
