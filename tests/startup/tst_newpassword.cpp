// Setting a new master password: what the compatible format makes of it, and
// which format a new store gets by default.
#include "ui/GuiFixture.h"

#include "store/StoreFile.h"

#include <QCheckBox>
#include <QLabel>

namespace {

const QString Old = "old pw";
const QString Refusal = "None of these characters counts for the compatible format: use letters "
                        "or digits, or choose Strong encryption.";

QCheckBox *strongCheck(GuiFixture &f) { return f.loginChild<QCheckBox>("Strong"); }
QString message(GuiFixture &f) { return f.loginChild<QLabel>("Message")->text(); }

// Opens the dialog where a new master password is set: "first run" (no data
// file), "empty store" (Data.txt with its digest line alone), "plain mode"
// (Create Encrypted File) or "change" (Change Encryption Password).
void openForNewPassword(GuiFixture &f, const QString &where)
{
    if (where == "empty store")
        QVERIFY(writeBytes(f.dataFile(), "D41D8CD908204B10"));
    else if (where == "plain mode")
        QVERIFY(writeBytes(f.plainFile(), "Mail|bob|pw|mail.example"));
    else if (where == "change")
        f.writeStore({"Mail|bob|pw|mail.example"}, Old);
    f.start();
    if (where == "change")
        f.unlock(Old);
    if (where == "change" || where == "plain mode")
        f.click("Create");
    QVERIFY(f.login().isVisible());
    QVERIFY(f.login().AsksNewPassword());
}

const QStringList Settings = {"first run", "empty store", "plain mode", "change"};

} // namespace

class TestNewPassword : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void countingNotice_data();
    void countingNotice();
    void noneCountsRefused_data();
    void noneCountsRefused();
    void unlockTakesAnyPassword_data();
    void unlockTakesAnyPassword();
    void firstRunIsSealedByDefault();
};

void TestNewPassword::initTestCase()
{
    KdfParams::SetDefaultLimitsForTests(1, 8192);
}

void TestNewPassword::countingNotice_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("notice");
    for (const QString &where : Settings) {
        const QByteArray w = where.toUtf8();
        QTest::addRow("%s, every character counts", w.constData()) << where << "Abc.12" << "";
        QTest::addRow("%s, some do not", w.constData())
                << where << "pässwörd!" << "6 of 9 characters count for the compatible format.";
        QTest::addRow("%s, a space does not", w.constData())
                << where << "two words" << "8 of 9 characters count for the compatible format.";
        QTest::addRow("%s, none does", w.constData())
                << where << "!@#$%^*()_+-~" << "0 of 13 characters count for the compatible format.";
    }
}

void TestNewPassword::countingNotice()
{
    QFETCH(QString, where);
    QFETCH(QString, password);
    QFETCH(QString, notice);
    GuiFixture f;
    openForNewPassword(f, where);
    strongCheck(f)->setChecked(false);
    f.typePassword(password, true);
    QCOMPARE(message(f), notice);
    // Every byte counts in the sealed format.
    strongCheck(f)->setChecked(true);
    QCOMPARE(message(f), QString());
    strongCheck(f)->setChecked(false);
    QCOMPARE(message(f), notice);
    // A repeat that differs is said first.
    f.loginChild<QLineEdit>("MPwdRepeat")->setText(password + "x");
    QCOMPARE(message(f), QString("The two passwords differ."));
}

void TestNewPassword::noneCountsRefused_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("password");
    for (const QString &where : Settings) {
        const QByteArray w = where.toUtf8();
        QTest::addRow("%s, symbols", w.constData()) << where << "!@#$%^*()_+-~";
        QTest::addRow("%s, Cyrillic", w.constData()) << where << "пароль";
        QTest::addRow("%s, spaces", w.constData()) << where << "   ";
    }
}

void TestNewPassword::noneCountsRefused()
{
    QFETCH(QString, where);
    QFETCH(QString, password);
    GuiFixture f;
    openForNewPassword(f, where);
    const QByteArray before = readBytes(f.dataFile());
    const bool mainShown = f.main().isVisible();
    strongCheck(f)->setChecked(false);
    f.typePassword(password, true);
    f.pressStart();
    QCOMPARE(message(f), Refusal);
    // Said whole, inside the dialog.
    const QLabel *line = f.loginChild<QLabel>("Message");
    QVERIFY(line->heightForWidth(line->width()) <= line->height());
    QVERIFY(f.login().rect().contains(line->geometry()));
    QVERIFY(f.login().isVisible());
    QCOMPARE(f.main().isVisible(), mainShown);
    QCOMPARE(readBytes(f.dataFile()), before);
    QVERIFY(f.platform.questions.isEmpty());
    QVERIFY(!f.platform.ended);

    // The same password is taken for the sealed format.
    strongCheck(f)->setChecked(true);
    f.platform.answers = {PlatformServices::IDNO}; // keep Data.Raw.txt
    f.pressStart();
    QTRY_VERIFY(!f.login().IsBusy());
    QVERIFY(!f.login().isVisible());
    QCOMPARE(f.state().Format(), StoreFormat::Sealed);
}

void TestNewPassword::unlockTakesAnyPassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("symbols") << "!@#$%^*()_+-~";
    QTest::newRow("Cyrillic") << "пароль";
}

void TestNewPassword::unlockTakesAnyPassword()
{
    QFETCH(QString, password);
    GuiFixture f;
    f.writeStore({"Mail|bob|pw|mail.example"}, password);
    f.start();
    f.unlock(password);
    QVERIFY(f.main().isVisible());
    QVERIFY(f.platform.questions.isEmpty());
    QCOMPARE(f.sitesInMemory(), QStringList{"Mail"});
}

void TestNewPassword::firstRunIsSealedByDefault()
{
    GuiFixture f;
    f.start();
    QVERIFY(strongCheck(f)->isChecked());
    f.typePassword("first", true);
    f.pressStart();
    QTRY_VERIFY(f.main().isVisible());
    f.click("Add");
    f.mainChild<QLineEdit>("eSite")->setText("Bank");
    f.click("Save");
    QCOMPARE(DetectFormat(readBytes(f.dataFile())), StoreFormat::Sealed);
    const auto opened = StoreFile::Open(f.dataFile(), "first");
    QVERIFY(opened.ok());
    QCOMPARE(opened.value().store.entries.Count(), 1);
}

QTEST_MAIN(TestNewPassword)
#include "tst_newpassword.moc"
