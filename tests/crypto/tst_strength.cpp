#include "crypto/PasswordGenerator.h"
#include "crypto/Strength.h"

#include <QTest>

using Strength::Level;

Q_DECLARE_METATYPE(Strength::Level)

class TestStrength : public QObject {
    Q_OBJECT
private slots:
    void levels_data();
    void levels();
    void ordering_data();
    void ordering();
    void contextWordsWeaken_data();
    void contextWordsWeaken();
    void generatedPasswordsAreStrong_data();
    void generatedPasswordsAreStrong();
    void describe();
};

// Known passwords and the levels they must fall in: the estimate's numbers
// may move between versions of zxcvbn, these bounds may not.
void TestStrength::levels_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<Level>("atLeast");
    QTest::addColumn<Level>("atMost");
    QTest::newRow("empty") << "" << Level::VeryWeak << Level::VeryWeak;
    QTest::newRow("a dictionary word") << "password" << Level::VeryWeak << Level::VeryWeak;
    QTest::newRow("leet spelling") << "P@ssw0rd" << Level::VeryWeak << Level::VeryWeak;
    QTest::newRow("word and digit, 9 characters") << "Password1" << Level::VeryWeak << Level::Weak;
    QTest::newRow("keyboard row") << "qwertyuiop" << Level::VeryWeak << Level::Weak;
    QTest::newRow("a repeat") << "aaaaaaaaaaaaaaaa" << Level::VeryWeak << Level::Weak;
    QTest::newRow("a date") << "19901231" << Level::VeryWeak << Level::Weak;
    QTest::newRow("four common words")
            << "correct horse battery staple" << Level::Fair << Level::Strong;
    QTest::newRow("16 random characters") << "Xk9#mQ2&vL8pW4zR" << Level::Strong << Level::Strong;
    QTest::newRow("not only ASCII") << "Grüße aus Köln, 2026!" << Level::Fair << Level::Strong;
    // Only its beginning is estimated; the level is decided long before.
    QTest::newRow("very long") << QString(5000, u'x') + "Xk9#mQ2&vL8pW4zR" << Level::VeryWeak
                               << Level::Weak;
}

void TestStrength::levels()
{
    QFETCH(QString, password);
    QFETCH(Level, atLeast);
    QFETCH(Level, atMost);
    const Strength::Estimate estimate = Strength::Of(password);
    QVERIFY2(estimate.level >= atLeast && estimate.level <= atMost,
             qPrintable(Strength::Describe(estimate)));
    QCOMPARE(Strength::IsWeak(estimate), estimate.level <= Level::Weak);
    QVERIFY(estimate.bits >= 0);
}

// Each row: a password that is easier to guess than the next.
void TestStrength::ordering_data()
{
    QTest::addColumn<QString>("weaker");
    QTest::addColumn<QString>("stronger");
    QTest::newRow("a word, a random string of its length") << "sunshine" << "q7Zp2Kx9";
    QTest::newRow("shorter random") << "q7Zp2Kx9" << "q7Zp2Kx9Wm4R";
    QTest::newRow("a sequence, random digits") << "123456789" << "830519274";
    QTest::newRow("a word with a year, random") << "Summer2024!" << "vT8.qW3=zR5?";
    QTest::newRow("one common word, four") << "battery" << "correct horse battery staple";
    QTest::newRow("a repeat, random") << "abcabcabcabc" << "k3Rf9Xq2Lw7B";
}

void TestStrength::ordering()
{
    QFETCH(QString, weaker);
    QFETCH(QString, stronger);
    const Strength::Estimate low = Strength::Of(weaker);
    const Strength::Estimate high = Strength::Of(stronger);
    QVERIFY2(low.bits < high.bits, qPrintable(QStringLiteral("%1 against %2")
                                                      .arg(Strength::Describe(low),
                                                           Strength::Describe(high))));
    QVERIFY(low.level <= high.level);
}

// A password made of the entry's own site or user name is what an attacker
// tries first.
void TestStrength::contextWordsWeaken_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("context");
    QTest::newRow("the site and a year") << "Kestrelmail2024" << QStringList{"Kestrelmail", "ann"};
    QTest::newRow("the user name") << "zorblaxine77" << QStringList{"Shop", "zorblaxine"};
}

void TestStrength::contextWordsWeaken()
{
    QFETCH(QString, password);
    QFETCH(QStringList, context);
    const Strength::Estimate alone = Strength::Of(password);
    const Strength::Estimate known = Strength::Of(password, context);
    QVERIFY2(known.bits < alone.bits, qPrintable(QStringLiteral("%1 against %2")
                                                         .arg(Strength::Describe(known),
                                                              Strength::Describe(alone))));
    // Empty words (a missing user name) change nothing.
    QCOMPARE(Strength::Of(password, {QString(), QString()}).bits, alone.bits);
}

void TestStrength::generatedPasswordsAreStrong_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("symbols");
    QTest::newRow("default") << PasswordGenerator::DefaultLength << false;
    QTest::newRow("32 with symbols") << 32 << true;
}

void TestStrength::generatedPasswordsAreStrong()
{
    QFETCH(int, length);
    QFETCH(bool, symbols);
    for (int i = 0; i < 50; ++i) {
        const Strength::Estimate estimate =
                Strength::Of(PasswordGenerator::Generate(length, {.symbols = symbols}));
        QVERIFY2(estimate.level == Level::Strong, qPrintable(Strength::Describe(estimate)));
    }
}

void TestStrength::describe()
{
    QCOMPARE(Strength::Describe({52.4, Level::Fair}), QString("Strength: fair (about 2^52 guesses)"));
    QCOMPARE(Strength::LevelName(Level::VeryWeak), QString("very weak"));
}

QTEST_GUILESS_MAIN(TestStrength)
#include "tst_strength.moc"
