/*
 * Tests PassEncrypt, a cipher over a table of one-character strings: BuildAlphabet lays out the
 * space, digits and both letter cases, ExtendAlphabet appends more, and an empty end cell follows
 * the last slot. Enciphering replaces each character by the slot for key index plus its own index
 * plus its right neighbour's, wrapped modulo the table size, with the key repeating; deciphering
 * undoes this from the end. Reference versions of both rules are compared with EncryptText,
 * DecryptText, DecryptInPlace, AppendEncryptedLatin1 and both DecryptLatin1 overloads on random
 * data, beside fixed checks of the table, CharIndex, WrapIndex and empty input.
 */
#include "crypto/PassEncrypt.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// The shared standard cipher, whose table holds 70 slots with the seven punctuation marks at 63 to
// 69.
const PassEncrypt &cipher()
{
    return PassEncrypt::Standard();
}

// The table's characters in slot order without the end cell: 70 characters for the standard
// cipher.
QString tableText()
{
    QString all;
    for (int i = 0; i < cipher().UpperBound(); ++i)
        all += cipher().Alphabet()[i];
    return all;
}

// The generator's seed fixes the text drawn.
QString randomText(QRandomGenerator &rng, const QString &from, int length)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += from[rng.bounded(int(from.size()))];
    return text;
}

// Straight from the table's rules: a search of slots 1 to U and a loop that
// wraps by repeated addition and subtraction, on 16-bit values.
QString referenceEncrypt(const QString &text, const QString &key)
{
    const PassEncrypt &c = cipher();
    const int m = int(key.size());
    QStringList cells;
    for (QChar ch : text)
        cells << QString(ch);
    // The empty end cell gives the last character a right neighbour of index UpperBound, 70, which
    // wraps to nothing.
    cells << QString();
    int j = 1;
    for (int i = 0; i < text.size(); ++i) {
        // cells[i + 1] still holds the original character, since only cells before it have been
        // replaced.
        const qint16 s = qint16(c.CharIndex(QString(key[j - 1])) + c.CharIndex(cells[i])
                                + c.CharIndex(cells[i + 1]));
        cells[i] = c.WrapIndex(s);
        // j runs from 1 to m and back to 1, so key character i % m goes with text character i.
        if (++j > m)
            j = 1;
    }
    return cells.join(QString());
}

// Deciphering by the same rules, from the last character to the first, each
// step reading its right neighbour as already deciphered.
QString referenceDecrypt(const PassEncrypt &c, const QString &text, const QString &key)
{
    const int m = int(key.size());
    QStringList cells;
    for (QChar ch : text)
        cells << QString(ch);
    cells << QString();
    for (int i = int(text.size()) - 1; i >= 0; --i) {
        // i % m is the key position enciphering paired with character i, whichever end the loop
        // starts from.
        const int j = i % m;
        // Subtracting the recovered right neighbour undoes its addition; for the last character
        // the end cell's 70 wraps away.
        const qint16 s = qint16(c.CharIndex(cells[i]) - c.CharIndex(QString(key[j]))
                                - c.CharIndex(cells[i + 1]));
        cells[i] = c.WrapIndex(s);
    }
    return cells.join(QString());
}

} // namespace

class TestPassEncrypt : public QObject {
    Q_OBJECT
private slots:
    void tableAfterBuildAndExtend();
    void extendWithEmptyChangesNothing();
    void rebuildDropsExtension();
    void charIndex_data();
    void charIndex();
    void charIndexTakesHighestDuplicate();
    void wrapIndex_data();
    void wrapIndex();
    void oneCharacterText();
    void matchesReferenceRules();
    void encryptLatin1MatchesReferenceRules();
    void decryptMatchesReferenceRules_data();
    void decryptMatchesReferenceRules();
    void roundTrip_data();
    void roundTrip();
    void keepsLengthAndOutputsTableCharacters();
    void doubledKeyGivesSameResult();
    void outsideKeyCharacterCountsAsIndexZero();
    void changeIsLocal();
    void wrongKeyGivesTextOfSameLength();
    void emptyTextAndEmptyKey();
    void longKeyRoundTrip();
    void decryptLatin1MatchesDecryptText_data();
    void decryptLatin1MatchesDecryptText();
    void decryptLatin1RefusesEmptyKey();
};

void TestPassEncrypt::tableAfterBuildAndExtend()
{
    PassEncrypt c;
    c.BuildAlphabet();
    // The built table fills slots 0 to 62, so the empty end cell stands at 63, which is
    // UpperBound.
    QCOMPARE(c.UpperBound(), 63);
    QCOMPARE(c.Alphabet()[63], QString());
    QCOMPARE(c.Alphabet()[0], QString(" "));
    QCOMPARE(c.Alphabet()[1], QString("0"));
    QCOMPARE(c.Alphabet()[11], QString("A"));
    QCOMPARE(c.Alphabet()[37], QString("a"));
    QCOMPARE(c.Alphabet()[62], QString("z"));
    c.ExtendAlphabet(PassEncrypt::Punctuation.toString());
    // Extending moves the end cell past the seven punctuation marks, to 70.
    QCOMPARE(c.UpperBound(), 70);
    QCOMPARE(c.Alphabet().mid(63, 7).join(QString()), QString("&./:=?|"));
    QCOMPARE(c.Alphabet()[70], QString());
    QCOMPARE(tableText(), c.Alphabet().mid(0, 70).join(QString()));
}

void TestPassEncrypt::extendWithEmptyChangesNothing()
{
    PassEncrypt c;
    c.BuildAlphabet();
    const QStringList before = c.Alphabet();
    // Extending by nothing leaves even the end cell where it was.
    c.ExtendAlphabet(QString());
    QCOMPARE(c.Alphabet(), before);
}

void TestPassEncrypt::rebuildDropsExtension()
{
    PassEncrypt c;
    c.BuildAlphabet();
    c.ExtendAlphabet("&./");
    // Building again discards the extension, so "&" is outside the table and reads as 0.
    c.BuildAlphabet();
    QCOMPARE(c.UpperBound(), 63);
    QCOMPARE(c.CharIndex(QStringLiteral("&")), 0);
}

void TestPassEncrypt::charIndex_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<int>("value");
    QTest::newRow("space, index 0") << " " << 0;
    // Any character outside the table reads as index 0, the same as the space.
    QTest::newRow("outside: at sign") << "@" << 0;
    QTest::newRow("outside: e acute") << QString::fromUtf8("é") << 0;
    // The empty end cell reads as UpperBound.
    QTest::newRow("end cell") << "" << 70;
    QTest::newRow("digit 0") << "0" << 1;
    QTest::newRow("Z") << "Z" << 36;
    QTest::newRow("a") << "a" << 37;
    QTest::newRow("bar") << "|" << 69;
}

void TestPassEncrypt::charIndex()
{
    QFETCH(QString, cell);
    QFETCH(int, value);
    QCOMPARE(cipher().CharIndex(cell), value);
}

void TestPassEncrypt::charIndexTakesHighestDuplicate()
{
    PassEncrypt c;
    c.BuildAlphabet();
    c.ExtendAlphabet(" A");
    // The space stands at 0 and 63, "A" at 11 and 64: the highest index counts.
    QCOMPARE(c.CharIndex(QStringLiteral(" ")), 63);
    QCOMPARE(c.CharIndex(QStringLiteral("A")), 64);
}

void TestPassEncrypt::wrapIndex_data()
{
    QTest::addColumn<int>("s");
    QTest::addColumn<int>("index");
    // WrapIndex reduces s modulo 70 into 0 to 69 and returns that slot's string: 208 − 140 = 68,
    // −139 + 140 = 1, −1 + 70 = 69.
    for (int s : {0, 70, -70})
        QTest::addRow("%d", s) << s << 0;
    QTest::newRow("-1") << -1 << 69;
    QTest::newRow("69") << 69 << 69;
    QTest::newRow("208") << 208 << 68;
    QTest::newRow("-139") << -139 << 1;
}

void TestPassEncrypt::wrapIndex()
{
    QFETCH(int, s);
    QFETCH(int, index);
    QCOMPARE(cipher().WrapIndex(s), cipher().Alphabet()[index]);
}

void TestPassEncrypt::oneCharacterText()
{
    for (QChar x : tableText())
        for (QChar k : QStringLiteral("0aZ|")) {
            // The end cell's 70 adds nothing modulo 70, so "a" (37) with key "Z" (36) gives 73 %
            // 70 = 3, the digit "2".
            const int expected = (cipher().CharIndex(QString(x)) + cipher().CharIndex(QString(k)))
                    % 70;
            QCOMPARE(cipher().EncryptText(QString(x), QString(k)).value(),
                     cipher().Alphabet()[expected]);
        }
}

void TestPassEncrypt::matchesReferenceRules()
{
    QRandomGenerator rng(7);
    // Outside characters in text and key check that both sides read them as index 0.
    const QString from = tableText() + QString::fromUtf8("@-_é€中");
    for (int round = 0; round < 300; ++round) {
        const QString text = randomText(rng, from, rng.bounded(0, 120));
        const QString key = randomText(rng, from, rng.bounded(1, 20));
        QCOMPARE(cipher().EncryptText(text, key).value(), referenceEncrypt(text, key));
    }
}

// Enciphering bytes appends what the rules give their Latin-1 text, after
// whatever the output held, at every length around the key's.
void TestPassEncrypt::encryptLatin1MatchesReferenceRules()
{
    QRandomGenerator rng(13);
    const QString from = tableText() + QString::fromLatin1("@-_\xE9\xFF\x01");
    for (int round = 0; round < 300; ++round) {
        const QString key = randomText(rng, from + QString::fromUtf8("中"), rng.bounded(1, 20));
        // Every third round uses a length one below, at or one above a multiple of the key's
        // length, where the key wraps.
        const int length = round % 3 == 0 ? int(key.size()) * rng.bounded(1, 4) + rng.bounded(-1, 2)
                                          : rng.bounded(0, 120);
        const QString text = randomText(rng, from, qMax(length, 0));
        // The output starts non-empty so that bytes must be appended after it, not written over
        // it.
        QByteArray out = "head";
        QVERIFY(cipher().AppendEncryptedLatin1(text.toLatin1(), cipher().Prepare(key), out).ok());
        QCOMPARE(out, "head" + referenceEncrypt(text, key).toLatin1());
    }
}

void TestPassEncrypt::decryptMatchesReferenceRules_data()
{
    QTest::addColumn<QString>("extension");
    QTest::newRow("standard table") << PassEncrypt::Punctuation.toString();
    // Adding " A" repeats two characters, so CharIndex reads their higher slots and deciphering
    // must still match the reference.
    QTest::newRow("repeated characters") << PassEncrypt::Punctuation.toString() + " A";
}

void TestPassEncrypt::decryptMatchesReferenceRules()
{
    QFETCH(QString, extension);
    PassEncrypt c;
    c.BuildAlphabet();
    c.ExtendAlphabet(extension);
    QRandomGenerator rng(11);
    const QString from = tableText() + QString::fromUtf8("@-_é€中");
    for (int round = 0; round < 300; ++round) {
        const QString text = randomText(rng, from, rng.bounded(0, 120));
        const QString key = randomText(rng, from, rng.bounded(1, 20));
        const QString expected = referenceDecrypt(c, text, key);
        QCOMPARE(c.DecryptText(text, key).value(), expected);
        QString inPlace = text;
        // Deciphering in place must give what DecryptText returns.
        QVERIFY(c.DecryptInPlace(inPlace, key).ok());
        QCOMPARE(inPlace, expected);
    }
}

void TestPassEncrypt::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::newRow("shorter than key") << "abc" << "longerkey";
    QTest::newRow("as long as key") << "abcd" << "wxyz";
    QTest::newRow("multiple of key") << "abcdefghi" << "xyz";
    QTest::newRow("longer than key") << "a|b|c|https://x.example/?q=1&r=2" << "k3y";
    QTest::newRow("index 0 and spaces at ends") << "  a b  " << "key";
    QTest::newRow("only bars") << "|||" << "key";
    // Outside key characters read as 0; the text stays within the table, since an outside text
    // character would come back as the space.
    QTest::newRow("key with outside characters") << "Secret Site|me|pw|url" << QString::fromUtf8("é@-中");
    QTest::newRow("one character key") << "abcdef" << "Q";
}

void TestPassEncrypt::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    const QString enciphered = cipher().EncryptText(text, key).value();
    QCOMPARE(cipher().DecryptText(enciphered, key).value(), text);
}

void TestPassEncrypt::keepsLengthAndOutputsTableCharacters()
{
    QRandomGenerator rng(11);
    const QString table = tableText();
    for (int round = 0; round < 200; ++round) {
        const QString text = randomText(rng, table, rng.bounded(1, 200));
        const QString key = randomText(rng, table, rng.bounded(1, 40));
        const QString enciphered = cipher().EncryptText(text, key).value();
        QCOMPARE(enciphered.size(), text.size());
        // Carries must accept every enciphered text.
        QVERIFY(cipher().Carries(enciphered));
        // No CR or LF can appear, as the table holds neither.
        QVERIFY(!enciphered.contains(u'\r') && !enciphered.contains(u'\n'));
        QCOMPARE(cipher().DecryptText(enciphered, key).value(), text);
    }
}

void TestPassEncrypt::doubledKeyGivesSameResult()
{
    const QString text = "Bank|alice|s3cret|www.bank.example";
    for (const QString key : {"k", "key", "a longer key"}) {
        // A doubled key pairs each text position with the same key character, so results match.
        QCOMPARE(cipher().EncryptText(text, key + key).value(), cipher().EncryptText(text, key).value());
        QCOMPARE(cipher().DecryptText(text, key + key).value(), cipher().DecryptText(text, key).value());
    }
}

void TestPassEncrypt::outsideKeyCharacterCountsAsIndexZero()
{
    const QString text = "Bank|alice|s3cret|www.bank.example";
    // € is outside the table and so enciphers as the space, index 0.
    QCOMPARE(cipher().EncryptText(text, QString::fromUtf8("ab€d")).value(),
             cipher().EncryptText(text, "ab d").value());
}

void TestPassEncrypt::changeIsLocal()
{
    const QString text = "abcdefghij";
    const QString base = cipher().EncryptText(text, "key").value();
    for (int i = 0; i < text.size(); ++i) {
        QString changed = text;
        changed[i] = u'Z';
        const QString other = cipher().EncryptText(changed, "key").value();
        for (int p = 0; p < text.size(); ++p) {
            // Output i − 1 also reads character i as its right neighbour, so only those two
            // positions may change.
            const bool mayDiffer = p == i || p == i - 1;
            if (!mayDiffer)
                QCOMPARE(other[p], base[p]);
        }
        // Replacing a letter by "Z" shifts output i by a nonzero amount modulo 70, so it must
        // change.
        QVERIFY(other[i] != base[i]);
    }
}

void TestPassEncrypt::wrongKeyGivesTextOfSameLength()
{
    const QString enciphered = cipher().EncryptText("a|b|c|d", "right").value();
    const auto wrong = cipher().DecryptText(enciphered, "wrong");
    // A wrong key is not detected; it just deciphers to other text of the same length.
    QVERIFY(wrong.ok());
    QCOMPARE(wrong.value().size(), 7);
    QVERIFY(wrong.value() != "a|b|c|d");
}

void TestPassEncrypt::emptyTextAndEmptyKey()
{
    QCOMPARE(cipher().EncryptText(QString(), "key").value(), QString());
    // With empty text an empty key is accepted; non-empty text with an empty key is refused with
    // EmptyKey.
    QCOMPARE(cipher().DecryptText(QString(), QString()).value(), QString());
    const auto enc = cipher().EncryptText("abc", QString());
    const auto dec = cipher().DecryptText("abc", QString());
    QVERIFY(!enc.ok());
    QVERIFY(!dec.ok());
    QCOMPARE(enc.error().kind, ErrorKind::EmptyKey);
    QCOMPARE(dec.error().kind, ErrorKind::EmptyKey);
    // A cipher whose table was never built refuses to encipher.
    PassEncrypt unbuilt;
    QVERIFY(!unbuilt.EncryptText("abc", "key").ok());
}

void TestPassEncrypt::longKeyRoundTrip()
{
    QRandomGenerator rng(3);
    const QString table = tableText();
    // Key and text lengths beyond 32767 must still round-trip.
    const QString key = randomText(rng, table, 40000);
    const QString text = randomText(rng, table, 50000);
    const QString enciphered = cipher().EncryptText(text, key).value();
    QCOMPARE(cipher().DecryptText(enciphered, key).value(), text);
    // Below the 16-bit limit a long key behaves as the reference rules say.
    const QString key30k = key.left(30000);
    const QString shortText = text.left(300);
    QCOMPARE(cipher().EncryptText(shortText, key30k).value(), referenceEncrypt(shortText, key30k));
}

void TestPassEncrypt::decryptLatin1MatchesDecryptText_data()
{
    QTest::addColumn<int>("firstLength");
    QTest::addColumn<int>("secondLength");
    QTest::addColumn<int>("keyLength");
    QTest::addColumn<bool>("repeatedTable");
    QTest::newRow("second empty") << 30 << 0 << 7 << false;
    QTest::newRow("both empty") << 0 << 0 << 7 << false;
    QTest::newRow("first empty") << 0 << 12 << 7 << false;
    QTest::newRow("equal lengths") << 40 << 40 << 9 << false;
    QTest::newRow("first shorter") << 5 << 63 << 9 << false;
    QTest::newRow("first longer") << 63 << 5 << 9 << false;
    QTest::newRow("one character each") << 1 << 1 << 4 << false;
    QTest::newRow("key length minus one") << 7 << 8 << 8 << false;
    QTest::newRow("key length") << 8 << 8 << 8 << false;
    QTest::newRow("key length plus one") << 9 << 7 << 8 << false;
    QTest::newRow("twice the key plus one") << 17 << 16 << 8 << false;
    QTest::newRow("one character key") << 11 << 6 << 1 << false;
    QTest::newRow("key longer than both") << 10 << 20 << 50 << false;
    QTest::newRow("long lines") << 4000 << 3999 << 13 << false;
    QTest::newRow("repeated table, first longer") << 50 << 21 << 6 << true;
    QTest::newRow("repeated table, second empty") << 33 << 0 << 6 << true;
}

// The two-at-once deciphering must give each text exactly what deciphering it
// alone gives, whatever their lengths and the key's, and whatever the output
// strings held before.
void TestPassEncrypt::decryptLatin1MatchesDecryptText()
{
    QFETCH(int, firstLength);
    QFETCH(int, secondLength);
    QFETCH(int, keyLength);
    QFETCH(bool, repeatedTable);
    PassEncrypt c;
    c.BuildAlphabet();
    c.ExtendAlphabet(PassEncrypt::Punctuation.toString() + (repeatedTable ? " A" : ""));
    // The seed comes from the row's lengths, so each row draws the same data on every run.
    QRandomGenerator rng(quint32(firstLength * 7919 + secondLength * 31 + keyLength));
    // Bytes beyond the table too: Latin-1 letters and control characters.
    const QString from = tableText() + QString::fromLatin1("\xE9\xFF\x80\n\t\x01~");
    const QByteArray first = randomText(rng, from, firstLength).toLatin1();
    const QByteArray second = randomText(rng, from, secondLength).toLatin1();
    const QString key = randomText(rng, tableText() + QString::fromUtf8("é中"), keyLength);
    const QString expectedFirst = c.DecryptText(QString::fromLatin1(first), key).value();
    const QString expectedSecond = c.DecryptText(QString::fromLatin1(second), key).value();

    // Each output starts empty, long or short, so earlier contents must never leak into the
    // result.
    for (const QString &before : {QString(), QString(5000, u'#'), QString("ab")}) {
        QString firstText = before;
        QString secondText = before;
        // Under Qt's implicit sharing this copy shares firstText's data; it must keep the old
        // contents after DecryptLatin1 writes to firstText.
        const QString heldElsewhere = firstText;
        QVERIFY(c.DecryptLatin1(first, second, key, firstText, secondText).ok());
        QCOMPARE(firstText, expectedFirst);
        // An empty second input leaves its output as it was.
        QCOMPARE(secondText, second.isEmpty() ? before : expectedSecond);
        QCOMPARE(heldElsewhere, before);

        QString alone = before;
        // The single-text overload replaces the output, even when called again on the same string.
        QVERIFY(c.DecryptLatin1(first, key, alone).ok());
        QCOMPARE(alone, expectedFirst);
        QVERIFY(c.DecryptLatin1(second, key, alone).ok());
        QCOMPARE(alone, expectedSecond);
    }
}

void TestPassEncrypt::decryptLatin1RefusesEmptyKey()
{
    QString first = "kept";
    QString second = "kept";
    const Status both = cipher().DecryptLatin1("abc", "def", QString(), first, second);
    QVERIFY(!both.ok());
    QCOMPARE(both.error().kind, ErrorKind::EmptyKey);
    const Status one = cipher().DecryptLatin1("abc", QString(), first);
    QVERIFY(!one.ok());
    QCOMPARE(one.error().kind, ErrorKind::EmptyKey);
    // Empty input with an empty key succeeds and empties the output.
    QVERIFY(cipher().DecryptLatin1(QByteArrayView(), QString(), first).ok());
    QCOMPARE(first, QString());
}

QTEST_APPLESS_MAIN(TestPassEncrypt)
#include "tst_passencrypt.moc"
