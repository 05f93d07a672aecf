// Every action by keyboard: Delete in the list, Alt+Down on Generate, the row
// menu by keyboard with its sort orders, Escape in the master-password dialog,
// and the focus ring of the small buttons.
#include "ui/GuiFixture.h"
#include "ui/ThreeEntriesUnlocked.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {

const QString Key = "key";

// Reads the system clipboard directly, which is shared across tests, so cleanup clears it to keep
// one test's copied password from passing the next.
QString clipboardText() { return QApplication::clipboard()->text(); }

} // namespace

// Each test starts from a fresh ThreeEntriesUnlocked fixture unlocked with Key. The sort rows show
// its three entries, whose stored order is Beta, alpha, Gamma.
class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void deleteKey_data();
    void deleteKey();
    void generateMenuByAltDown();
    void rowMenuByKeyboard_data();
    void rowMenuByKeyboard();
    void sortOrdersInRowMenu_data();
    void sortOrdersInRowMenu();
    void escapeInDialog_data();
    void escapeInDialog();
    void focusRing_data();
    void focusRing();

private:
    std::unique_ptr<GuiFixture> f;
    Main &main() { return f->main(); }
    QTreeView *list() { return f->mainChild<QTreeView>("PassList"); }
    QLineEdit *box(const char *name) { return f->mainChild<QLineEdit>(name); }
    QString shownSite() { return f->mainChild<QLabel>("Site")->text(); }
    // Reads column 0 row by row in view order, so the result follows the sort chosen in the view,
    // unlike sitesOnDisk, which reads the file.
    QStringList viewSites()
    {
        QStringList sites;
        for (int r = 0; r < list()->model()->rowCount(); ++r)
            sites << list()->model()->index(r, 0).data().toString();
        return sites;
    }
    // Key clicks are sent to a dialog only after the window system reports it active; the wait
    // fails the test instead of sending keys to the wrong window.
    void activate(QWidget *window)
    {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
};

void TestKeyboard::init()
{
    // Rebuilt for every test, so a deletion, lock or sort in one test does not carry into the
    // next.
    f = ThreeEntriesUnlocked(Key);
    QVERIFY(main().isActiveWindow());
}

void TestKeyboard::cleanup()
{
    f.reset();
    // The fixture goes first, then the clipboard, so rowMenuByKeyboard cannot see a password left
    // by an earlier run.
    QApplication::clipboard()->clear();
}

void TestKeyboard::deleteKey_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    // Rows give the recorded answer to the delete question. PressDefault stands for Enter on the
    // dialog, which must act as No and keep the entry.
    QTest::newRow("Yes") << int(PlatformServices::IDYES) << true;
    QTest::newRow("No") << int(PlatformServices::IDNO) << false;
    QTest::newRow("Enter: No") << RecordingPlatform::PressDefault << false;
}

void TestKeyboard::deleteKey()
{
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    // One step down selects alpha, so the prompt below must name alpha.
    QTest::keyClick(list(), Qt::Key_Down);
    QCOMPARE(shownSite(), QString("alpha"));
    f->platform.answers = {answer};
    QTest::keyClick(list(), Qt::Key_Delete);
    // Exactly one question is asked whatever the answer, so the key does not also trigger a second
    // path that asks again.
    QCOMPARE(f->platform.questions.size(), 1);
    QCOMPARE(f->platform.questions[0].prompt, QString("Are you sure you wish to delete 'alpha'?"));
    QCOMPARE(f->platform.questions[0].title, QString("Confirm Delete!"));
    // Both the file and the view are checked, so a delete that only hides the row, or only
    // rewrites the file, fails.
    QCOMPARE(f->sitesOnDisk(Key).contains("alpha"), !deleted);
    QCOMPARE(viewSites().contains("alpha"), !deleted);

    // While editing, Delete in the list does nothing, as its button cannot be clicked.
    f->click("Edit");
    // Clicking Edit moves focus into the edit panel; focus is put back on the list so the Delete
    // key reaches it, and the question count must stay 1.
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_Delete);
    QCOMPARE(f->platform.questions.size(), 1);
}

void TestKeyboard::generateMenuByAltDown()
{
    f->click("Add");
    auto *generate = f->mainChild<QToolButton>("Generate");
    auto *menu = main().findChild<QMenu *>("GenerateMenu");
    // A Tab focus reason makes the button treat this as keyboard focus, as a user tabbing to it
    // would.
    generate->setFocus(Qt::TabFocusReason);
    bool shown = false;
    // The menu runs its own loop: look and close it from there.
    QTimer::singleShot(0, menu, [&] {
        shown = menu->isVisible();
        menu->close();
    });
    // The zero-delay timer queued above fires inside the menu's own event loop, checks that the
    // menu is visible, and closes it so keyClick can return.
    QTest::keyClick(generate, Qt::Key_Down, Qt::AltModifier);
    QCoreApplication::processEvents();
    QVERIFY(shown);
    QVERIFY(box("ePwd")->text().isEmpty()); // opening the menu generates nothing
}

void TestKeyboard::rowMenuByKeyboard_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Shift+F10") << "Shift+F10";
    QTest::newRow("Menu key") << "Menu";
}

void TestKeyboard::rowMenuByKeyboard()
{
    QFETCH(QString, how);
    // End selects the last row, Gamma, whose password the copy action must take.
    QTest::keyClick(list(), Qt::Key_End);
    QCOMPARE(shownSite(), QString("Gamma"));
    if (how == "Menu") {
        // What the desktop sends for the Menu key, wherever the mouse is.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(1, 1), list()->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(list(), &event);
    } else {
        QTest::keyClick(list(), Qt::Key_F10, Qt::ShiftModifier);
    }
    auto *menu = main().findChild<QMenu *>("RowMenu");
    QTRY_VERIFY(menu->isVisible());
    // The menu must open at the current row, not at the (1,1) point of the event or wherever the
    // mouse is. The row centre is mapped through the viewport to global coordinates to compare
    // with the menu geometry.
    const QRect row = list()->visualRect(list()->currentIndex());
    QVERIFY(menu->geometry().contains(list()->viewport()->mapToGlobal(row.center())));
    main().findChild<QAction *>("CopyPasswordAction")->trigger();
    menu->close();
    QCOMPARE(clipboardText(), QString("pg"));
}

void TestKeyboard::sortOrdersInRowMenu_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("A to Z") << "SortAscending" << QStringList({"alpha", "Beta", "Gamma"});
    QTest::newRow("Z to A") << "SortDescending" << QStringList({"Gamma", "Beta", "alpha"});
    QTest::newRow("stored order") << "SortStored" << QStringList({"Beta", "alpha", "Gamma"});
}

void TestKeyboard::sortOrdersInRowMenu()
{
    QFETCH(QString, action);
    QFETCH(QStringList, order);
    // The file is kept as bytes, because choosing a sort order must not write the store.
    const QByteArray before = readBytes(f->dataFile());
    auto *menu = main().findChild<QMenu *>("RowMenu");
    auto *chosen = main().findChild<QAction *>(action);
    QVERIFY(chosen);
    // From another order than the one chosen.
    list()->header()->setSortIndicator(0, action == "SortAscending" ? Qt::DescendingOrder
                                                                    : Qt::AscendingOrder);
    // The menu is opened by keyboard, as in rowMenuByKeyboard, so the actions are checked as they
    // are reached without a mouse.
    QTest::keyClick(list(), Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(menu->isVisible());
    // The header was set to another order just above, so the action under test starts unchecked.
    QVERIFY(!chosen->isChecked());
    chosen->trigger();
    menu->close();
    QCOMPARE(viewSites(), order);
    QCOMPARE(shownSite(), QString("Beta")); // sorting displays nothing else
    // The menu shows the order in force, whichever way it was chosen.
    QTest::keyClick(list(), Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(chosen->isChecked());
    menu->close();
    // Sorting is a view matter only; Data.txt stays byte for byte as it was.
    QCOMPARE(readBytes(f->dataFile()), before);
}

void TestKeyboard::escapeInDialog_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("closes");
    // While encrypting, Escape closes the dialog back to the unlocked window. At start and when
    // locked it must stay open, and in no row may it end the program.
    QTest::newRow("encrypt") << "encrypt" << true;
    QTest::newRow("encrypt, both boxes typed") << "encrypt typed" << true;
    QTest::newRow("enter password at start") << "start" << false;
    QTest::newRow("locked") << "locked" << false;
}

void TestKeyboard::escapeInDialog()
{
    QFETCH(QString, mode);
    QFETCH(bool, closes);
    if (mode == "start") {
        // The start row replaces the unlocked fixture with a new one over a store that asks for
        // the master password when the program starts.
        f = std::make_unique<GuiFixture>();
        f->writeStore({"Beta|ben|pw-b3ta|beta.example"}, Key);
        f->start();
    } else if (mode == "locked") {
        // Ctrl+L in the list locks the window, which shows the master-password dialog again.
        QTest::keyClick(list(), Qt::Key_L, Qt::ControlModifier);
        QVERIFY(main().IsLocked());
    } else {
        f->click("Create");
        QCOMPARE(f->login().StartMode(), 1);
        if (mode == "encrypt typed")
            f->typePassword("another master", true);
    }
    // Escape must leave the file as it was in every mode.
    const QByteArray before = readBytes(f->dataFile());
    Login &login = f->login();
    QVERIFY(login.isVisible());
    activate(&login);
    QTest::keyClick(f->loginChild<QLineEdit>("MPwd"), Qt::Key_Escape);
    QCOMPARE(login.isVisible(), !closes);
    QVERIFY(!f->platform.ended);
    QCOMPARE(readBytes(f->dataFile()), before);
    if (mode == "locked")
        QVERIFY(main().IsLocked());
    if (mode.startsWith("encrypt")) {
        QVERIFY(main().isVisible());
        // The master password in use stays Key; nothing typed before Escape is adopted.
        QCOMPARE(f->state().MasterPwd, Key);
    }
}

void TestKeyboard::focusRing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("editing");
    // These four live in the detail panel and are reachable without editing; the next three exist
    // only in the edit panel, so those rows click Edit first.
    for (const char *name : {"CopyUserName", "CopyPwd", "ShowPwd", "CopyURL"})
        QTest::newRow(name) << QString(name) << false;
    for (const char *name : {"CopyEPwd", "ShowEPwdButton", "Generate"})
        QTest::newRow(name) << QString(name) << true;
}

void TestKeyboard::focusRing()
{
    QFETCH(QString, name);
    QFETCH(bool, editing);
    if (editing)
        f->click("Edit");
    auto *button = f->mainChild<QToolButton>(qPrintable(name));
    // The button must be visible and reachable by Tab, or its focus ring could not be seen by a
    // keyboard user.
    QVERIFY(button && button->isVisible() && button->focusPolicy() & Qt::TabFocus);
    // Focus is moved to the list first, so the grab below shows the button without focus.
    list()->setFocus();
    const QImage without = button->grab().toImage();
    button->setFocus(Qt::TabFocusReason);
    QVERIFY(button->hasFocus());
    const QImage with = button->grab().toImage();
    QVERIFY(with != without);
    // The ring runs along the edge, in the highlight colour.
    const QColor highlight = button->palette().color(QPalette::Highlight);
    // The midpoints of the top, bottom, left and right edges are sampled; all four must be exactly
    // the palette highlight colour.
    const QPoint edges[] = {{with.width() / 2, 0}, {with.width() / 2, with.height() - 1},
                            {0, with.height() / 2}, {with.width() - 1, with.height() / 2}};
    for (const QPoint &p : edges)
        QCOMPARE(with.pixelColor(p).rgb(), highlight.rgb());
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
