// Locking the window and coming back, in both formats of the store; what the
// locked dialog holds; a lock asked for while a new key is being derived; a
// question open when the lock comes; closing the locked dialog.
#include "ui/GuiFixture.h"

#include "platform/QtPlatform.h"
#include "platform/SessionWatch.h"
#include "store/StoreFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QTreeView>

#include <optional>

namespace {

const QString Password = "lock pw";
const QString Changed = "changed pw";
const QStringList Lines = {"Alpha|ann|pa|alpha.example", "Beta|ben|pb|beta.example"};

void writeStoreAs(GuiFixture &f, const QString &format, const QString &password)
{
    if (format == "compatible")
        return f.writeStore(Lines, password);
    SharedState state(f.dir.path());
    const auto key = StoreKey::Create(StoreFormat::Sealed, password);
    QVERIFY(key.ok());
    QVERIFY(state.WriteEncryptedFile(DataReader::LoadPlainLines(Lines).entries, key.value()).ok());
}

QStringList sitesOnDisk(GuiFixture &f, const QString &password)
{
    const auto opened = StoreFile::Open(f.dataFile(), password);
    if (!opened)
        return {"<" + opened.error().reason + ">"};
    QStringList sites;
    for (const auto &item : opened.value().store.entries)
        sites << item->Site;
    return sites;
}

} // namespace

class TestLock : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void locksAndComesBack_data();
    void locksAndComesBack();
    void wrongPasswordStaysLocked_data();
    void wrongPasswordStaysLocked();
    void lockWaitsForPasswordChange_data();
    void lockWaitsForPasswordChange();
    void lockedDialogGivesNothingBack_data();
    void lockedDialogGivesNothingBack();
    void lockClosesOpenQuestion_data();
    void lockClosesOpenQuestion();
    void closingLockedDialog_data();
    void closingLockedDialog();

private:
    std::unique_ptr<GuiFixture> f;
    Main &main() { return f->main(); }
    QLineEdit *box(const char *name) { return f->loginChild<QLineEdit>(name); }
    QAction *eye(const char *name) { return f->login().findChild<QAction *>(QString::fromLatin1(name)); }

    void start(const QString &format)
    {
        f = std::make_unique<GuiFixture>();
        writeStoreAs(*f, format, Password);
        f->start();
        QVERIFY(f->login().isVisible());
    }
    void startUnlocked(const QString &format)
    {
        start(format);
        unlockAndWait(Password);
        QVERIFY(main().isVisible());
    }
    void unlockAndWait(const QString &password)
    {
        f->unlock(password);
        QTRY_VERIFY(!f->login().IsBusy());
    }
    // Ctrl+L in the list, or Lock in the list's row menu.
    void lock(const QString &how)
    {
        auto *list = f->mainChild<QTreeView>("PassList");
        if (how == "key") {
            main().activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&main()));
            QTest::keyClick(list, Qt::Key_L, Qt::ControlModifier);
            return;
        }
        auto *menu = main().findChild<QMenu *>("RowMenu");
        emit list->customContextMenuRequested(list->visualRect(list->model()->index(0, 0)).center());
        QTRY_VERIFY(menu->isVisible());
        auto *lockAction = main().findChild<QAction *>("LockAction");
        QVERIFY(lockAction->isEnabled());
        menu->close();
        lockAction->trigger();
    }
    void verifyLocked()
    {
        QVERIFY(main().IsLocked());
        QVERIFY(!main().isVisible());
        QVERIFY(f->login().isVisible());
        QCOMPARE(f->login().StartMode(), 0);
        QVERIFY(!f->login().AsksNewPassword());
        QVERIFY(!f->platform.ended);
    }
    // Every text box of both windows, shown and undone as far as it goes:
    // none gives the master password back.
    void verifyNothingGivesBack(const QString &password)
    {
        auto boxes = f->login().findChildren<QLineEdit *>();
        boxes += main().findChildren<QLineEdit *>();
        for (QLineEdit *edit : boxes) {
            edit->setEchoMode(QLineEdit::Normal);
            QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
            while (edit->isUndoAvailable())
                edit->undo();
            QVERIFY2(!edit->text().contains(password), qPrintable(edit->objectName()));
        }
    }
};

void TestLock::initTestCase()
{
    KdfParams::SetDefaultLimitsForTests(1, 8192);
}

void TestLock::cleanup()
{
    f.reset();
}

void TestLock::locksAndComesBack_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("how");
    for (const char *format : {"compatible", "sealed"})
        for (const char *how : {"key", "menu"})
            QTest::addRow("%s store, %s", format, how) << QString(format) << QString(how);
}

void TestLock::locksAndComesBack()
{
    QFETCH(QString, format);
    QFETCH(QString, how);
    startUnlocked(format);
    lock(how);
    verifyLocked();
    QVERIFY(f->mainChild<QLabel>("Site")->text().isEmpty());

    // The store is in memory: coming back does not read the file again.
    const QByteArray replaced = "written meanwhile by another program";
    QVERIFY(writeBytes(f->dataFile(), replaced));
    unlockAndWait(Password);
    QVERIFY(!main().IsLocked());
    QVERIFY(main().isVisible());
    QVERIFY(!f->login().isVisible());
    QVERIFY(f->platform.questions.isEmpty());
    QCOMPARE(f->mainChild<QLabel>("Site")->text(), QString("Alpha"));
    QCOMPARE(f->sitesInMemory(), QStringList({"Alpha", "Beta"}));
    QCOMPARE(readBytes(f->dataFile()), replaced);
}

void TestLock::wrongPasswordStaysLocked_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("compatible store") << "compatible";
    QTest::newRow("sealed store") << "sealed";
}

void TestLock::wrongPasswordStaysLocked()
{
    QFETCH(QString, format);
    startUnlocked(format);
    const QByteArray before = readBytes(f->dataFile());
    lock("menu");
    unlockAndWait("wrong");
    verifyLocked();
    QCOMPARE(f->platform.questions.size(), 1);
    QCOMPARE(f->platform.questions[0].prompt, QString("Your password is invalid!"));
    QCOMPARE(f->platform.questions[0].title, QString("Decryption Error!"));
    // Typing again replaces what was typed.
    QCOMPARE(box("MPwd")->selectedText(), QString("wrong"));
    unlockAndWait(Password);
    QVERIFY(!main().IsLocked());
    QVERIFY(main().isVisible());
    QCOMPARE(readBytes(f->dataFile()), before);
}

void TestLock::lockWaitsForPasswordChange_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("writeFails");
    QTest::newRow("compatible store made strong") << "compatible" << false;
    QTest::newRow("sealed store, new password") << "sealed" << false;
    QTest::newRow("the change cannot be written") << "compatible" << true;
}

void TestLock::lockWaitsForPasswordChange()
{
    QFETCH(QString, format);
    QFETCH(bool, writeFails);
    startUnlocked(format);
    const QByteArray before = readBytes(f->dataFile());
    f->click("Create");
    f->typePassword(Changed, true);
    f->loginChild<QCheckBox>("Strong")->setChecked(true);
    std::optional<ReadOnlyFolder> readOnly;
    if (writeFails) {
        readOnly.emplace(f->dir.path());
        if (!readOnly->ok())
            QSKIP("this machine cannot make a folder read-only");
    }
    f->pressStart();
    QVERIFY(f->login().IsBusy());
    main().findChild<QAction *>("LockAction")->trigger();
    // The key is still being derived: the change goes on, with its dialog.
    QVERIFY(!main().IsLocked());
    QVERIFY(f->login().isVisible());
    QCOMPARE(f->login().StartMode(), 1);
    QTRY_VERIFY(!f->login().IsBusy());
    readOnly.reset();
    verifyLocked();
    if (writeFails) {
        QCOMPARE(f->platform.questions.size(), 1);
        QVERIFY(f->platform.questions[0].prompt.contains("could not be saved"));
        QCOMPARE(readBytes(f->dataFile()), before);
        unlockAndWait(Password);
    } else {
        QVERIFY(f->platform.questions.isEmpty());
        QCOMPARE(sitesOnDisk(*f, Changed), QStringList({"Alpha", "Beta"}));
        QCOMPARE(f->state().Format(), StoreFormat::Sealed);
        unlockAndWait(Changed);
    }
    QVERIFY(!main().IsLocked());
    QVERIFY(main().isVisible());
}

void TestLock::lockedDialogGivesNothingBack_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("changePassword");
    QTest::newRow("compatible store, locked") << "compatible" << false;
    QTest::newRow("sealed store, locked") << "sealed" << false;
    QTest::newRow("Change Encryption Password, opened again") << "compatible" << true;
}

void TestLock::lockedDialogGivesNothingBack()
{
    QFETCH(QString, format);
    QFETCH(bool, changePassword);
    start(format);
    // Typed key by key with the eye on, so that the box has undo steps.
    eye("ShowMPwd")->setChecked(true);
    QTest::keyClicks(box("MPwd"), Password);
    f->pressStart();
    QTRY_VERIFY(main().isVisible());
    QString secret = Password;
    if (changePassword) {
        f->click("Create");
        secret = Changed;
        for (const char *name : {"ShowMPwd", "ShowMPwdRepeat"})
            eye(name)->setChecked(true);
        QTest::keyClicks(box("MPwd"), secret);
        QTest::keyClicks(box("MPwdRepeat"), secret);
        f->pressStart();
        QVERIFY(!f->login().isVisible());
        f->click("Create");
        QCOMPARE(f->login().StartMode(), 1);
    } else {
        lock("key");
        verifyLocked();
    }
    if (format == "sealed")
        QVERIFY(f->state().MasterPwd.isEmpty());
    // Whenever the dialog opens, what it shows is masked.
    for (const char *name : {"ShowMPwd", "ShowMPwdRepeat"})
        QVERIFY2(!eye(name)->isChecked(), name);
    for (const char *name : {"MPwd", "MPwdRepeat"}) {
        QCOMPARE(box(name)->echoMode(), QLineEdit::Password);
        QVERIFY(box(name)->text().isEmpty());
    }
    eye("ShowMPwd")->setChecked(true);
    verifyNothingGivesBack(secret);
    if (!changePassword) {
        f->pressStart();
        QVERIFY(main().IsLocked());
    }
}

void TestLock::lockClosesOpenQuestion_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("question");
    // The button the user presses if the question is still there under the lock.
    QTest::addColumn<QString>("pressed");
    QTest::newRow("Delete") << "Delete" << "Are you sure you wish to delete 'Alpha'?" << "&Yes";
    QTest::newRow("Data.txt changed meanwhile")
            << "Save" << "Data.txt has been changed by another program" << "&Merge";
    QTest::newRow("an unsaved edit") << "Add" << "Save the changes to Alpha?" << "&Discard";
}

// On the desktop's own boxes: the session's screen lock comes while the
// command's question is open, and the user then answers whatever is left.
void TestLock::lockClosesOpenQuestion()
{
    QFETCH(QString, command);
    QFETCH(QString, question);
    QFETCH(QString, pressed);
    QTemporaryDir dir;
    const QString dataFile = dir.filePath("Data.txt");
    const auto writeLines = [&](const QStringList &lines) {
        SharedState other(dir.path());
        QVERIFY(other.WriteEncryptedFile(DataReader::LoadPlainLines(lines).entries, Password).ok());
    };
    writeLines(Lines);
    QtPlatform desktop;
    Startup app(desktop, dir.path());
    app.Run();
    app.Dialog().findChild<QLineEdit *>("MPwd")->setText(Password);
    QTest::mouseClick(app.Dialog().findChild<QPushButton *>("Start"), Qt::LeftButton);
    Main &main = app.MainWindow();
    QVERIFY(main.isVisible());
    const auto click = [&](const char *name) {
        QTest::mouseClick(main.findChild<QPushButton *>(QString::fromLatin1(name)), Qt::LeftButton);
    };
    QCOMPARE(main.findChild<QLabel *>("Site")->text(), QString("Alpha"));
    if (command != "Delete") {
        click("Edit");
        main.findChild<QLineEdit *>("eUserName")->setText("edited");
    }
    if (command == "Save")
        writeLines(Lines + QStringList{"Gamma|gil|pg|gamma.example"});
    const QByteArray before = readBytes(dataFile);

    QString asked;
    int seenLocked = 0;
    bool answered = false;
    QTimer user;
    user.setInterval(10);
    connect(&user, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (!main.IsLocked()) {
            asked = box->text();
            emit main.findChild<SessionWatch *>()->lockRequested();
            return;
        }
        ++seenLocked;
        const auto buttons = box->buttons();
        for (QAbstractButton *button : buttons) {
            if (!answered && button->text() == pressed) {
                answered = true;
                button->click();
                return;
            }
        }
        box->reject();
    });
    user.start();
    click(qPrintable(command));
    user.stop();

    QVERIFY2(asked.contains(question), qPrintable(asked));
    QVERIFY(main.IsLocked());
    QVERIFY(!main.isVisible());
    QVERIFY(app.Dialog().isVisible());
    // No box was left for the locked program, nor opened after the lock.
    QCOMPARE(seenLocked, 0);
    QCOMPARE(readBytes(dataFile), before);
    QStringList sites;
    for (const auto &item : app.State().PassData)
        sites << item->Site;
    QCOMPARE(sites, QStringList({"Alpha", "Beta"}));

    app.Dialog().findChild<QLineEdit *>("MPwd")->setText(Password);
    QTest::mouseClick(app.Dialog().findChild<QPushButton *>("Start"), Qt::LeftButton);
    QVERIFY(!main.IsLocked());
    QVERIFY(main.isVisible());
    if (command != "Delete") {
        QVERIFY(main.findChild<QWidget *>("Frame2")->isVisible());
        QCOMPARE(main.findChild<QLineEdit *>("eUserName")->text(), QString("edited"));
    }
    QCOMPARE(readBytes(dataFile), before);
}

void TestLock::closingLockedDialog_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("ends");
    const QString alpha = "Quit and lose the changes to Alpha?";
    QTest::newRow("no edit open") << "none" << int(PlatformServices::IDYES) << "" << true;
    QTest::newRow("edit open, nothing changed")
            << "unchanged" << int(PlatformServices::IDYES) << "" << true;
    QTest::newRow("user name changed, No")
            << "user name" << int(PlatformServices::IDNO) << alpha << false;
    QTest::newRow("password changed, Enter")
            << "password" << int(RecordingPlatform::PressDefault) << alpha << false;
    QTest::newRow("password changed, Yes")
            << "password" << int(PlatformServices::IDYES) << alpha << true;
    QTest::newRow("new entry, No") << "new" << int(PlatformServices::IDNO)
                                   << "Quit and lose the changes to Delta?" << false;
}

void TestLock::closingLockedDialog()
{
    QFETCH(QString, edit);
    QFETCH(int, answer);
    QFETCH(QString, asked);
    QFETCH(bool, ends);
    startUnlocked("compatible");
    const QByteArray before = readBytes(f->dataFile());
    if (edit == "new") {
        f->click("Add");
        f->mainChild<QLineEdit>("eSite")->setText("Delta");
    } else if (edit != "none") {
        f->click("Edit");
        if (edit == "user name")
            f->mainChild<QLineEdit>("eUserName")->setText("edited");
        else if (edit == "password")
            f->mainChild<QLineEdit>("ePwd")->setText("edited");
    }
    lock("menu");
    verifyLocked();
    f->platform.answers = {answer};
    f->login().close();
    if (asked.isEmpty()) {
        QVERIFY(f->platform.questions.isEmpty());
    } else {
        QCOMPARE(f->platform.questions.size(), 1);
        QCOMPARE(f->platform.questions[0].prompt, asked);
        QVERIFY(f->platform.questions[0].flags & PlatformServices::MB_DEFBUTTON2);
    }
    QCOMPARE(f->platform.ended, ends);
    QCOMPARE(f->login().isVisible(), !ends);
    QCOMPARE(readBytes(f->dataFile()), before);
    if (ends)
        return;
    // Kept: unlocked, the edit is there to be saved.
    unlockAndWait(Password);
    QVERIFY(!main().IsLocked());
    QVERIFY(f->mainChild("Frame2")->isVisible());
    QCOMPARE(f->mainChild<QLineEdit>(edit == "new" ? "eSite" : edit == "password" ? "ePwd" : "eUserName")->text(),
             QString(edit == "new" ? "Delta" : "edited"));
}

QTEST_MAIN(TestLock)
#include "tst_lock.moc"
