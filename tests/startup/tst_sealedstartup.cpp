#include "ui/GuiFixture.h"

#include "store/EncryptedWriter.h"
#include "store/StoreFile.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>

namespace {

const QString Password = "sealed pw";
const QString WrongPasswordMessage =
        "Your password is invalid!\n\nIf you are sure of the password, Data.txt may have been "
        "damaged; it has not been changed.";

// A sealed store with entries given as "site|user|pw|url" lines.
void writeSealedStore(GuiFixture &f, const QStringList &lines, const QString &password = Password)
{
    SharedState state(f.dir.path());
    const auto key = StoreKey::Create(StoreFormat::Sealed, password);
    QVERIFY(key.ok());
    QVERIFY(state.WriteEncryptedFile(DataReader::LoadPlainLines(lines).entries, key.value()).ok());
}

QStringList sitesOf(const PassCol &col)
{
    QStringList sites;
    for (const auto &item : col)
        sites << item->Site;
    return sites;
}

// The sites on disk, opened in whatever format the file is in.
QStringList sitesOnDisk(GuiFixture &f, const QString &password)
{
    const auto opened = StoreFile::Open(f.dataFile(), password);
    return opened.ok() ? sitesOf(opened.value().store.entries) : QStringList{"<" + opened.error().reason + ">"};
}

StoreFormat formatOnDisk(GuiFixture &f)
{
    return DetectFormat(readBytes(f.dataFile()));
}

QCheckBox *strongCheck(GuiFixture &f)
{
    return f.loginChild<QCheckBox>("Strong");
}

// Presses Start and waits until the key derivation, if any, has finished.
void pressStartAndWait(GuiFixture &f)
{
    f.pressStart();
    QTRY_VERIFY(!f.login().IsBusy());
}

QByteArray sealedBytes()
{
    GuiFixture f;
    writeSealedStore(f, {"Alpha|ann|pa|alpha.example", "Beta|ben|pb|beta.example",
                         "Gamma|gil|pg|gamma.example"});
    return readBytes(f.dataFile());
}

} // namespace

class TestSealedStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void opensWithRightPassword();
    void wrongPasswordEndsWithMessage();
    void damagedFilesRefused_data();
    void damagedFilesRefused();
    void emptySealedStoreAsksOnce();
    void saveAndDeleteKeepTheFormat();
    void strongBox_data();
    void strongBox();
    void strongAccessKeyIsItsOwn();
    void checkingWritesSealed_data();
    void checkingWritesSealed();
    void passwordChangeKeepsSealedFormat();
    void uncheckingAsksFirst_data();
    void uncheckingAsksFirst();
    void firstRunWritesTheStoreAtOnce_data();
    void firstRunWritesTheStoreAtOnce();
    void failedSealedWriteChangesNothing();
};

void TestSealedStartup::initTestCase()
{
    KdfParams::SetDefaultLimitsForTests(1, 8192);
}

void TestSealedStartup::opensWithRightPassword()
{
    GuiFixture f;
    writeSealedStore(f, {"Bank|alice|pw1|bank.example", "Mail|bob|pw2|mail.example"});
    const QByteArray before = readBytes(f.dataFile());
    f.start();
    QVERIFY(f.login().isVisible());
    QVERIFY(!f.login().AsksNewPassword());
    QVERIFY(!strongCheck(f)->isVisible());
    QVERIFY(!f.main().isVisible());

    f.typePassword(Password, false);
    f.pressStart();
    // Working: busy cursor, Start disabled, the dialog stays until done.
    QVERIFY(f.login().IsBusy());
    QVERIFY(!f.loginChild<QPushButton>("Start")->isEnabled());
    QCOMPARE(f.login().cursor().shape(), Qt::BusyCursor);
    f.login().close();
    QVERIFY(!f.platform.ended);

    QTRY_VERIFY(f.main().isVisible());
    QVERIFY(!f.login().isVisible());
    QCOMPARE(f.sitesInMemory(), QStringList({"Bank", "Mail"}));
    QCOMPARE(f.mainChild<QLabel>("Site")->text(), QString("Bank"));
    QCOMPARE(f.state().Format(), StoreFormat::Sealed);
    QVERIFY(f.state().MasterPwd.isEmpty());
    QVERIFY(f.state().VerifyMasterPassword(Password));
    QVERIFY(f.platform.questions.isEmpty());
    QCOMPARE(readBytes(f.dataFile()), before);
}

void TestSealedStartup::wrongPasswordEndsWithMessage()
{
    GuiFixture f;
    writeSealedStore(f, {"Bank|alice|pw1|bank.example"});
    const QByteArray before = readBytes(f.dataFile());
    f.start();
    f.typePassword("not it", false);
    pressStartAndWait(f);
    QVERIFY(f.platform.ended);
    QCOMPARE(f.platform.exitCode, 1);
    QCOMPARE(f.platform.questions.size(), 1);
    QCOMPARE(f.platform.questions[0].prompt, WrongPasswordMessage);
    QCOMPARE(f.platform.questions[0].title, QString("Decryption Error!"));
    QCOMPARE(f.platform.questions[0].flags,
             int(PlatformServices::MB_OK | PlatformServices::MB_ICONERROR));
    QVERIFY(!f.main().isVisible());
    QCOMPARE(f.state().PassData.Count(), 0);
    QCOMPARE(readBytes(f.dataFile()), before);
}

void TestSealedStartup::damagedFilesRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A message start-up shows before asking for the password; empty when the
    // header passes and the tag, with the right password, refuses the file.
    QTest::addColumn<QString>("message");
    const QByteArray good = sealedBytes();
    QList<QByteArray> lines = good.split('\n');
    auto withLine = [&](int index, const QByteArray &line) {
        QList<QByteArray> changed = lines;
        changed[index] = line + '\r';
        return changed.join('\n');
    };
    auto withoutLine = [&](int index) {
        QList<QByteArray> changed = lines;
        changed.removeAt(index);
        return changed.join('\n');
    };
    const QByteArray line2 = lines[1].chopped(1);

    QTest::newRow("line 1 altered") << withLine(0, "VAULTRINE-SEALED 1 ") << "Line 1 of Data.txt should read \"VAULTRINE-SEALED 1\"";
    QTest::newRow("line 1 of another version") << withLine(0, "VAULTRINE-SEALED 2") << "version 2";
    QTest::newRow("line 2 altered") << withLine(1, QByteArray(line2).replace("argon2id", "argon2i")) << "Line 2 of Data.txt";
    QTest::newRow("line 2 with lower-case salt") << withLine(1, line2.toLower()) << "Line 2 of Data.txt";
    QTest::newRow("line 3 altered") << withLine(2, lines[2].chopped(2)) << "Line 3 of Data.txt";
    QTest::newRow("ops 0") << withLine(1, QByteArray(line2).replace("ops=1", "ops=0")) << "ops=0";
    QTest::newRow("ops 17") << withLine(1, QByteArray(line2).replace("ops=1", "ops=17")) << "ops=17";
    QTest::newRow("mem below 8 KiB") << withLine(1, QByteArray(line2).replace("mem=8192", "mem=8191")) << "mem=8191";
    QTest::newRow("mem above 1 GiB") << withLine(1, QByteArray(line2).replace("mem=8192", "mem=1073742848")) << "mem=1073742848";
    QTest::newRow("a missing line") << withoutLine(2) << "Line 3 of Data.txt";
    QTest::newRow("header alone") << lines.mid(0, 3).join('\n').chopped(1) << "ends after line 3";
    QTest::newRow("LF line ends") << QByteArray(good).replace("\r\n", "\n") << "ends after line 1";
    QTest::newRow("base64 broken") << QByteArray(good).replace(good.size() - 10, 1, "*") << "not valid base64";
    QTest::newRow("body shorter than a tag") << lines.mid(0, 3).join('\n') + "\nAAAAAAAA" << "too short";
    QTest::newRow("a body byte flipped") << QByteArray(good).replace(good.size() - 10, 1, good.at(good.size() - 10) == 'A' ? "B" : "A") << "";
    QTest::newRow("body cut short") << lines.mid(0, lines.size() - 1).join('\n').chopped(1) << "";
    // libsodium counts memory in KiB: the same key, and only the header's
    // place in the tag notices the change.
    QTest::newRow("mem changed, same key") << withLine(1, QByteArray(line2).replace("mem=8192", "mem=8200")) << "";
    QTest::newRow("ops changed within bounds") << withLine(1, QByteArray(line2).replace("ops=1", "ops=2")) << "";
    QTest::newRow("salt changed") << withLine(1, QByteArray(line2).replace("salt=", "salt=0").remove(line2.size(), 1)) << "";
    QTest::newRow("nonce changed") << withLine(2, QByteArray(lines[2].chopped(1)).replace("nonce=", "nonce=F").remove(lines[2].size() - 1, 1)) << "";
    QTest::newRow("a CR LF after the last line") << good + "\r\n" << "-";
}

void TestSealedStartup::damagedFilesRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    GuiFixture f;
    QVERIFY(writeBytes(f.dataFile(), bytes));
    f.start();
    if (message != "-" && !message.isEmpty()) {
        QVERIFY(f.platform.ended);
        QCOMPARE(f.platform.questions.size(), 1);
        QVERIFY2(f.platform.questions[0].prompt.contains(message),
                 qPrintable(f.platform.questions[0].prompt));
        QCOMPARE(f.platform.questions[0].flags & 0xF0, int(PlatformServices::MB_ICONERROR));
        QVERIFY(!f.login().isVisible());
    } else {
        QVERIFY(!f.platform.ended);
        QVERIFY(!f.login().AsksNewPassword());
        f.typePassword(Password, false);
        pressStartAndWait(f);
        if (message == "-") {
            QVERIFY(!f.platform.ended);
            QCOMPARE(f.sitesInMemory(), QStringList({"Alpha", "Beta", "Gamma"}));
        } else {
            QVERIFY(f.platform.ended);
            QCOMPARE(f.platform.questions.size(), 1);
            QCOMPARE(f.platform.questions[0].prompt, WrongPasswordMessage);
        }
    }
    QCOMPARE(readBytes(f.dataFile()), bytes);
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList{"Data.txt"});
}

void TestSealedStartup::emptySealedStoreAsksOnce()
{
    GuiFixture f;
    writeSealedStore(f, {});
    f.start();
    QVERIFY(f.login().isVisible());
    QVERIFY(!f.login().AsksNewPassword());
    f.typePassword(Password, false);
    pressStartAndWait(f);
    QVERIFY(f.main().isVisible());
    QCOMPARE(f.state().PassData.Count(), 0);
    QCOMPARE(f.state().Format(), StoreFormat::Sealed);
}

void TestSealedStartup::saveAndDeleteKeepTheFormat()
{
    GuiFixture f;
    writeSealedStore(f, {"Bank|alice|pw1|bank.example"});
    const KdfParams kdf = SealedFile::Parse(readBytes(f.dataFile())).value().header.kdf;
    f.start();
    f.typePassword(Password, false);
    pressStartAndWait(f);

    f.click("Add");
    f.mainChild<QLineEdit>("eSite")->setText("Shop");
    f.mainChild<QLineEdit>("ePwd")->setText("pä$$");
    f.click("Save");
    QCOMPARE(formatOnDisk(f), StoreFormat::Sealed);
    QCOMPARE(sitesOnDisk(f, Password), QStringList({"Bank", "Shop"}));
    QVERIFY(SealedFile::Parse(readBytes(f.dataFile())).value().header.kdf == kdf);

    f.platform.answers = {PlatformServices::IDYES};
    f.click("Delete");
    QCOMPARE(formatOnDisk(f), StoreFormat::Sealed);
    QCOMPARE(sitesOnDisk(f, Password).size(), 1);
    f.platform.answers = {PlatformServices::IDYES};
    f.click("Delete");
    QCOMPARE(formatOnDisk(f), StoreFormat::Sealed);
    QCOMPARE(sitesOnDisk(f, Password), QStringList());
    QCOMPARE(f.state().PassData.Count(), 0);
}

void TestSealedStartup::strongBox_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<bool>("openEncrypt");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("checked");
    QTest::newRow("compatible store, encrypt mode") << "compatible" << true << true << false;
    QTest::newRow("sealed store, encrypt mode") << "sealed" << true << true << true;
    QTest::newRow("plain mode") << "plain" << true << true << false;
    QTest::newRow("first run") << "" << false << true << true;
    QTest::newRow("empty store") << "header" << false << true << false;
    QTest::newRow("zero-byte store") << "zero" << false << true << false;
    QTest::newRow("compatible store, enter password") << "compatible" << false << false << false;
    QTest::newRow("sealed store, enter password") << "sealed" << false << false << false;
}

void TestSealedStartup::strongBox()
{
    QFETCH(QString, store);
    QFETCH(bool, openEncrypt);
    QFETCH(bool, visible);
    QFETCH(bool, checked);
    GuiFixture f;
    if (store == "compatible")
        f.writeStore({"Bank|alice|pw|bank.example"}, Password);
    else if (store == "sealed")
        writeSealedStore(f, {"Bank|alice|pw|bank.example"});
    else if (store == "plain")
        QVERIFY(writeBytes(f.plainFile(), "Mail|bob|pw2|mail.example"));
    else if (store == "header")
        QVERIFY(writeBytes(f.dataFile(), "D41D8CD908204B10"));
    else if (store == "zero")
        QVERIFY(writeBytes(f.dataFile(), ""));
    f.start();
    if (openEncrypt) {
        if (store != "plain") {
            f.unlock(Password);
            QTRY_VERIFY(f.main().isVisible());
        }
        f.click("Create");
        QCOMPARE(f.login().StartMode(), 1);
    }
    QCOMPARE(strongCheck(f)->isVisible(), visible);
    QCOMPARE(strongCheck(f)->isChecked(), checked);
    QCOMPARE(f.login().StrongEncryption(), visible && checked);
    if (visible) {
        QCOMPARE(strongCheck(f)->text().remove('&'),
                 QString("Strong encryption (recommended; older versions cannot open the file)"));
        QVERIFY(f.login().rect().contains(strongCheck(f)->geometry()));
    }
}

void TestSealedStartup::strongAccessKeyIsItsOwn()
{
    GuiFixture f;
    f.writeStore({"Bank|alice|pw|bank.example"}, Password);
    f.start();
    f.unlock(Password);
    f.click("Create");
    QVERIFY(QTest::qWaitForWindowActive(&f.login()));
    // Every access key of the dialog, in either mode's caption of Start.
    QStringList keys;
    static const QRegularExpression accessKey("&([^&])");
    for (const QString &caption : {QString("&Start"), QString("&Encrypt")})
        keys << accessKey.match(caption).captured(1).toLower();
    for (const auto *widget : f.login().findChildren<QWidget *>()) {
        QString text;
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            text = button->text();
        else if (const auto *label = qobject_cast<const QLabel *>(widget))
            text = label->text();
        const auto match = accessKey.match(text);
        if (match.hasMatch() && widget->objectName() != "Start")
            keys << match.captured(1).toLower();
    }
    QCOMPARE(keys.size(), QSet<QString>(keys.cbegin(), keys.cend()).size());

    QVERIFY(!strongCheck(f)->isChecked());
    QTest::keyClick(f.loginChild<QLineEdit>("MPwd"), Qt::Key_T, Qt::AltModifier);
    QTRY_VERIFY(strongCheck(f)->isChecked());
}

void TestSealedStartup::checkingWritesSealed_data()
{
    QTest::addColumn<bool>("fromPlain");
    QTest::newRow("compatible store") << false;
    QTest::newRow("plain mode") << true;
}

void TestSealedStartup::checkingWritesSealed()
{
    QFETCH(bool, fromPlain);
    GuiFixture f;
    if (fromPlain) {
        QVERIFY(writeBytes(f.plainFile(), "Mail|bob|pw2|mail.example\r\nNews|carol|pw3|news.example"));
        f.platform.answers = {PlatformServices::IDNO}; // keep Data.Raw.txt
    } else {
        f.writeStore({"Mail|bob|pw2|mail.example", "News|carol|pw3|news.example"}, Password);
    }
    f.start();
    if (!fromPlain)
        f.unlock(Password);
    f.click("Create");
    f.typePassword("new pw", true);
    strongCheck(f)->setChecked(true);
    pressStartAndWait(f);
    QVERIFY(!f.login().isVisible());
    QCOMPARE(formatOnDisk(f), StoreFormat::Sealed);
    QCOMPARE(sitesOnDisk(f, "new pw"), QStringList({"Mail", "News"}));
    QCOMPARE(f.state().Format(), StoreFormat::Sealed);
    QCOMPARE(f.mainChild<QPushButton>("Create")->text(), QString("&Change Encryption Password"));
    QVERIFY(f.state().IsEncrypted);
}

void TestSealedStartup::passwordChangeKeepsSealedFormat()
{
    GuiFixture f;
    writeSealedStore(f, {"Bank|alice|pw1|bank.example"});
    const KdfParams before = SealedFile::Parse(readBytes(f.dataFile())).value().header.kdf;
    f.start();
    f.unlock(Password);
    QTRY_VERIFY(f.main().isVisible());
    f.click("Create");
    f.typePassword("changed", true);
    pressStartAndWait(f);
    QVERIFY(f.platform.questions.isEmpty());
    QCOMPARE(formatOnDisk(f), StoreFormat::Sealed);
    QVERIFY(SealedFile::Parse(readBytes(f.dataFile())).value().header.kdf.salt != before.salt);
    QCOMPARE(sitesOnDisk(f, "changed"), QStringList({"Bank"}));
    QVERIFY(f.state().VerifyMasterPassword("changed"));
    QVERIFY(!f.state().VerifyMasterPassword(Password));
}

void TestSealedStartup::uncheckingAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("No keeps the sealed store") << int(PlatformServices::IDNO);
    QTest::newRow("Yes writes the compatible format") << int(PlatformServices::IDYES);
}

void TestSealedStartup::uncheckingAsksFirst()
{
    QFETCH(int, answer);
    GuiFixture f;
    writeSealedStore(f, {"Bank|alice|pw1|bank.example", "Café|zoë|€|x"});
    const QByteArray before = readBytes(f.dataFile());
    f.start();
    f.unlock(Password);
    QTRY_VERIFY(f.main().isVisible());
    f.click("Create");
    f.typePassword("plain pw", true);
    strongCheck(f)->setChecked(false);
    f.platform.answers = {answer};
    f.pressStart();
    QCOMPARE(f.platform.questions.size(), 1);
    QCOMPARE(f.platform.questions[0].prompt,
             QString("The compatible format can be read by anyone who knows one of your entries. "
                     "Write it anyway?"));
    QCOMPARE(f.platform.questions[0].flags & 0x30F,
             int(PlatformServices::MB_YESNO | PlatformServices::MB_DEFBUTTON2));
    if (answer == PlatformServices::IDNO) {
        QCOMPARE(readBytes(f.dataFile()), before);
        QVERIFY(f.login().isVisible());
        QCOMPARE(f.state().Format(), StoreFormat::Sealed);
        return;
    }
    QVERIFY(!f.login().isVisible());
    QCOMPARE(readBytes(f.dataFile()), EncryptedWriter::BuildFile(f.state().PassData, "plain pw").value());
    QCOMPARE(f.sitesOnDisk("plain pw"), QStringList({"Bank", "Café"}));
    QCOMPARE(f.state().Format(), StoreFormat::Compatible);
    QCOMPARE(f.state().MasterPwd, QString("plain pw"));
}

void TestSealedStartup::firstRunWritesTheStoreAtOnce_data()
{
    QTest::addColumn<bool>("sealed");
    QTest::addColumn<bool>("emptyStoreBefore"); // a compatible Data.txt of its first line alone
    QTest::newRow("sealed") << true << false;
    QTest::newRow("compatible") << false << false;
    QTest::newRow("sealed, over an empty compatible store") << true << true;
}

// The master password chosen at a first run is written with the empty store
// at once: the next start and another program open that store with it, and
// a save after another program's change meets no question about it.
void TestSealedStartup::firstRunWritesTheStoreAtOnce()
{
    QFETCH(bool, sealed);
    QFETCH(bool, emptyStoreBefore);
    const StoreFormat format = sealed ? StoreFormat::Sealed : StoreFormat::Compatible;
    GuiFixture f;
    if (emptyStoreBefore)
        QVERIFY(writeBytes(f.dataFile(), EncryptedWriter::BuildFile(PassCol(), "old").value()));
    f.start();
    QVERIFY(f.login().AsksNewPassword());
    f.typePassword("first", true);
    strongCheck(f)->setChecked(sealed);
    pressStartAndWait(f);
    QVERIFY(f.main().isVisible());
    QVERIFY(!f.platform.ended);
    QCOMPARE(f.state().Format(), format);
    QVERIFY(QFileInfo::exists(f.dataFile()));
    QCOMPARE(formatOnDisk(f), format);
    QCOMPARE(sitesOnDisk(f, "first"), QStringList());

    // The next start: the sealed store asks for its password once and opens
    // with it; the empty compatible one, which cannot check it, as a first run.
    GuiFixture next;
    QVERIFY(QFile::copy(f.dataFile(), next.dataFile()));
    next.start();
    QCOMPARE(next.login().AsksNewPassword(), !sealed);
    next.typePassword("first", !sealed);
    strongCheck(next)->setChecked(sealed);
    pressStartAndWait(next);
    QVERIFY(next.main().isVisible());
    QVERIFY(!next.platform.ended);
    QCOMPARE(next.state().Format(), format);

    // Another program adds an entry under the same master password.
    auto opened = StoreFile::Open(f.dataFile(), "first");
    QVERIFY(opened.ok());
    QCOMPARE(opened.value().key.Format(), format);
    PassCol added = opened.value().store.entries;
    added.Add("FromCli", "u", "pw", "");
    QVERIFY(SharedState(f.dir.path()).WriteEncryptedFile(added, opened.value().key).ok());

    f.click("Add");
    f.mainChild<QLineEdit>("eSite")->setText("Bank");
    f.platform.answers = {0, PlatformServices::IDOK}; // Merge, then the summary
    f.click("Save");
    QCOMPARE(f.platform.passwordPrompts, QStringList());
    for (const auto &question : f.platform.questions)
        QVERIFY2(!question.prompt.contains("another master password"), qPrintable(question.prompt));
    QCOMPARE(formatOnDisk(f), format);
    QCOMPARE(sitesOnDisk(f, "first"), QStringList({"FromCli", "Bank"}));

}

void TestSealedStartup::failedSealedWriteChangesNothing()
{
    GuiFixture f;
    f.writeStore({"Bank|alice|pw|bank.example"}, Password);
    const QByteArray before = readBytes(f.dataFile());
    f.start();
    f.unlock(Password);
    f.click("Create");
    f.typePassword("new pw", true);
    strongCheck(f)->setChecked(true);
    {
        ReadOnlyFolder readOnly(f.dir.path());
        if (!readOnly.ok())
            QSKIP("this machine cannot make a folder read-only");
        pressStartAndWait(f);
    }
    QCOMPARE(f.platform.questions.size(), 1);
    QVERIFY(f.platform.questions[0].prompt.contains("could not be saved"));
    QVERIFY(f.login().isVisible());
    QVERIFY(f.loginChild<QPushButton>("Start")->isEnabled());
    QCOMPARE(readBytes(f.dataFile()), before);
    QCOMPARE(f.state().Format(), StoreFormat::Compatible);
    QCOMPARE(f.state().MasterPwd, Password);
}

QTEST_MAIN(TestSealedStartup)
#include "tst_sealedstartup.moc"
