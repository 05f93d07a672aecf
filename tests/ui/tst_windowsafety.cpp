// The window's defects of the report: each test failed before its fix.
#include "ui/GuiFixture.h"
#include "ui/MaskedLabel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

namespace {

// Each value carries tags or an entity, so any label that rendered rich text would show something
// other than these exact strings.
const QString Key = "key";
const QString MarkupSite = "<b>Bold</b> Bank";
const QString MarkupUser = "<i>me</i> &amp;";
const QString MarkupPwd = "Pa<b>ss";
const QString MarkupUrl = "<a href=\"x\">link</a>";

} // namespace

class TestDefects : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls cleanup after every test function, so dropping the fixture here gives each
    // test a fresh window and store.
    void cleanup() { f.reset(); }
    void valuesShownAsPlainText();
    void dialogTextsArePlain();
    void editOfEmptySiteReplacesIt();
    void dialogClientAreaPlacedByTwips();
    void deleteDefaultsToNo();
    void trailingLineBreakDropped_data();
    void trailingLineBreakDropped();
    void lineBreakInsideRefusedAtSave_data();
    void lineBreakInsideRefusedAtSave();
    void revealEndsOnOtherEntryAddEditHide();
    void noticeLine();

private:
    std::unique_ptr<GuiFixture> f;
    // The store has to be written before start() reads it, and unlock() needs the login shown by
    // start(); a failing QVERIFY only returns from this helper.
    void startUnlocked(const QStringList &lines)
    {
        f = std::make_unique<GuiFixture>();
        f->writeStore(lines, Key);
        f->start();
        f->unlock(Key);
        QVERIFY(f->main().isVisible());
    }
    QTreeView *list() { return f->mainChild<QTreeView>("PassList"); }
    // Clicks the centre of the row's visual rectangle on the viewport, so the selection goes
    // through the same mouse handling a user triggers.
    void selectRow(int row)
    {
        const QRect r = list()->visualRect(list()->model()->index(row, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, r.center());
    }
    QLineEdit *box(const char *name) { return f->mainChild<QLineEdit>(name); }
};

void TestDefects::valuesShownAsPlainText()
{
    // Store lines are site|user|password|address, as the checks on the Site, UserName, Pwd and URL
    // labels below show.
    startUnlocked({MarkupSite + "|" + MarkupUser + "|" + MarkupPwd + "|" + MarkupUrl});
    for (const char *name : {"Site", "UserName", "Pwd", "URL", "Status", "Notice"})
        QVERIFY2(f->mainChild<QLabel>(name)->textFormat() == Qt::PlainText, name);
    QCOMPARE(f->mainChild<QLabel>("Site")->text(), MarkupSite);
    QCOMPARE(f->mainChild<QLabel>("UserName")->text(), MarkupUser);
    QCOMPARE(f->mainChild<QLabel>("URL")->text(), MarkupUrl);
    // The password label shows its text only after the reveal button is pressed.
    f->mainChild<QToolButton>("ShowPwd")->click();
    QCOMPARE(f->mainChild<QLabel>("Pwd")->text(), MarkupPwd);
    // The list draws plain text; its tooltip, which Qt reads as markup when it
    // looks like markup, must come out as the site and user name themselves.
    const QModelIndex row = list()->model()->index(0, 0);
    QCOMPARE(row.data().toString(), MarkupSite);
    QTextDocument tip;
    tip.setHtml(row.data(Qt::ToolTipRole).toString());
    // Parsing the tooltip as HTML must give back the raw values, so "&amp;" in the user name has
    // to come out as "&amp;" and not as "&".
    QCOMPARE(tip.toPlainText(), MarkupSite + "\nUsername: " + MarkupUser);
}

void TestDefects::dialogTextsArePlain()
{
    f = std::make_unique<GuiFixture>();
    // No store was written, so this is a first run and the dialog shows its notice.
    f->start(); // first run: the dialog shows its notice
    for (const char *name : {"Notice", "Message"})
        QVERIFY2(f->loginChild<QLabel>(name)->textFormat() == Qt::PlainText, name);
}

void TestDefects::editOfEmptySiteReplacesIt()
{
    // The first entry has an empty site, which sorts ahead of "Alpha" in memory.
    startUnlocked({"|nobody|pw0|x.example", "Alpha|ann|pa|alpha.example"});
    QCOMPARE(f->sitesInMemory(), QStringList({"", "Alpha"}));
    selectRow(0);
    f->click("Edit");
    QVERIFY(f->mainChild("Frame2")->isVisible());
    QCOMPARE(box("eUserName")->text(), QString("nobody"));
    box("eSite")->setText("Named");
    f->click("Save");
    // Saving asks no question, and afterwards the empty-named entry is gone rather than kept
    // beside "Named", which still holds its password pw0.
    QVERIFY(f->platform.questions.isEmpty());
    QCOMPARE(f->sitesInMemory(), QStringList({"Alpha", "Named"}));
    QCOMPARE(f->sitesOnDisk(Key), QStringList({"Alpha", "Named"}));
    QCOMPARE(f->state().PassData.Item("Named").value()->PassWord, QString("pw0"));
}

void TestDefects::dialogClientAreaPlacedByTwips()
{
    f = std::make_unique<GuiFixture>();
    f->writeStore({"Alpha|ann|pa|alpha.example"}, Key);
    f->start();
    QVERIFY(QTest::qWaitForWindowExposed(&f->login()));
    // geometry() is the client area; the offscreen platform gives windows a frame.
    QCOMPARE(f->login().geometry().topLeft(), QPoint(3300 / 15, 4785 / 15));
    QCOMPARE(f->login().width(), 4680 / 15);
}

void TestDefects::deleteDefaultsToNo()
{
    startUnlocked({"Alpha|ann|pa|alpha.example"});
    // The queued answer is No, so the entry stays; the test checks only how the question was
    // asked.
    f->platform.answers = {PlatformServices::IDNO};
    f->click("Delete");
    QCOMPARE(f->platform.questions.size(), 1);
    // With Yes/No/Cancel the second button is No, so that is what Enter picks.
    QCOMPARE(f->platform.questions[0].flags,
             PlatformServices::MB_YESNOCANCEL | PlatformServices::MB_DEFBUTTON2);
    QCOMPARE(f->platform.questions[0].title, QString("Confirm Delete!"));
}

void TestDefects::trailingLineBreakDropped_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("pasted");
    // Each edit box gets two rows, one set directly and one pasted, eight rows in all.
    for (const char *field : {"eSite", "eUserName", "ePwd", "eURL"}) {
        QTest::addRow("%s set", field) << field << false;
        QTest::addRow("%s pasted", field) << field << true;
    }
}

void TestDefects::trailingLineBreakDropped()
{
    QFETCH(QString, field);
    QFETCH(bool, pasted);
    startUnlocked({"Alpha|ann|pa|alpha.example"});
    f->click("Add");
    QLineEdit *e = box(qPrintable(field));
    if (pasted) {
        // The clipboard holds CRLF, so the paste path must drop both characters, while the set
        // path drops a lone LF.
        QApplication::clipboard()->setText("value\r\n");
        e->paste();
    } else {
        e->setText("value\n");
    }
    QCOMPARE(e->text(), QString("value"));
}

void TestDefects::lineBreakInsideRefusedAtSave_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("named");
    QTest::newRow("site") << "eSite" << "site";
    QTest::newRow("user name") << "eUserName" << "user name";
    QTest::newRow("password") << "ePwd" << "password";
    QTest::newRow("address") << "eURL" << "address";
}

void TestDefects::lineBreakInsideRefusedAtSave()
{
    QFETCH(QString, field);
    QFETCH(QString, named);
    startUnlocked({"Alpha|ann|pa|alpha.example"});
    const QByteArray before = readBytes(f->dataFile());
    f->click("Add");
    box("eSite")->setText("New");
    // The site box always needs a name; when it is the box under test, the break sits inside the
    // name, otherwise "New" is kept and the other box gets a CRLF in the middle.
    box(qPrintable(field))->setText(field == "eSite" ? "Ne\nw" : "two\r\nlines");
    f->click("Save");
    QCOMPARE(f->platform.questions.size(), 1);
    const QString prompt = f->platform.questions[0].prompt;
    // The prompt must name the field that holds the break, case-insensitively.
    QVERIFY2(prompt.contains(named, Qt::CaseInsensitive), qPrintable(prompt));
    QVERIFY2(prompt.contains("line break"), qPrintable(prompt));
    // Nothing is written: the file bytes, the entries in memory and the open edit frame all stay
    // as they were.
    QCOMPARE(readBytes(f->dataFile()), before);
    QCOMPARE(f->sitesInMemory(), QStringList({"Alpha"}));
    QVERIFY(f->mainChild("Frame2")->isVisible());
}

void TestDefects::revealEndsOnOtherEntryAddEditHide()
{
    startUnlocked({"Alpha|ann|pa|alpha.example", "Beta|ben|pb|beta.example"});
    auto *show = f->mainChild<QToolButton>("ShowPwd");
    auto *pwd = f->mainChild<MaskedLabel>("Pwd");
    auto *eShow = f->main().findChild<QAction *>("ShowEPwd");
    QVERIFY(eShow);

    // The main reveal must end when another row is selected, so Beta's password "pb" never shows.
    show->click();
    QCOMPARE(pwd->text(), QString("pa"));
    selectRow(1);
    QVERIFY(!show->isChecked());
    QVERIFY(!pwd->text().contains("pb"));

    show->click();
    // Add also ends the main reveal, but the edit frame's own reveal still works inside it.
    f->click("Add");
    QVERIFY(!show->isChecked());
    eShow->trigger();
    QCOMPARE(box("ePwd")->echoMode(), QLineEdit::Normal);
    f->click("CancelSave");

    f->click("Edit");
    QCOMPARE(box("ePwd")->echoMode(), QLineEdit::Password);
    eShow->trigger();
    // A reveal started while editing must not carry over into a new Add.
    f->click("Add");
    QCOMPARE(box("ePwd")->echoMode(), QLineEdit::Password);
    f->click("CancelSave");

    show->click();
    eShow->trigger();
    // Hiding the window ends both reveals and masks the edit box again.
    f->main().hide();
    QVERIFY(!show->isChecked());
    QVERIFY(!eShow->isChecked());
    QCOMPARE(box("ePwd")->echoMode(), QLineEdit::Password);
}

void TestDefects::noticeLine()
{
    startUnlocked({"Alpha|ann|pa|alpha.example"});
    auto *notice = f->mainChild<QLabel>("Notice");
    QVERIFY(notice);
    // The notice line is hidden until SetNotice gives it text.
    QVERIFY(!notice->isVisible());
    const QSize before = f->main().size();
    f->main().SetNotice("These passwords are <b>not</b> encrypted.");
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QString("These passwords are <b>not</b> encrypted."));
    QCOMPARE(notice->textFormat(), Qt::PlainText);
    // The line stays inside the window, below every designed control.
    QVERIFY(f->main().rect().contains(notice->geometry()));
    // Its top must sit at least 3840/15 = 256 pixels down the window.
    QVERIFY(notice->mapTo(&f->main(), QPoint(0, 0)).y() >= 3840 / 15);
    f->main().SetNotice(QString());
    QVERIFY(!notice->isVisible());
    // Clearing the notice hides it and brings the window back to its earlier size.
    QCOMPARE(f->main().size(), before);
}

QTEST_MAIN(TestDefects)
#include "tst_windowsafety.moc"
