#include "crypto/PasswordGenerator.h"
#include "store/StoredLine.h"

#include <QSet>
#include <QTest>

class TestPasswordGenerator : public QObject {
    Q_OBJECT
private slots:
    void lengthAndCharacters_data();
    void lengthAndCharacters();
    void everyCharacterIsDrawn();
    void storedExactlyInTheCompatiblePieces();
};

void TestPasswordGenerator::lengthAndCharacters_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<bool>("symbols");
    QTest::addColumn<int>("expected");
    QTest::newRow("default") << PasswordGenerator::DefaultLength << false << 20;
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
    const QString alphabet = PasswordGenerator::Alphabet(symbols);
    const QString first = PasswordGenerator::Generate(asked, symbols);
    const QString second = PasswordGenerator::Generate(asked, symbols);
    QCOMPARE(first.size(), expected);
    for (QChar c : first)
        QVERIFY2(alphabet.contains(c), qPrintable(QStringLiteral("unexpected %1").arg(c)));
    QVERIFY(first != second);
}

void TestPasswordGenerator::everyCharacterIsDrawn()
{
    // 128 x 200 draws over 78 characters: each one is missed with a
    // probability far below 1e-50, so a character never drawn is a fault.
    const QString alphabet = PasswordGenerator::Alphabet(true);
    QCOMPARE(alphabet.size(), 78);
    QSet<QChar> seen;
    for (int i = 0; i < 200; ++i)
        for (QChar c : PasswordGenerator::Generate(PasswordGenerator::MaxLength, true))
            seen.insert(c);
    QCOMPARE(seen.size(), alphabet.size());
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
