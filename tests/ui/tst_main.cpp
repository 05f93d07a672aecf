/*
 * Checks the main window against its designed layout and then its basic behaviour. Control places
 * and sizes are given in twips and divided by 15 to get pixels; captions, window size, fonts and
 * the focus chain are also compared. Each test starts a fresh GuiFixture on a plain store of three
 * entries: one with a full address, one with a bare host and one with no address. The later tests
 * drive clicks and keys on the list, the masked password, the address label and the edit panel.
 * Opened addresses are recorded by the fixture's platform.
 */
#include "ui/GuiFixture.h"
#include "ui/MaskedLabel.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QToolButton>
#include <QTreeView>

class TestMain : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void controls_data();
    void controls();
    void windowAndButtons();
    void tabOrder();
    void editPanelBuiltAtFirstUse_data();
    void editPanelBuiltAtFirstUse();
    void listShowsSitesInFileOrderFirstSelected();
    void rowSelectionDisplaysEntry_data();
    void rowSelectionDisplaysEntry();
    void passwordMaskedUntilShown();
    void addressClick_data();
    void addressClick();
    void rowClickWhileEditingChangesHiddenPanel();

private:
    std::unique_ptr<GuiFixture> f;
    QTreeView *list() { return f->mainChild<QTreeView>("PassList"); }
    // Mouse events go to the viewport, not the tree view itself, at the centre of the row's visual
    // rectangle in viewport coordinates.
    void clickRow(int row)
    {
        const QRect r = list()->visualRect(list()->model()->index(row, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, r.center());
    }
};

void TestMain::init()
{
    f = std::make_unique<GuiFixture>();
    // Lines end in CRLF. The second address is a bare host to test the added scheme, and the third
    // field is empty to test that no call is made.
    QVERIFY(writeBytes(f->plainFile(),
                       "Mail|bob|pw-mail|https://mail.example\r\n"
                       "Bank|alice|pw-bank|www.bank.example\r\n"
                       "NoAddress|carol|pw3|\r\n"));
    f->start();
}

void TestMain::cleanup()
{
    f.reset();
}

void TestMain::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("caption");
    // Each row is tagged with the control's name, so a failure names the control.
    auto row = [](const char *name, const char *parent, QRect twips, const char *caption) {
        QTest::newRow(name) << name << parent << twips << caption;
    };
    row("PassList", "Main", {120, 120, 1815, 3135}, "");
    row("Frame1", "Main", {2040, 120, 3495, 3135}, "Password Information");
    row("Site", "Frame1", {1320, 360, 1935, 255}, "");
    row("UserName", "Frame1", {1320, 720, 1935, 255}, "");
    row("Pwd", "Frame1", {1320, 1080, 1935, 255}, "");
    row("URL", "Frame1", {360, 1680, 3015, 615}, "");
    row("Edit", "Frame1", {360, 2520, 1335, 375}, "&Edit");
    row("Delete", "Frame1", {1800, 2520, 1335, 375}, "Delete");
    row("Frame2", "Main", {2040, 120, 3495, 3135}, "Password Edit");
    // For a line edit the caption column is its starting text, compared through text() below.
    row("eSite", "Frame2", {1320, 360, 2055, 285}, "Text1");
    row("eUserName", "Frame2", {1320, 720, 2055, 285}, "Text2");
    row("ePwd", "Frame2", {1320, 1080, 2055, 285}, "Text3");
    row("eURL", "Frame2", {360, 1680, 3015, 735}, "Text4");
    row("Save", "Frame2", {360, 2520, 1335, 375}, "&Save");
    row("CancelSave", "Frame2", {1800, 2520, 1335, 375}, "Cancel");
    row("Create", "Main", {120, 3360, 2415, 375}, "&Create Encrypted File");
    row("Add", "Main", {2640, 3360, 1335, 375}, "&Add");
    row("Close", "Main", {4080, 3360, 1335, 375}, "Clo&se");
    row("Label1", "Frame1", {240, 360, 615, 255}, "Site:");
    row("Label2", "Frame1", {240, 720, 855, 255}, "Username:");
    row("Label3", "Frame1", {240, 1080, 855, 255}, "Password:");
    row("Label4", "Frame1", {240, 1440, 3015, 255}, "URL:  (Click the address to open browser)");
    row("Label8", "Frame2", {240, 360, 615, 255}, "Site:");
    row("Label7", "Frame2", {240, 720, 855, 255}, "Username:");
    row("Label6", "Frame2", {240, 1080, 855, 255}, "Password:");
    row("Label5", "Frame2", {240, 1440, 495, 255}, "URL:");
}

void TestMain::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, twips);
    QFETCH(QString, caption);
    QWidget *w = f->main().findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->parentWidget()->objectName(), parent);
    // Twips to pixels by integer division by 15: PassList's 120, 120, 1815, 3135 becomes 8, 8,
    // 121, 209.
    const QRect px(twips.x() / 15, twips.y() / 15, twips.width() / 15, twips.height() / 15);
    QCOMPARE(w->pos(), px.topLeft());
    QCOMPARE(w->height(), px.height());
    // Only labels may be wider than designed; every other control must match its width exactly.
    if (name.startsWith("Label"))
        QVERIFY(w->width() >= px.width()); // a caption may widen into its frame's margin
    else
        QCOMPARE(w->width(), px.width());
    // An empty caption means the control has no text to check, such as the list and the display
    // labels.
    if (caption.isEmpty())
        return;
    // QAbstractButton is tried first, so push and tool buttons both compare their text.
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        QCOMPARE(b->text(), caption);
    else if (auto *l = qobject_cast<QLabel *>(w))
        QCOMPARE(l->text(), caption);
    else if (auto *g = qobject_cast<QGroupBox *>(w))
        QCOMPARE(g->title(), caption);
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        QCOMPARE(e->text(), caption);
}

void TestMain::windowAndButtons()
{
    Main &m = f->main();
    QCOMPARE(m.windowTitle(), QString("Vaultrine"));
    // The icon is polled rather than checked once.
    QTRY_VERIFY(!m.windowIcon().isNull());
    // The designed client area, then the strips the window grows by at the
    // bottom (notes and one-time code; find, status, notice); the opening
    // size is the minimum.
    QWidget *notes = f->mainChild("DetailStrip");
    QWidget *strip = f->mainChild("Strip");
    // The designed client area is 5580 by 3840 twips, 372 by 256 pixels. The notes strip starts at
    // y 256 and the second strip directly below it, both full width.
    QCOMPARE(notes->geometry(), QRect(0, 3840 / 15, 5580 / 15, notes->height()));
    QCOMPARE(strip->geometry(), QRect(0, 3840 / 15 + notes->height(), 5580 / 15, strip->height()));
    QCOMPARE(m.size(), QSize(5580 / 15, 3840 / 15 + notes->height() + strip->height()));
    // The window cannot be shrunk below its opening size.
    QCOMPARE(m.minimumSize(), m.size());
    QVERIFY(f->mainChild("Frame1")->isVisible());
    QVERIFY(!f->mainChild("Frame2")->isVisible());
    // No push button may be default or auto-default, so Enter in a box presses nothing by itself.
    for (QPushButton *b : m.findChildren<QPushButton *>()) {
        QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
    }
    QCOMPARE(list()->model()->headerData(0, Qt::Horizontal).toString(), QString("Item"));
    QCOMPARE(list()->model()->columnCount(), 1);
    const QFont pwdFont = f->mainChild("Pwd")->font();
    QVERIFY(pwdFont.bold() && pwdFont.italic());
    QCOMPARE(pwdFont.pointSizeF(), 9.75);
    QVERIFY(f->mainChild<QLabel>("URL")->wordWrap());
    QCOMPARE(f->mainChild<QLineEdit>("ePwd")->echoMode(), QLineEdit::Password);
    QCOMPARE(f->mainChild<QLineEdit>("eSite")->echoMode(), QLineEdit::Normal);
}

namespace {

// The designed order step for step, the added controls after it.
void verifyTabOrder(QWidget *window)
{
    // The list ends where it began, proving that the chain wraps from MergeCopies back to
    // PassList.
    const QStringList expected = {"PassList", "Edit",      "Add",     "Delete",
                                  "Close",    "Create",    "CopyUserName", "CopyPwd",
                                  "ShowPwd",  "CopyURL",   "eSite",   "eUserName",
                                  "ePwd",     "eURL",      "Save",    "CancelSave",
                                  "CopyEPwd", "ShowEPwdButton", "Generate", "Notes", "CopyOtp",
                                  "eNotes", "eOtp", "ShowEOtpButton", "Find", "MergeCopies",
                                  "PassList"};
    QWidget *w = window->findChild<QWidget *>(expected.front());
    for (qsizetype i = 1; i < expected.size(); ++i) {
        w = w->nextInFocusChain();
        // Widgets that cannot take focus, that are unnamed, or whose names start with "qt_" are
        // skipped, so only the named controls are compared.
        while (w->focusPolicy() == Qt::NoFocus || w->objectName().isEmpty()
               || w->objectName().startsWith("qt_"))
            w = w->nextInFocusChain();
        QCOMPARE(w->objectName(), expected[i]);
    }
}

} // namespace

void TestMain::tabOrder()
{
    verifyTabOrder(&f->main());
}

void TestMain::editPanelBuiltAtFirstUse_data()
{
    QTest::addColumn<int>("widen");
    QTest::newRow("designed size") << 0;
    QTest::newRow("widened") << 150;
}

// The start leaves the hidden edit panel for its first use; Add builds it in
// the detail panel's place, also after the window was widened, with its strip
// and its tab stops where the designed order has them.
void TestMain::editPanelBuiltAtFirstUse()
{
    QFETCH(int, widen);
    QWidget *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "Main")
            window = w;
    QVERIFY(window);
    // Frame2 must not exist before the first Add; it is built on demand.
    QVERIFY(!window->findChild<QWidget *>("Frame2"));
    window->resize(window->width() + widen, window->height());
    QTest::mouseClick(window->findChild<QPushButton *>("Add"), Qt::LeftButton);
    auto *frame = window->findChild<QWidget *>("Frame2");
    QVERIFY(frame && frame->isVisible());
    QCOMPARE(frame->geometry(), window->findChild<QWidget *>("Frame1")->geometry());
    // The right margin of 5580 − 2040 − 3495 = 45 twips, 3 pixels, is kept after widening.
    // Unwidened, 136 + 233 = 369 = 372 − 3.
    QCOMPARE(frame->x() + frame->width(), window->width() - (5580 - 2040 - 3495) / 15);
    auto *strip = window->findChild<QWidget *>("EditStrip");
    QVERIFY(strip && strip->isVisible());
    // The edit strip takes the detail strip's place, as Frame2 takes Frame1's.
    QCOMPARE(strip->geometry(), window->findChild<QWidget *>("DetailStrip")->geometry());
    QVERIFY(window->focusWidget());
    // After Add, focus starts in the site box.
    QCOMPARE(window->focusWidget()->objectName(), QString("eSite"));
    // Building the panel later must still give the designed tab order.
    verifyTabOrder(window);
}

void TestMain::listShowsSitesInFileOrderFirstSelected()
{
    QAbstractItemModel *model = list()->model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(0, 0).data().toString(), QString("Mail"));
    QCOMPARE(model->index(2, 0).data().toString(), QString("NoAddress"));
    // The first row is current at start, and the detail panel shows its entry.
    QCOMPARE(list()->currentIndex().row(), 0);
    QCOMPARE(f->mainChild<QLabel>("Site")->text(), QString("Mail"));
    QCOMPARE(f->mainChild<QLabel>("URL")->text(), QString("https://mail.example"));
}

void TestMain::rowSelectionDisplaysEntry_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("click") << false;
    QTest::newRow("keyboard") << true;
}

void TestMain::rowSelectionDisplaysEntry()
{
    QFETCH(bool, byKeyboard);
    if (byKeyboard) {
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_Down);
    } else {
        clickRow(1);
    }
    QCOMPARE(f->mainChild<QLabel>("Site")->text(), QString("Bank"));
    QCOMPARE(f->mainChild<QLabel>("UserName")->text(), QString("alice"));
    // Caption gives the stored password; text() shows the mask.
    QCOMPARE(f->mainChild<MaskedLabel>("Pwd")->Caption(), QString("pw-bank"));
    QCOMPARE(f->mainChild<QLabel>("URL")->text(), QString("www.bank.example"));
}

void TestMain::passwordMaskedUntilShown()
{
    auto *pwd = f->mainChild<MaskedLabel>("Pwd");
    // The masked text is not empty, and it does not contain the password.
    QVERIFY(!pwd->text().contains("pw-mail"));
    QVERIFY(!pwd->text().isEmpty());
    f->mainChild<QToolButton>("ShowPwd")->click();
    QCOMPARE(pwd->text(), QString("pw-mail"));
    f->mainChild<QToolButton>("ShowPwd")->click();
    QVERIFY(!pwd->text().contains("pw-mail"));
    // The third click shows the password again, so the row change below is what must mask it.
    f->mainChild<QToolButton>("ShowPwd")->click();
    clickRow(1); // another entry starts masked
    QVERIFY(!pwd->text().contains("pw-bank"));
}

void TestMain::addressClick_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("opened"); // empty: no call
    QTest::newRow("full address") << 0 << "https://mail.example";
    QTest::newRow("bare host gets a scheme") << 1 << "https://www.bank.example";
    QTest::newRow("empty caption") << 2 << "";
}

void TestMain::addressClick()
{
    QFETCH(int, row);
    QFETCH(QString, opened);
    clickRow(row);
    QTest::mouseClick(f->mainChild("URL"), Qt::LeftButton);
    if (opened.isEmpty()) {
        QVERIFY(f->platform.opened.isEmpty());
        return;
    }
    QCOMPARE(f->platform.opened.size(), 1);
    QCOMPARE(f->platform.opened[0].toString(), opened);
    // Clicking the password or site label opens nothing; the count stays at the one call from the
    // address.
    QTest::mouseClick(f->mainChild("Pwd"), Qt::LeftButton);
    QTest::mouseClick(f->mainChild("Site"), Qt::LeftButton);
    QCOMPARE(f->platform.opened.size(), 1);
}

void TestMain::rowClickWhileEditingChangesHiddenPanel()
{
    f->click("Add");
    QVERIFY(f->mainChild("Frame2")->isVisible());
    // While editing, a row click changes the hidden detail panel and leaves the edit panel shown.
    clickRow(1);
    QVERIFY(f->mainChild("Frame2")->isVisible());
    QCOMPARE(f->mainChild<QLabel>("Site")->text(), QString("Bank"));
    // Cancel brings back Frame1, which already shows the row clicked while editing.
    f->click("CancelSave");
    QVERIFY(f->mainChild("Frame1")->isVisible());
    QCOMPARE(f->mainChild<QLabel>("Site")->text(), QString("Bank"));
}

QTEST_MAIN(TestMain)
#include "tst_main.moc"
