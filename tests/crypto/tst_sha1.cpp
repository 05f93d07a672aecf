#include "crypto/SHA1.h"

#include <QRandomGenerator>
#include <QTest>

class TestSHA1 : public QObject {
    Q_OBJECT
private slots:
    void binary_data();
    void binary();
    void hexNot_data();
    void hexNot();
    void hexRotL_data();
    void hexRotL();
    void exactOnEightDigitWords();
};

namespace {

QString hex8(quint32 v)
{
    return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

void TestSHA1::binary_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("y");
    QTest::addColumn<QString>("result");
    QTest::newRow("add, no carry") << "add" << "00000001" << "00000002" << "00000003";
    QTest::newRow("add, carry out grows") << "add" << "FFFFFFFF" << "00000001" << "100000000";
    QTest::newRow("add, lower case read") << "add" << "efcdab89" << "00000001" << "EFCDAB8A";
    QTest::newRow("add, aligned right") << "add" << "1" << "FFFFFFFF" << "100000000";
    QTest::newRow("add, nine digits") << "add" << "1FFFFFFFF" << "00000001" << "200000000";
    QTest::newRow("add, F in front carries") << "add" << "FFFFFFFFF" << "1" << "1000000000";
    QTest::newRow("add32 keeps eight") << "add32" << "FFFFFFFF" << "00000002" << "00000001";
    QTest::newRow("add32 short") << "add32" << "1" << "2" << "3";
    QTest::newRow("and, longer cut") << "and" << "1FFFFFFFF" << "0F0F0F0F" << "0F0F0F0F";
    QTest::newRow("and, short") << "and" << "FF" << "A5A5A5A5" << "A5";
    QTest::newRow("or, lead copied") << "or" << "2ABCDEF01" << "10000000" << "2BBCDEF01";
    QTest::newRow("or, lead copied as is") << "or" << "a00000000" << "00000001" << "a00000001";
    QTest::newRow("xor, lead copied") << "xor" << "300000000" << "FFFFFFFF" << "3FFFFFFFF";
    QTest::newRow("xor, lower case") << "xor" << "abcdef01" << "ABCDEF01" << "00000000";
}

void TestSHA1::binary()
{
    QFETCH(QString, op);
    QFETCH(QString, x);
    QFETCH(QString, y);
    QFETCH(QString, result);
    QString got;
    if (op == "add")
        got = SHA1::HexAdd(x, y);
    else if (op == "add32")
        got = SHA1::HexAdd32(x, y);
    else if (op == "and")
        got = SHA1::HexAnd(x, y);
    else if (op == "or")
        got = SHA1::HexOr(x, y);
    else
        got = SHA1::HexXor(x, y);
    QCOMPARE(got, result);
}

void TestSHA1::hexNot_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("result");
    QTest::newRow("eight") << "0F0F0F0F" << "F0F0F0F0";
    QTest::newRow("short filled") << "F" << "FFFFFFF0";
    QTest::newRow("long cut") << "100000000" << "FFFFFFFF";
    QTest::newRow("lower") << "abcdef01" << "543210FE";
}

void TestSHA1::hexNot()
{
    QFETCH(QString, x);
    QFETCH(QString, result);
    QCOMPARE(SHA1::HexNot(x), result);
}

void TestSHA1::hexRotL_data()
{
    QTest::addColumn<QString>("x");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("result");
    QTest::newRow("zero unchanged, even long and lower") << "1abcdef01" << 0 << "1abcdef01";
    QTest::newRow("32 unchanged") << "abcdef01" << 32 << "abcdef01";
    QTest::newRow("one bit") << "80000001" << 1 << "00000003";
    QTest::newRow("four bits") << "12345678" << 4 << "23456781";
    QTest::newRow("long cut") << "112345678" << 4 << "23456781";
    QTest::newRow("short filled") << "1" << 31 << "80000000";
    QTest::newRow("reduced mod 32") << "12345678" << 36 << "23456781";
}

void TestSHA1::hexRotL()
{
    QFETCH(QString, x);
    QFETCH(int, n);
    QFETCH(QString, result);
    QCOMPARE(SHA1::HexRotL(x, n), result);
}

void TestSHA1::exactOnEightDigitWords()
{
    QRandomGenerator rng(5);
    for (int i = 0; i < 2000; ++i) {
        const quint32 a = rng.generate(), b = rng.generate();
        const int n = rng.bounded(1, 32);
        QCOMPARE(SHA1::HexAdd32(hex8(a), hex8(b)), hex8(a + b));
        QCOMPARE(SHA1::HexAnd(hex8(a), hex8(b)), hex8(a & b));
        QCOMPARE(SHA1::HexOr(hex8(a), hex8(b)), hex8(a | b));
        QCOMPARE(SHA1::HexXor(hex8(a), hex8(b)), hex8(a ^ b));
        QCOMPARE(SHA1::HexNot(hex8(a)), hex8(~a));
        QCOMPARE(SHA1::HexRotL(hex8(a), n), hex8((a << n) | (a >> (32 - n))));
    }
}

QTEST_APPLESS_MAIN(TestSHA1)
#include "tst_sha1.moc"
