// Copies of what is being edited or found: the password in the edit panel as
// a secret (Ctrl+C in its box, masked or shown, and its copy button), the copy
// keys acting on the edit panel while it is open, and Ctrl+C in the find box.
#include "ui/GuiFixture.h"
#include "ui/ThreeEntriesUnlocked.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QToolButton>
#include <QTreeView>

namespace {

const QString Key = "key";
const QString Copied = "Password copied; the clipboard clears in 20 s.";

QString clipboardText() { return QApplication::clipboard()->text(); }
bool clipboardHoldsSecret()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    return data && data->data("x-kde-passwordManagerHint") == "secret";
}

} // namespace

class TestEditedCopies : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void editedPasswordCopiedAsSecret_data();
    void editedPasswordCopiedAsSecret();
    void emptyEditedPasswordCopiesNothing();
    void copyKeysWhileEditing_data();
    void copyKeysWhileEditing();
    void findBoxCopiesMatch_data();
    void findBoxCopiesMatch();

private:
    std::unique_ptr<GuiFixture> f;
    Main &main() { return f->main(); }
    QTreeView *list() { return f->mainChild<QTreeView>("PassList"); }
    QLineEdit *box(const char *name) { return f->mainChild<QLineEdit>(name); }
    QString status() { return f->mainChild<QLabel>("Status")->text(); }
    QString shownSite() { return f->mainChild<QLabel>("Site")->text(); }
};

void TestEditedCopies::init()
{
    f = ThreeEntriesUnlocked(Key);
    QVERIFY(main().isActiveWindow());
}

void TestEditedCopies::cleanup()
{
    f.reset();
    QApplication::clipboard()->clear();
}

void TestEditedCopies::editedPasswordCopiedAsSecret_data()
{
    QTest::addColumn<bool>("revealed");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("button");
    for (bool revealed : {false, true})
        for (const char *selection : {"none", "part", "all"})
            QTest::addRow("Ctrl+C, %s, %s selected", revealed ? "revealed" : "masked", selection)
                    << revealed << QString(selection) << false;
    QTest::newRow("copy button, masked") << false << "none" << true;
    QTest::newRow("copy button, revealed") << true << "none" << true;
}

void TestEditedCopies::editedPasswordCopiedAsSecret()
{
    QFETCH(bool, revealed);
    QFETCH(QString, selection);
    QFETCH(bool, button);
    f->click("Edit");
    QLineEdit *ePwd = box("ePwd");
    ePwd->setText("typed-Pw-7");
    main().findChild<QAction *>("ShowEPwd")->setChecked(revealed);
    ePwd->setFocus();
    if (selection == "part")
        ePwd->setSelection(2, 3);
    else if (selection == "all")
        ePwd->selectAll();
    if (button)
        f->mainChild<QToolButton>("CopyEPwd")->click();
    else
        QTest::keyClick(ePwd, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboardText(), QString("typed-Pw-7"));
    QVERIFY(clipboardHoldsSecret());
    QCOMPARE(status(), Copied);
    QCOMPARE(ePwd->text(), QString("typed-Pw-7"));
    QCOMPARE(ePwd->echoMode(), revealed ? QLineEdit::Normal : QLineEdit::Password);
}

void TestEditedCopies::emptyEditedPasswordCopiesNothing()
{
    f->click("Add");
    QVERIFY(!f->mainChild<QToolButton>("CopyEPwd")->isEnabled());
    QApplication::clipboard()->setText("kept");
    QTest::keyClick(box("ePwd"), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboardText(), QString("kept"));
    QCOMPARE(status(), QString("This entry has no password to copy."));
    box("ePwd")->setText("x");
    QVERIFY(f->mainChild<QToolButton>("CopyEPwd")->isEnabled());
}

void TestEditedCopies::copyKeysWhileEditing_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    // Empty: the clipboard stays empty.
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("secret");
    const struct {
        Qt::Key key;
        const char *name;
        const char *edited;
    } keys[] = {{Qt::Key_C, "Ctrl+C", "edited-Pw-9"},
                {Qt::Key_B, "Ctrl+B", "edited-user"},
                {Qt::Key_U, "Ctrl+U", "edited.example"}};
    for (const auto &[key, name, edited] : keys) {
        // Outside the edit panel's text boxes: the edited values, not the list's row.
        for (const char *focus : {"PassList", "Save", "Generate", "CopyEPwd"})
            QTest::addRow("%s in %s", name, focus)
                    << QString(focus) << int(key) << QString(edited) << true;
        // Inside them the box's own meaning: its selected text for Ctrl+C, nothing else.
        for (const char *focus : {"eSite", "eUserName", "eURL"})
            QTest::addRow("%s in %s", name, focus)
                    << QString(focus) << int(key)
                    << (key == Qt::Key_C ? QString(focus) == "eSite"      ? "Beta2"
                                                   : QString(focus) == "eUserName" ? "edited-user"
                                                                                   : "edited.example"
                                         : "")
                    << false;
        QTest::addRow("%s in ePwd", name)
                << "ePwd" << int(key) << (key == Qt::Key_C ? "edited-Pw-9" : "") << true;
    }
}

void TestEditedCopies::copyKeysWhileEditing()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, expected);
    QFETCH(bool, secret);
    f->click("Edit");
    box("eSite")->setText("Beta2");
    box("eUserName")->setText("edited-user");
    box("ePwd")->setText("edited-Pw-9");
    box("eURL")->setText("edited.example");
    // The list stays live: another row is displayed in the hidden detail panel.
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Down);
    QCOMPARE(shownSite(), QString("alpha"));
    QWidget *w = f->mainChild(qPrintable(focus));
    w->setFocus();
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        edit->selectAll();
    QCOMPARE(QApplication::focusWidget(), w);
    QTest::keyClick(w, Qt::Key(key), Qt::ControlModifier);
    QCOMPARE(clipboardText(), expected);
    if (!expected.isEmpty())
        QCOMPARE(clipboardHoldsSecret(), secret);
    QVERIFY(f->mainChild("Frame2")->isVisible());
}

void TestEditedCopies::findBoxCopiesMatch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("secret");
    QTest::newRow("a match, nothing selected") << "gam" << false << "pg" << true;
    QTest::newRow("a match, its text selected") << "gam" << true << "gam" << false;
    QTest::newRow("no match") << "zzz" << false << "" << false;
    QTest::newRow("empty find: the displayed entry") << "" << false << "pw-b3ta" << true;
}

void TestEditedCopies::findBoxCopiesMatch()
{
    QFETCH(QString, typed);
    QFETCH(bool, selectAll);
    QFETCH(QString, expected);
    QFETCH(bool, secret);
    QLineEdit *find = box("Find");
    QTest::keyClick(list(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), find);
    QTest::keyClicks(find, typed);
    if (selectAll)
        find->selectAll();
    QTest::keyClick(find, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboardText(), expected);
    if (!expected.isEmpty())
        QCOMPARE(clipboardHoldsSecret(), secret);
    else
        QCOMPARE(status(), QString("No entry holds this text."));
    QCOMPARE(find->text(), typed);
}

QTEST_MAIN(TestEditedCopies)
#include "tst_editedcopies.moc"
