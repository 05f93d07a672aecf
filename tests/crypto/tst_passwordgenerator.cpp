#include "crypto/PasswordGenerator.h"
#include "store/StoredLine.h"

#include <QSet>
#include <QTest>

#include <algorithm>
#include <cmath>

using PasswordGenerator::Choice;

Q_DECLARE_METATYPE(PasswordGenerator::Choice)

namespace {

bool isSymbol(QChar c)
{
    return !c.isLetter() && !c.isDigit();
}

// The four choices of the Generate menu and the command line, as table rows.
void addChoices()
{
    QTest::addColumn<Choice>("choice");
    QTest::newRow("letters and digits") << Choice{};
    QTest::newRow("with symbols") << Choice{.symbols = true};
    QTest::newRow("without look-alikes") << Choice{.withoutLookalikes = true};
    QTest::newRow("symbols, without look-alikes")
            << Choice{.symbols = true, .withoutLookalikes = true};
}

} // namespace

class TestPasswordGenerator : public QObject {
    Q_OBJECT
private slots:
    void lengthAndCharacters_data();
    void lengthAndCharacters();
    void alphabet_data();
    void alphabet();
    void everyChosenClassInEveryPassword_data();
    void everyChosenClassInEveryPassword();
    void everyCharacterIsDrawn();
    void everyCharacterInEveryPlace_data();
    void everyCharacterInEveryPlace();
    void redrawnWholeNotPatched();
    void storedExactlyInTheCompatiblePieces();
};

void TestPasswordGenerator::lengthAndCharacters_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<bool>("symbols");
    QTest::addColumn<int>("expected");
    QTest::newRow("default") << PasswordGenerator::DefaultLength << false << 24;
    QTest::newRow("16") << 16 << false << 16;
    QTest::newRow("64 with symbols") << 64 << true << 64;
    QTest::newRow("below the minimum") << 3 << false << PasswordGenerator::MinLength;
    QTest::newRow("above the maximum") << 1000 << true << PasswordGenerator::MaxLength;
}

void TestPasswordGenerator::lengthAndCharacters()
{
    QFETCH(int, asked);
    QFETCH(bool, symbols);
    QFETCH(int, expected);
    const QString alphabet = PasswordGenerator::Alphabet({.symbols = symbols});
    const QString first = PasswordGenerator::Generate(asked, {.symbols = symbols});
    const QString second = PasswordGenerator::Generate(asked, {.symbols = symbols});
    QCOMPARE(first.size(), expected);
    for (QChar c : first)
        QVERIFY2(alphabet.contains(c), qPrintable(QStringLiteral("unexpected %1").arg(c)));
    QVERIFY(first != second);
}

void TestPasswordGenerator::alphabet_data()
{
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<int>("size");
    QTest::newRow("letters and digits") << Choice{} << 62;
    QTest::newRow("with symbols") << Choice{.symbols = true} << 78;
    QTest::newRow("without look-alikes") << Choice{.withoutLookalikes = true} << 57;
    QTest::newRow("symbols, without look-alikes")
            << Choice{.symbols = true, .withoutLookalikes = true} << 73;
}

void TestPasswordGenerator::alphabet()
{
    QFETCH(Choice, choice);
    QFETCH(int, size);
    const QString alphabet = PasswordGenerator::Alphabet(choice);
    QCOMPARE(alphabet.size(), size);
    QCOMPARE(QSet<QChar>(alphabet.begin(), alphabet.end()).size(), size);
    for (QChar c : QStringLiteral("Il1O0"))
        QCOMPARE(alphabet.contains(c), !choice.withoutLookalikes);
    // Their neighbours stay.
    for (QChar c : QStringLiteral("iLo2"))
        QVERIFY(alphabet.contains(c));
    // Sites that take letters and digits only must take what is made without symbols.
    for (QChar c : QStringLiteral("&./:=?!#$%*+-@_~"))
        QCOMPARE(alphabet.contains(c), choice.symbols);
    QCOMPARE(std::any_of(alphabet.begin(), alphabet.end(), isSymbol), choice.symbols);
}

void TestPasswordGenerator::everyChosenClassInEveryPassword_data()
{
    addChoices();
}

void TestPasswordGenerator::everyChosenClassInEveryPassword()
{
    // At the shortest length a uniform draw misses a class often (no digit
    // in about 28% of draws): 3000 draws show any draw let through.
    QFETCH(Choice, choice);
    const QString alphabet = PasswordGenerator::Alphabet(choice);
    for (int i = 0; i < 3000; ++i) {
        const QString password = PasswordGenerator::Generate(PasswordGenerator::MinLength, choice);
        QCOMPARE(password.size(), PasswordGenerator::MinLength);
        QVERIFY(std::any_of(password.begin(), password.end(), [](QChar c) { return c.isLetter(); }));
        QVERIFY(std::any_of(password.begin(), password.end(), [](QChar c) { return c.isDigit(); }));
        if (choice.symbols)
            QVERIFY(std::any_of(password.begin(), password.end(), isSymbol));
        for (QChar c : password)
            QVERIFY2(alphabet.contains(c), qPrintable(QStringLiteral("unexpected %1").arg(c)));
    }
}

void TestPasswordGenerator::everyCharacterIsDrawn()
{
    // 128 x 200 draws over 78 characters: each one is missed with a
    // probability far below 1e-50, so a character never drawn is a fault.
    const QString alphabet = PasswordGenerator::Alphabet({.symbols = true});
    QCOMPARE(alphabet.size(), 78);
    QSet<QChar> seen;
    for (int i = 0; i < 200; ++i)
        for (QChar c : PasswordGenerator::Generate(PasswordGenerator::MaxLength, {.symbols = true}))
            seen.insert(c);
    QCOMPARE(seen.size(), alphabet.size());
}

void TestPasswordGenerator::everyCharacterInEveryPlace_data()
{
    addChoices();
}

void TestPasswordGenerator::everyCharacterInEveryPlace()
{
    // No place is kept for a class: the first and the last character each
    // take every character of the alphabet. 6000 draws over at most 78
    // characters miss a given one in a given place with a probability below
    // 1e-30, so a character never seen there is a fault.
    QFETCH(Choice, choice);
    const QString alphabet = PasswordGenerator::Alphabet(choice);
    QSet<QChar> first;
    QSet<QChar> last;
    for (int i = 0; i < 6000; ++i) {
        const QString password = PasswordGenerator::Generate(PasswordGenerator::MinLength, choice);
        first.insert(password.front());
        last.insert(password.back());
    }
    QCOMPARE(first.size(), alphabet.size());
    QCOMPARE(last.size(), alphabet.size());
}

void TestPasswordGenerator::redrawnWholeNotPatched()
{
    // Drawn again whole, every password that holds a letter and a digit is
    // equally likely. Then, at 8 characters over 52 letters and 10 digits,
    // the share with exactly one digit follows from counting those
    // passwords; putting a digit into a password that lacks one would raise
    // it from about 0.50 to about 0.62.
    const int n = PasswordGenerator::MinLength;
    const double letters = 52, digits = 10, others = 0, all = 62;
    QCOMPARE(PasswordGenerator::Alphabet().size(), int(all));
    // The chance that k characters all come from count of them.
    const auto within = [all](double count, int k) { return std::pow(count / all, k); };
    const double valid = 1 - within(digits + others, n) - within(letters + others, n)
            + within(others, n);
    const double oneDigit = n * (digits / all)
            * (within(letters + others, n - 1) - within(others, n - 1));
    const double expected = oneDigit / valid;
    QVERIFY(expected > 0.47 && expected < 0.53);

    const int draws = 6000;
    int withOneDigit = 0;
    for (int i = 0; i < draws; ++i) {
        const QString password = PasswordGenerator::Generate(n);
        withOneDigit += std::count_if(password.begin(), password.end(),
                                      [](QChar c) { return c.isDigit(); })
                == 1;
    }
    // The standard deviation of the share is below 0.007: 0.04 is six of them.
    QVERIFY2(std::abs(double(withOneDigit) / draws - expected) < 0.04,
             qPrintable(QStringLiteral("%1 of %2 draws hold one digit; expected a share of %3")
                                .arg(withOneDigit)
                                .arg(draws)
                                .arg(expected)));
}

void TestPasswordGenerator::storedExactlyInTheCompatiblePieces()
{
    const QString password = PasswordGenerator::Generate(PasswordGenerator::MaxLength);
    const QString stored = StoredLine::FromFields({QStringLiteral("Site"), QStringLiteral("me"),
                                                   password, QStringLiteral("x.org")});
    QCOMPARE(stored, QStringLiteral("Site|me|%1|x.org").arg(password));
}

QTEST_GUILESS_MAIN(TestPasswordGenerator)
#include "tst_passwordgenerator.moc"
