// An open, changed edit panel is never left without a question: Close, the
// window's close box and Add ask to save it first; a lock asks nothing and
// keeps it. After Save the keys act on the list again.
#include "ui/GuiFixture.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTreeView>

namespace {

const QString Key = "key";
// The order matters. Save, Discard and Cancel index this list, so Buttons[answer] names the chosen
// button and int(Cancel), 2, is the default index the question must have.
const QStringList Buttons = {"&Save", "&Discard", "Cancel"};
// Enter is not a button. It stands for pressing the dialog's default, which the questions below
// must make Cancel.
enum Answer { Save, Discard, Cancel, Enter };

} // namespace

// init opens the unlocked two-entry store before each test. Edit always starts on Alpha, as the
// refused-save test checks through EditKey.
class TestUnsavedEdit : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void leavingAsks_data();
    void leavingAsks();
    void saveRefusedOrFailedStays_data();
    void saveRefusedOrFailedStays();
    void lockAsksNothingAndKeepsTexts();
    void focusAfterSave_data();
    void focusAfterSave();

private:
    std::unique_ptr<GuiFixture> f;
    QLineEdit *box(const char *name) { return f->mainChild<QLineEdit>(name); }
    // Frame2 is the edit panel: it is visible exactly while an entry is being edited or added.
    bool panelOpen() { return f->mainChild("Frame2")->isVisible(); }

    // Opens the edit panel and changes it as named.
    void prepare(const QString &change)
    {
        // "add nothing" matches neither branch, so the new entry is left empty and there is
        // nothing to ask about.
        if (change.startsWith("add")) {
            f->click("Add");
            if (change == "add site")
                box("eSite")->setText("Delta");
            else if (change == "add password only")
                box("ePwd")->setText("generated-Pw-1");
            return;
        }
        // "edit nothing" matches no branch and leaves Alpha's texts as loaded.
        f->click("Edit");
        if (change == "edit password")
            box("ePwd")->setText("new-Pw-2");
        else if (change == "edit notes")
            f->main().findChild<QPlainTextEdit *>("eNotes")->setPlainText("PIN 1234\nask Ann");
        else if (change == "edit one-time password")
            box("eOtp")->setText("JBSWY3DPEHPK3PXP");
        else if (change == "edit changed back") {
            // The user name is changed and set back to ann, so the panel differs from the entry
            // only in its history. The rows expect no question.
            box("eUserName")->setText("someone else");
            box("eUserName")->setText("ann");
        }
    }
    // Close, the close box or Add.
    void leave(const QString &how)
    {
        if (how == "Close")
            f->click("Close");
        else if (how == "close box")
            f->main().close();
        else
            f->click("Add");
    }
    // Whether how did what it does: the program ended, the window closed, a new entry begun.
    bool left(const QString &how)
    {
        if (how == "Close")
            return f->platform.ended;
        if (how == "close box")
            return !f->main().isVisible();
        // For Add, leaving means a new, empty panel that edits no existing entry.
        return panelOpen() && !f->main().EditKey() && box("eSite")->text().isEmpty()
                && box("ePwd")->text().isEmpty();
    }
};

void TestUnsavedEdit::init()
{
    f = std::make_unique<GuiFixture>();
    f->writeStore({"Alpha|ann|pa|alpha.example", "Beta|ben|pb|beta.example"}, Key);
    f->start();
    f->unlock(Key);
    QVERIFY(f->main().isVisible());
    f->main().activateWindow();
    // The window must be active so that key clicks such as Ctrl+L reach it.
    QVERIFY(QTest::qWaitForWindowActive(&f->main()));
}

void TestUnsavedEdit::cleanup()
{
    f.reset();
}

void TestUnsavedEdit::leavingAsks_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("answer");
    // Empty: no question.
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("savedSite");
    // Unchanged panels queue Cancel, but expect no question at all, no leaving refused and no
    // write.
    for (const char *how : {"Close", "close box", "Add"}) {
        for (const char *change : {"add nothing", "edit nothing", "edit changed back"})
            QTest::addRow("%s, %s", how, change)
                    << QString(how) << QString(change) << int(Cancel) << QString() << QString();
        const struct {
            const char *change;
            const char *site;
        } asked[] = {{"edit password", "Alpha"},
                     {"edit notes", "Alpha"},
                     {"edit one-time password", "Alpha"},
                     {"add site", "Delta"},
                     {"add password only", "the new entry"}};
        // Example: Add, "add password only", &Save. saves is false, so savedSite stays empty. The
        // prompt names "the new entry", and leavingAsks expects the panel to stay.
        for (const auto &[change, site] : asked)
            for (Answer answer : {Save, Discard, Cancel, Enter}) {
                // A new entry without a site cannot be saved: Save is refused.
                const bool saves = answer == Save && QString(site) != "the new entry";
                QTest::addRow("%s, %s, %s", how, change,
                              qPrintable(answer == Enter ? "Enter" : Buttons[answer]))
                        << QString(how) << QString(change) << int(answer)
                        << QString("Save the changes to %1?").arg(site)
                        << (saves ? QString(site) : QString());
            }
    }
}

void TestUnsavedEdit::leavingAsks()
{
    QFETCH(QString, how);
    QFETCH(QString, change);
    QFETCH(int, answer);
    QFETCH(QString, prompt);
    QFETCH(QString, savedSite);
    // The file's bytes before anything happens, to show that no answer other than a successful
    // Save writes it.
    const QByteArray before = readBytes(f->dataFile());
    prepare(change);
    // The typed password is kept so it can be found in the saved entry, or still in the box after
    // staying.
    const QString typedPwd = box("ePwd")->text();
    // Each answer is the button's index, except Enter, which presses the default.
    f->platform.answers = {answer == Enter ? RecordingPlatform::PressDefault : answer};
    leave(how);

    if (prompt.isEmpty()) {
        QVERIFY(f->platform.questions.isEmpty());
        QVERIFY(left(how));
        QCOMPARE(readBytes(f->dataFile()), before);
        return;
    }
    QVERIFY(!f->platform.questions.isEmpty());
    // Only the first question is checked here. A refused Save adds its own message after it.
    const auto question = f->platform.questions.front();
    QCOMPARE(question.prompt, prompt);
    QCOMPARE(question.buttons, Buttons);
    QCOMPARE(question.defaultIndex, int(Cancel));
    // Discard and a successful Save go on with leaving. Cancel, Enter and a refused Save stay.
    const bool goesOn = answer == Discard || !savedSite.isEmpty();
    QCOMPARE(left(how), goesOn);
    if (!savedSite.isEmpty()) {
        // A saved entry is checked on disk and in memory, and its password must be the one typed.
        QVERIFY(f->sitesOnDisk(Key).contains(savedSite));
        QVERIFY(f->state().PassData.Contains(savedSite));
        QCOMPARE(f->state().PassData.Item(savedSite).value()->PassWord, typedPwd);
    } else {
        QCOMPARE(readBytes(f->dataFile()), before);
    }
    if (!goesOn) {
        // Nothing else happened: the panel is open with everything typed.
        QVERIFY(panelOpen());
        QCOMPARE(box("ePwd")->text(), typedPwd);
        QVERIFY(!f->platform.ended);
        QVERIFY(f->main().isVisible());
    }
}

void TestUnsavedEdit::saveRefusedOrFailedStays_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("refusal");
    for (const char *how : {"Close", "close box", "Add"})
        for (const char *refusal : {"site of another entry", "read-only folder"})
            QTest::addRow("%s, %s", how, refusal) << QString(how) << QString(refusal);
}

void TestUnsavedEdit::saveRefusedOrFailedStays()
{
    QFETCH(QString, how);
    QFETCH(QString, refusal);
    const QByteArray before = readBytes(f->dataFile());
    f->click("Edit");
    // "beta" differs from the stored Beta only in case, yet it counts as another entry's site. In
    // the folder row, the new name Renamed lets the save get as far as writing.
    box("eSite")->setText(refusal == "read-only folder" ? "Renamed" : "beta");
    box("ePwd")->setText("typed-Pw-3");
    f->platform.answers = {Save};
    {
        // The block ends the ReadOnlyFolder's life right after leave, before the checks read the
        // data file.
        std::unique_ptr<ReadOnlyFolder> readOnly;
        if (refusal == "read-only folder") {
            readOnly = std::make_unique<ReadOnlyFolder>(f->dir.path());
            if (!readOnly->ok())
                QSKIP("this machine cannot make a folder read-only");
        }
        leave(how);
    }
    // The question, then Save's own message; nothing more.
    QCOMPARE(f->platform.questions.size(), 2);
    QVERIFY(!f->platform.ended);
    QVERIFY(f->main().isVisible());
    QVERIFY(panelOpen());
    // Alpha is still the entry being edited, with the typed password kept and the file unchanged.
    QCOMPARE(f->main().EditKey(), std::optional<QString>("Alpha"));
    QCOMPARE(box("ePwd")->text(), QString("typed-Pw-3"));
    QCOMPARE(readBytes(f->dataFile()), before);
}

void TestUnsavedEdit::lockAsksNothingAndKeepsTexts()
{
    f->click("Edit");
    box("ePwd")->setText("new-Pw-2");
    // Ctrl+L locks at once, with no question, though the panel holds a change.
    QTest::keyClick(&f->main(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(f->main().IsLocked());
    QVERIFY(f->platform.questions.isEmpty());
    f->unlock(Key);
    QVERIFY(!f->main().IsLocked());
    QVERIFY(panelOpen());
    QCOMPARE(box("ePwd")->text(), QString("new-Pw-2"));
    // Still a change to ask about.
    f->click("Close");
    // The change survives the lock, so Close still asks about it and the program does not end.
    QCOMPARE(f->platform.questions.size(), 1);
    QVERIFY(!f->platform.ended);
}

void TestUnsavedEdit::focusAfterSave_data()
{
    QTest::addColumn<QString>("how");
    // Space and a mouse click both press Save. Each must leave focus in the same place.
    QTest::newRow("Space on Save") << "space";
    QTest::newRow("click on Save") << "click";
}

void TestUnsavedEdit::focusAfterSave()
{
    QFETCH(QString, how);
    f->click("Add");
    box("eSite")->setText("Delta");
    auto *save = f->mainChild<QPushButton>("Save");
    if (how == "space") {
        save->setFocus();
        QTest::keyClick(save, Qt::Key_Space);
    } else {
        QTest::mouseClick(save, Qt::LeftButton);
    }
    QVERIFY(!panelOpen());
    // After the panel closes, focus is back on the list, so the list's keys act at once.
    QCOMPARE(QApplication::focusWidget(), f->mainChild("PassList"));
}

QTEST_MAIN(TestUnsavedEdit)
#include "tst_unsavededit.moc"
