/*
 * Checks, for sample passwords, how many characters CompatibleKeyStrength counts, the notice it
 * gives and whether it refuses the password. Letters, digits and the seven table punctuation marks
 * count; spaces, other symbols and non-Latin scripts do not.
 */
#include "crypto/CompatibleKeyStrength.h"

#include <QTest>

// Which characters of a master password the compatible cipher can tell apart.
class TestCompatibleKeyStrength : public QObject {
    Q_OBJECT
private slots:
    void counting_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("counting");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("refused");
        QTest::newRow("letters and digits") << "Abc123" << 6 << QString() << false;
        QTest::newRow("table punctuation") << "&./:=?|" << 7 << QString() << false;
        // A notice giving counted and total characters appears whenever some do not count; a
        // refusal comes only when none of a non-empty password counts.
        QTest::newRow("symbols outside the table")
                << "!@#$%^*()_+-~" << 0
                << "0 of 13 characters count for the compatible format." << true;
        QTest::newRow("spaces only") << "   " << 0
                                     << "0 of 3 characters count for the compatible format." << true;
        QTest::newRow("Cyrillic") << QString::fromUtf8("пароль") << 0
                                  << "0 of 6 characters count for the compatible format." << true;
        QTest::newRow("CJK") << QString::fromUtf8("密码密码") << 0
                             << "0 of 4 characters count for the compatible format." << true;
        QTest::newRow("mixed") << "ab!c d" << 4
                               << "4 of 6 characters count for the compatible format." << false;
        // An empty password gets neither a notice nor a refusal.
        QTest::newRow("empty") << QString() << 0 << QString() << false;
    }
    void counting()
    {
        QFETCH(QString, password);
        QFETCH(int, counting);
        QFETCH(QString, notice);
        QFETCH(bool, refused);
        QCOMPARE(CompatibleKeyStrength::CountingCharacters(password), counting);
        QCOMPARE(CompatibleKeyStrength::Notice(password), notice);
        // A non-empty refusal text means the password is refused.
        QCOMPARE(!CompatibleKeyStrength::Refusal(password).isEmpty(), refused);
    }
};

QTEST_GUILESS_MAIN(TestCompatibleKeyStrength)
#include "tst_compatiblekeystrength.moc"
