#include "ui/GuiFixture.h"

#include "store/EncryptedWriter.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void modes_data();
    void modes();
    void failingStoresEndWithMessage_data();
    void failingStoresEndWithMessage();
    void dialogOpensEmptyMaskedWithFocus();
    void enterPressesNothingAltSPressesStart();
    void emptyPasswordRefusedInDialog();
    void newPasswordTypedTwice();
    void unlockWithRightPassword();
    void wrongPasswordEndsWithMessage();
    void passwordTakenWithSpaces();
    void firstRunOpensEmptyWindowAndWritesEmptyStore();
    void firstRunThatCannotWriteEnds();
    void closingDialog_data();
    void closingDialog();
    void encryptFromPlainMode();
    void encryptAsksBeforeReplacingStore();
    void plainModeSaysSoInTheWindow_data();
    void plainModeSaysSoInTheWindow();
    void changeOfMasterPassword();
    void skippedLinesReportedOnce();
    void onlyOneDialog();
};

void TestStartup::modes_data()
{
    QTest::addColumn<QString>("files");
    QTest::addColumn<bool>("mainVisible");
    QTest::addColumn<bool>("dialogVisible");
    QTest::addColumn<bool>("asksTwice");
    QTest::addColumn<QString>("createCaption");
    QTest::addColumn<QString>("notice");
    QTest::newRow("plain") << "plain" << true << false << false << "&Create Encrypted File" << "";
    QTest::newRow("both: plain wins") << "plain+store" << true << false << false
                                      << "&Create Encrypted File" << "";
    QTest::newRow("encrypted") << "store" << false << true << false << "&Change Encryption Password"
                               << "";
    QTest::newRow("zero-byte plain") << "emptyplain+store" << false << true << false
                                     << "&Change Encryption Password" << "";
    QTest::newRow("neither: first run") << "" << false << true << true
                                        << "&Change Encryption Password"
                                        << "No password store exists yet.";
    QTest::newRow("header only: empty store") << "header" << false << true << true
                                              << "&Change Encryption Password"
                                              << "The password store Data.txt is empty.";
}

void TestStartup::modes()
{
    QFETCH(QString, files);
    QFETCH(bool, mainVisible);
    QFETCH(bool, dialogVisible);
    QFETCH(bool, asksTwice);
    QFETCH(QString, createCaption);
    QFETCH(QString, notice);
    GuiFixture f;
    if (files.contains("store"))
        f.writeStore({"Bank|alice|pw|bank.example"}, "key");
    if (files == "header")
        QVERIFY(writeBytes(f.dataFile(), "D41D8CD908204B10"));
    if (files.startsWith("plain"))
        QVERIFY(writeBytes(f.plainFile(), "Mail|bob|pw2|mail.example\r\nNews|carol|pw3|news.example"));
    if (files.startsWith("emptyplain"))
        QVERIFY(writeBytes(f.plainFile(), ""));
    f.start();
    QCOMPARE(f.main().isVisible(), mainVisible);
    QCOMPARE(f.login().isVisible(), dialogVisible);
    QCOMPARE(f.mainChild<QPushButton>("Create")->text(), createCaption);
    QVERIFY(!f.state().DigestChecked);
    QVERIFY(!f.platform.ended);
    if (dialogVisible) {
        QCOMPARE(f.login().StartMode(), 0);
        QCOMPARE(f.login().AsksNewPassword(), asksTwice);
        QCOMPARE(f.loginChild("MPwdRepeat")->isVisible(), asksTwice);
        if (asksTwice)
            QVERIFY(f.loginChild<QLabel>("Notice")->text().startsWith(notice));
        QCOMPARE(f.loginChild<QPushButton>("Start")->text(), QString("&Start"));
        QCOMPARE(f.state().PassData.Count(), 0);
    } else {
        QCOMPARE(f.sitesInMemory(), QStringList({"Mail", "News"}));
        QCOMPARE(f.mainChild<QLabel>("Site")->text(), QString("Mail"));
    }
}

void TestStartup::failingStoresEndWithMessage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder named Data.txt") << "folder";
    QTest::newRow("not a data file") << "garbage";
    QTest::newRow("a link to a missing file (its folder not mounted)") << "dangling";
}

void TestStartup::failingStoresEndWithMessage()
{
    QFETCH(QString, kind);
    GuiFixture f;
    const QString missing = QFileInfo(f.dir.path()).canonicalFilePath() + "/synced/Data.txt";
    if (kind == "folder")
        QVERIFY(QDir(f.dir.path()).mkdir("Data.txt"));
    else if (kind == "dangling")
        QVERIFY(QFile::link(missing, f.dataFile()));
    else
        QVERIFY(writeBytes(f.dataFile(), "no digest here"));
    const QStringList names = QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::System);
    f.start();
    QVERIFY(f.platform.ended);
    QCOMPARE(f.platform.exitCode, 1);
    QCOMPARE(f.platform.questions.size(), 1);
    QVERIFY(f.platform.questions[0].prompt.contains("Data.txt"));
    QCOMPARE(f.platform.questions[0].flags & 0xF0, int(PlatformServices::MB_ICONERROR));
    QVERIFY(!f.main().isVisible());
    QVERIFY(!f.login().isVisible());
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::System), names);
    if (kind == "garbage")
        QCOMPARE(readBytes(f.dataFile()), QByteArray("no digest here"));
    if (kind == "dangling") {
        QVERIFY2(f.platform.questions[0].prompt.contains(
                         "Data.txt is a link to " + missing
                         + ", which does not exist (is its folder mounted?)."),
                 qPrintable(f.platform.questions[0].prompt));
        QVERIFY(QFileInfo(f.dataFile()).isSymLink());
    }
}

void TestStartup::dialogOpensEmptyMaskedWithFocus()
{
    GuiFixture f;
    f.writeStore({"Bank|alice|pw|bank.example"}, "key");
    f.start();
    auto *mpwd = f.loginChild<QLineEdit>("MPwd");
    QVERIFY(mpwd->text().isEmpty());
    QCOMPARE(mpwd->echoMode(), QLineEdit::Password);
    QVERIFY(QTest::qWaitForWindowActive(&f.login()));
    QTRY_VERIFY(mpwd->hasFocus());
    QCOMPARE(f.login().windowTitle(), QString("Password"));
    QTRY_VERIFY(!f.login().windowIcon().isNull());
    QCOMPARE(f.loginChild<QLabel>("Label1")->text(), QString("Master Password:"));
    auto *show = f.login().findChild<QAction *>("ShowMPwd");
    show->trigger();
    QCOMPARE(mpwd->echoMode(), QLineEdit::Normal);
    show->trigger();
    QCOMPARE(mpwd->echoMode(), QLineEdit::Password);
}

void TestStartup::enterPressesNothingAltSPressesStart()
{
    GuiFixture f;
    f.writeStore({"Bank|alice|pw|bank.example"}, "key");
    f.start();
    QVERIFY(QTest::qWaitForWindowActive(&f.login()));
    auto *mpwd = f.loginChild<QLineEdit>("MPwd");
    QTest::keyClicks(mpwd, "key");
    QTest::keyClick(mpwd, Qt::Key_Return);
    QTest::keyClick(mpwd, Qt::Key_Enter);
    QVERIFY(f.login().isVisible());
    QVERIFY(!f.main().isVisible());
    QTest::keyClick(mpwd, Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(f.main().isVisible());
    QVERIFY(!f.login().isVisible());
    QCOMPARE(f.sitesInMemory(), QStringList{"Bank"});
}

void TestStartup::emptyPasswordRefusedInDialog()
{
    GuiFixture f;
    f.writeStore({"Bank|alice|pw|bank.example"}, "key");
    f.start();
    f.pressStart();
    QVERIFY(f.login().isVisible());
    QVERIFY(!f.loginChild<QLabel>("Message")->text().isEmpty());
    QVERIFY(f.platform.questions.isEmpty());
    QVERIFY(!f.platform.ended);
}

void TestStartup::newPasswordTypedTwice()
{
    GuiFixture f;
    f.start();
    auto *start = f.loginChild<QPushButton>("Start");
    QVERIFY(!start->isEnabled());
    f.loginChild<QLineEdit>("MPwd")->setText("abc");
    QVERIFY(!start->isEnabled());
    auto *message = f.loginChild<QLabel>("Message");
    f.loginChild<QLineEdit>("MPwdRepeat")->setText("ab");
    QVERIFY(!start->isEnabled());
    QVERIFY(message->text().isEmpty());
    f.loginChild<QLineEdit>("MPwdRepeat")->setText("abd");
    QVERIFY(!start->isEnabled());
    QCOMPARE(message->text(), QString("The two passwords differ."));
    f.loginChild<QLineEdit>("MPwdRepeat")->setText("abc");
    QVERIFY(start->isEnabled());
    QVERIFY(message->text().isEmpty());
    QCOMPARE(f.loginChild<QLineEdit>("MPwdRepeat")->echoMode(), QLineEdit::Password);
}

void TestStartup::unlockWithRightPassword()
{
    GuiFixture f;
    f.writeStore({"Bank|alice|pw|bank.example", "Mail|bob|pw2|mail.example"}, "key");
    const QByteArray before = readBytes(f.dataFile());
    f.start();
    f.unlock("key");
    QVERIFY(f.main().isVisible());
    QVERIFY(!f.login().isVisible());
    QVERIFY(f.state().DigestChecked);
    QCOMPARE(f.state().MasterPwd, QString("key"));
    QCOMPARE(f.sitesInMemory(), QStringList({"Bank", "Mail"}));
    QCOMPARE(f.mainChild<QLabel>("UserName")->text(), QString("alice"));
    QVERIFY(f.platform.questions.isEmpty());
    QCOMPARE(readBytes(f.dataFile()), before);
}

void TestStartup::wrongPasswordEndsWithMessage()
{
    GuiFixture f;
    f.writeStore({"Bank|alice|pw|bank.example"}, "key");
    const QByteArray before = readBytes(f.dataFile());
    f.start();
    f.unlock("nope");
    QCOMPARE(f.platform.questions.size(), 1);
    QCOMPARE(f.platform.questions[0].prompt, QString("Your password is invalid!"));
    QCOMPARE(f.platform.questions[0].title, QString("Decryption Error!"));
    QCOMPARE(f.platform.questions[0].flags, 16);
    QVERIFY(f.platform.ended);
    QCOMPARE(f.state().PassData.Count(), 0);
    QVERIFY(!f.main().isVisible());
    QCOMPARE(readBytes(f.dataFile()), before);
}

void TestStartup::passwordTakenWithSpaces()
{
    GuiFixture f;
    f.writeStore({"Bank|alice|pw|bank.example"}, " key ");
    f.start();
    f.unlock("key");
    QVERIFY(f.platform.ended);

    GuiFixture g;
    g.writeStore({"Bank|alice|pw|bank.example"}, " key ");
    g.start();
    g.unlock(" key ");
    QVERIFY(!g.platform.ended);
    QCOMPARE(g.state().MasterPwd, QString(" key "));
}

void TestStartup::firstRunOpensEmptyWindowAndWritesEmptyStore()
{
    GuiFixture f;
    f.start();
    f.typePassword("new key", true);
    // In the compatible format, the key is the password itself.
    f.loginChild<QCheckBox>("Strong")->setChecked(false);
    f.pressStart();
    QVERIFY(f.main().isVisible());
    QCOMPARE(f.state().MasterPwd, QString("new key"));
    QCOMPARE(f.state().PassData.Count(), 0);
    QCOMPARE(readBytes(f.dataFile()), EncryptedWriter::BuildFile(PassCol(), "new key").value());
    QVERIFY(!f.mainChild<QPushButton>("Edit")->isEnabled());
    QVERIFY(!f.mainChild<QPushButton>("Delete")->isEnabled());
}

// A store that cannot be written at once would lose every entry typed into it.
void TestStartup::firstRunThatCannotWriteEnds()
{
    GuiFixture f;
    f.start();
    f.typePassword("new key", true);
    f.loginChild<QCheckBox>("Strong")->setChecked(false);
    {
        ReadOnlyFolder readOnly(f.dir.path());
        if (!readOnly.ok())
            QSKIP("this machine cannot make a folder read-only");
        f.pressStart();
    }
    QVERIFY(f.platform.ended);
    QCOMPARE(f.platform.exitCode, 1);
    QCOMPARE(f.platform.questions.size(), 1);
    QVERIFY2(f.platform.questions[0].prompt.startsWith("The new store could not be written"),
             qPrintable(f.platform.questions[0].prompt));
    QVERIFY(!f.main().isVisible());
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestStartup::closingDialog_data()
{
    QTest::addColumn<bool>("encryptMode");
    QTest::newRow("enter-password mode ends the program") << false;
    QTest::newRow("encrypt mode only closes") << true;
}

void TestStartup::closingDialog()
{
    QFETCH(bool, encryptMode);
    GuiFixture f;
    if (encryptMode)
        QVERIFY(writeBytes(f.plainFile(), "Mail|bob|pw2|mail.example"));
    else
        f.writeStore({"Bank|alice|pw|bank.example"}, "key");
    const QByteArray before = readBytes(f.dataFile());
    f.start();
    if (encryptMode)
        f.click("Create");
    QVERIFY(f.login().isVisible());
    f.login().close();
    QCOMPARE(f.platform.ended, !encryptMode);
    QCOMPARE(f.main().isVisible(), encryptMode);
    QCOMPARE(readBytes(f.dataFile()), before);
    QVERIFY(f.platform.questions.isEmpty());
}

void TestStartup::encryptFromPlainMode()
{
    GuiFixture f;
    QVERIFY(writeBytes(f.plainFile(), "Mail|bob|pw2|mail.example\r\nNews|carol|pw3|news.example"));
    const QByteArray plainBefore = readBytes(f.plainFile());
    f.start();
    f.platform.answers = {PlatformServices::IDNO}; // keep Data.Raw.txt
    f.click("Create");
    QCOMPARE(f.login().StartMode(), 1);
    QCOMPARE(f.loginChild<QPushButton>("Start")->text(), QString("&Encrypt"));
    QVERIFY(f.loginChild("MPwdRepeat")->isVisible());
    f.typePassword("secret", true);
    QVERIFY(QTest::qWaitForWindowActive(&f.login()));
    QTest::keyClick(f.loginChild<QLineEdit>("MPwd"), Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(!f.login().isVisible());
    QCOMPARE(f.mainChild<QPushButton>("Create")->text(), QString("&Change Encryption Password"));
    QVERIFY(f.state().IsEncrypted);
    QCOMPARE(f.state().DataFile, f.dataFile());
    QCOMPARE(f.sitesOnDisk("secret"), QStringList({"Mail", "News"}));
    QCOMPARE(f.mainChild<QLabel>("Site")->text(), QString("Mail"));
    QCOMPARE(readBytes(f.plainFile()), plainBefore);
    QCOMPARE(f.platform.questions.size(), 2);
    QVERIFY(f.platform.questions[0].prompt.contains("Delete it now?"));
    QVERIFY(f.platform.questions[1].prompt.contains("next start"));

    GuiFixture g;
    QVERIFY(writeBytes(g.plainFile(), "Mail|bob|pw2|mail.example"));
    g.start();
    g.platform.answers = {PlatformServices::IDYES};
    g.click("Create");
    g.typePassword("secret", true);
    g.pressStart();
    QVERIFY(!QFileInfo::exists(g.plainFile()));
    QCOMPARE(g.sitesOnDisk("secret"), QStringList{"Mail"});
}

void TestStartup::encryptAsksBeforeReplacingStore()
{
    GuiFixture f;
    f.writeStore({"Old|x|y|z"}, "old");
    const QByteArray before = readBytes(f.dataFile());
    QVERIFY(writeBytes(f.plainFile(), "Mail|bob|pw2|mail.example"));
    f.start();
    f.platform.answers = {PlatformServices::IDNO};
    f.click("Create");
    f.typePassword("secret", true);
    f.pressStart();
    QCOMPARE(readBytes(f.dataFile()), before);
    QCOMPARE(f.platform.questions.size(), 1);
    QVERIFY(f.platform.questions[0].prompt.contains("already exists"));
    QCOMPARE(f.platform.questions[0].flags & PlatformServices::MB_DEFBUTTON2,
             int(PlatformServices::MB_DEFBUTTON2));
    QVERIFY(!f.state().IsEncrypted);

    // Yes replaces it, and what it held is kept.
    f.platform.answers = {PlatformServices::IDYES, PlatformServices::IDNO};
    f.pressStart();
    QCOMPARE(f.sitesOnDisk("secret"), QStringList{"Mail"});
    QCOMPARE(readBytes(f.dataFile() + ".bak"), before);
    QVERIFY(f.state().IsEncrypted);
}

void TestStartup::plainModeSaysSoInTheWindow_data()
{
    QTest::addColumn<bool>("withStore");
    QTest::addColumn<QString>("notice");
    QTest::newRow("plain file alone") << false
                                      << "Data.Raw.txt is open: these passwords are not encrypted.";
    QTest::newRow("plain file beside Data.txt")
            << true
            << "Data.Raw.txt is open: these passwords are not encrypted, and the encrypted store "
               "Data.txt is not shown.";
}

void TestStartup::plainModeSaysSoInTheWindow()
{
    QFETCH(bool, withStore);
    QFETCH(QString, notice);
    GuiFixture f;
    if (withStore)
        f.writeStore({"Delta|d|pd|delta.example"}, "old");
    QVERIFY(writeBytes(f.plainFile(), "Mail|bob|pw2|mail.example"));
    f.start();
    auto *line = f.mainChild<QLabel>("Notice");
    QVERIFY(line->isVisible());
    QCOMPARE(line->text(), notice);
    QVERIFY(f.platform.questions.isEmpty());

    f.platform.answers = {PlatformServices::IDYES, PlatformServices::IDNO, PlatformServices::IDOK};
    f.click("Create");
    f.typePassword("secret", true);
    f.pressStart();
    QVERIFY(f.state().IsEncrypted);
    QVERIFY(!line->isVisible());
}

void TestStartup::changeOfMasterPassword()
{
    GuiFixture f;
    f.writeStore({"Bank|alice|pw|bank.example"}, "old");
    f.start();
    f.unlock("old");
    f.click("Create");
    QCOMPARE(f.login().StartMode(), 1);
    QVERIFY(f.loginChild<QLineEdit>("MPwd")->text().isEmpty());
    f.typePassword("new", true);
    f.pressStart();
    QVERIFY(f.platform.questions.isEmpty());
    QCOMPARE(f.state().MasterPwd, QString("new"));
    QCOMPARE(f.sitesOnDisk("new"), QStringList{"Bank"});
    QVERIFY(f.sitesOnDisk("old").isEmpty());
}

void TestStartup::skippedLinesReportedOnce()
{
    GuiFixture f;
    QVERIFY(writeBytes(f.plainFile(), "Bank|a|topsecret|x\r\nbank|b|othersecret|y\r\nMail|c|d|e"));
    f.start();
    QCOMPARE(f.platform.questions.size(), 1);
    const QString report = f.platform.questions[0].prompt;
    QVERIFY(report.contains("Line 2"));
    QVERIFY(!report.contains("secret"));
    QCOMPARE(f.sitesInMemory(), QStringList({"Bank", "Mail"}));

    // Deleting the plain file would lose the line that was not loaded: said so.
    f.platform.answers = {PlatformServices::IDNO};
    f.click("Create");
    f.typePassword("secret", true);
    f.pressStart();
    QVERIFY(f.platform.questions[1].prompt.contains("1 line that could not be loaded and is not"));
}

void TestStartup::onlyOneDialog()
{
    GuiFixture f;
    QVERIFY(writeBytes(f.plainFile(), "Mail|bob|pw2|mail.example"));
    f.start();
    f.click("Create");
    f.loginChild<QLineEdit>("MPwd")->setText("typed");
    f.click("Create");
    int dialogs = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        dialogs += w->objectName() == "Login";
    QCOMPARE(dialogs, 1);
    QCOMPARE(f.loginChild<QLineEdit>("MPwd")->text(), QString("typed"));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
