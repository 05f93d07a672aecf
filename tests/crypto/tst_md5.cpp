/*
 * Tests MD5::MD5String, an MD5 worked on hex strings over the Windows-1252 bytes of its text,
 * against known digests and QCryptographicHash. Its chaining words can carry past 32 bits into
 * nine or ten hex digits, so wordDigits explains each eight-digit output group from the matching
 * RFC 1321 group and a carry count; with no carry the output equals the RFC digest. Further tests
 * cover the 4095-character limit, the MD5StringByWordText path, single step operations and the
 * AnsiCodePage byte mapping.
 */
#include "crypto/AnsiCodePage.h"
#include "crypto/MD5.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTest>

namespace {

// Unwraps the result without checking ok(); every caller passes text within the length limit.
QString digest(const QString &text)
{
    return MD5::MD5String(text).value();
}

// How one chaining word's eight output digits relate to the RFC 1321 digits
// of the same word: 8 = undisplaced, 9 or 10 = a word of that many digits.
// Returns 0 when no such word explains the output.
int wordDigits(const QString &out, const QString &rfc, int *carries)
{
    // RFC bytes low first: h7h8 h5h6 h3h4 h1h2.
    const QString h = rfc.mid(6, 2) + rfc.mid(4, 2) + rfc.mid(2, 2) + rfc.mid(0, 2);
    // Equal groups mean no carry reached this word.
    if (out == rfc) {
        *carries = 0;
        return 8;
    }
    // A nine-digit word is the carry count c as one leading hex digit before the RFC word; the
    // output takes its first eight digits as four byte pairs, last pair first, so the ninth digit
    // is dropped.
    for (int c = 1; c <= 15; ++c) {
        const QString word = QString::number(c, 16).toUpper() + h;
        if (out == word.mid(6, 2) + word.mid(4, 2) + word.mid(2, 2) + word.mid(0, 2)) {
            *carries = c;
            return 9;
        }
    }
    // With a two-digit carry the output's first six digits are the RFC group's last six and its
    // final pair is the carry count, which needs two digits only from 16 up.
    if (out.left(6) == rfc.mid(2, 6)) {
        bool ok = false;
        *carries = out.mid(6, 2).toInt(&ok, 16);
        if (ok && *carries >= 16)
            return 10;
    }
    return 0;
}

QString text(QRandomGenerator &rng, int length)
{
    // Each character here has a single Windows-1252 byte, so character count equals the byte count
    // that padding depends on.
    static const QString from = QString::fromUtf8(
            " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz&./:=?|@-_!éß€");
    QString t;
    t.reserve(length);
    for (int i = 0; i < length; ++i)
        t += from[rng.bounded(int(from.size()))];
    return t;
}

} // namespace

class TestMD5 : public QObject {
    Q_OBJECT
private slots:
    void knownDigests_data();
    void knownDigests();
    void nineDigitChainingWord();
    void tenDigitChainingWords();
    void lengthLimit_data();
    void lengthLimit();
    void agreesWithRfc1321_data();
    void agreesWithRfc1321();
    void wordTextPathGivesSameDigest();
    void stepOperations();
    void windows1252Bytes();
};

void TestMD5::knownDigests_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digest");
    QTest::newRow("empty") << "" << "D41D8CD908204B100E988019ECF8427E";
    QTest::newRow("abc") << "abc" << "9001509823FD041B6DF9D31728E17F72";
    QTest::newRow("eb, no carry") << "eb" << "2FC4DDAA1C378EF0A54726E992C707D4";
}

void TestMD5::knownDigests()
{
    QFETCH(QString, text);
    QFETCH(QString, digest);
    QCOMPARE(::digest(text), digest);
    // Both paths must give the same digest for each row.
    QCOMPARE(MD5::MD5StringByWordText(text).value(), digest);
}

void TestMD5::nineDigitChainingWord()
{
    // C ends as 263034A5A: positions 7, 5, 3 and 1 give A5 34 30 26.
    QCOMPARE(digest(QString(64, u'a')).mid(16, 8), QString("A5343026"));
}

void TestMD5::tenDigitChainingWords()
{
    // 4095 characters is the longest accepted text, enough for every chaining word to reach ten
    // digits.
    const QString t(4095, u'a');
    const QString out = digest(t);
    const QString rfc = QString::fromLatin1(
            QCryptographicHash::hash(t.toLatin1(), QCryptographicHash::Md5).toHex().toUpper());
    for (int k = 0; k < 4; ++k) {
        int carries = 0;
        QCOMPARE(wordDigits(out.mid(8 * k, 8), rfc.mid(8 * k, 8), &carries), 10);
        // The carry count stays within the block count, (4095 + 8) / 64 + 1 = 65.
        QVERIFY(carries <= 65);
    }
}

void TestMD5::lengthLimit_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("ok");
    QTest::newRow("4095") << 4095 << true;
    // One character past the limit is refused with TooLong rather than hashed.
    QTest::newRow("4096") << 4096 << false;
    QTest::newRow("100000") << 100000 << false;
}

void TestMD5::lengthLimit()
{
    QFETCH(int, length);
    QFETCH(bool, ok);
    const auto result = MD5::MD5String(QString(length, u'x'));
    QCOMPARE(result.ok(), ok);
    if (ok)
        QCOMPARE(result.value().size(), 32);
    else
        QCOMPARE(result.error().kind, ErrorKind::TooLong);
}

void TestMD5::agreesWithRfc1321_data()
{
    QTest::addColumn<int>("length");
    // Around every padding boundary: 55/56 and 119/120 split 1|2 and 2|3 blocks.
    for (int length : {0, 1, 54, 55, 56, 57, 63, 64, 65, 118, 119, 120, 121, 1000, 4095})
        QTest::addRow("%d", length) << length;
}

void TestMD5::agreesWithRfc1321()
{
    QFETCH(int, length);
    // Seeding with the length makes each row's 20 texts the same on every run.
    QRandomGenerator rng(quint32(length) + 1);
    for (int round = 0; round < 20; ++round) {
        const QString t = text(rng, length);
        const QString out = digest(t);
        QCOMPARE(out.size(), 32);
        QCOMPARE(out, out.toUpper());
        const QString rfc = QString::fromLatin1(
                QCryptographicHash::hash(AnsiCodePage::ToBytes(t), QCryptographicHash::Md5)
                        .toHex()
                        .toUpper());
        // The text plus the 0x80 byte and the 8-byte length, in 64-byte blocks: 55 characters give
        // 63 / 64 + 1 = 1 block, 56 give 64 / 64 + 1 = 2.
        const int blocks = (length + 8) / 64 + 1;
        int totalCarries = 0;
        for (int k = 0; k < 4; ++k) {
            int carries = 0;
            QVERIFY2(wordDigits(out.mid(8 * k, 8), rfc.mid(8 * k, 8), &carries) != 0,
                     qPrintable(t));
            QVERIFY(carries <= blocks);
            totalCarries += carries;
        }
        // With no carry in any word the digest must equal RFC 1321 exactly.
        if (totalCarries == 0)
            QCOMPARE(out, rfc);
    }
}

void TestMD5::wordTextPathGivesSameDigest()
{
    QRandomGenerator rng(99);
    for (int round = 0; round < 60; ++round) {
        // Fifty-five texts under 300 characters, then five of up to 4095, the bound being
        // exclusive.
        const QString t = text(rng, rng.bounded(0, round < 55 ? 300 : 4096));
        QCOMPARE(MD5::MD5StringByWordText(t).value(), digest(t));
    }
}

void TestMD5::stepOperations()
{
    // Step 1 of the empty message: a = b + ((a + F(b,c,d) + X[0] + T[1]) <<< 7).
    QString a = "67452301";
    MD5::MD5FF(a, "efcdab89", "98badcfe", "10325476", "00000080", "d76aa478", 7);
    // The expected value is worked in wrapping 32-bit arithmetic and formatted as eight upper-case
    // hex digits, while MD5FF writes its result into a as hex text.
    const quint32 f = (0xefcdab89u & 0x98badcfeu) | (~0xefcdab89u & 0x10325476u);
    const quint32 sum = 0x67452301u + f + 0x80u + 0xd76aa478u;
    const quint32 expected = 0xefcdab89u + ((sum << 7) | (sum >> 25));
    QCOMPARE(a, QStringLiteral("%1").arg(expected, 8, 16, QLatin1Char('0')).toUpper());
    QCOMPARE(MD5::MD5Step("00000000", "FFFFFFFF", "00000001", "00000000", "00000001", 0),
             QString("00000001"));
}

void TestMD5::windows1252Bytes()
{
    QCOMPARE(AnsiCodePage::ToBytes(QString::fromUtf8("é")), QByteArray("\xE9"));
    QCOMPARE(digest(QString::fromUtf8("é")), digest(QString::fromLatin1("\xE9")));
    // A character with no Windows-1252 byte becomes "?".
    QCOMPARE(AnsiCodePage::ToBytes(QString::fromUtf8("中")), QByteArray("?"));
    // Every character Windows-1252 has gives the byte Qt's own codec gives.
    QStringEncoder encoder("windows-1252");
    // U+2122, the highest code point Windows-1252 maps, lies below 0x2200.
    for (char16_t u = 1; u < 0x2200; ++u) {
        const QString s(QChar{u});
        const QByteArray byQt = encoder.encode(s);
        // Skipped are characters Qt gives no byte for (its substitute 0x1A, "?" or nothing) and
        // U+0080–U+009F.
        if (byQt == "\x1A" || byQt == "?" || byQt.isEmpty() || (u >= 0x80 && u < 0xA0))
            continue;
        QCOMPARE(AnsiCodePage::ToBytes(s), byQt);
    }
}

QTEST_APPLESS_MAIN(TestMD5)
#include "tst_md5.moc"
