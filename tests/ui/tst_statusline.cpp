// The status line: never cut off, clearing itself except while a copy counts
// down, and confirming a new master password with the format in use.
#include "ui/GuiFixture.h"

#include "ui/StatusLine.h"

#include <QCheckBox>
#include <QTextDocument>
#include <QTreeView>

using namespace std::chrono_literals;

namespace {

// The master password shared by writeStore and unlock in every test below.
const QString Key = "key";

// Tooltips may be markup. This returns the text as displayed, so a message that looks like markup
// compares equal to itself.
QString plainOf(const QString &tip)
{
    QTextDocument doc;
    doc.setHtml(tip);
    return doc.toPlainText();
}

} // namespace

// init builds a new GuiFixture for each test and cleanup destroys it, so timers and messages never
// carry over.
class TestStatusLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void longMessageWholeInTooltip_data();
    void longMessageWholeInTooltip();
    void clearsItself();
    void countdownStays();
    void newMasterPasswordConfirmed_data();
    void newMasterPasswordConfirmed();

private:
    std::unique_ptr<GuiFixture> f;
    StatusLine *status() { return f->mainChild<StatusLine>("Status"); }
    QTreeView *list() { return f->mainChild<QTreeView>("PassList"); }
    // Unlocks a one-entry store and waits until the main window is active, so the key clicks sent
    // later reach it.
    void startWithStore()
    {
        f->writeStore({"Beta|ben|pw-b3ta|beta.example"}, Key);
        f->start();
        f->unlock(Key);
        QVERIFY(f->main().isVisible());
        f->main().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f->main()));
    }
};

void TestStatusLine::initTestCase()
{
    // Runs once, before the first init, so every fixture and each new master password made in this
    // run uses these limits.
    KdfParams::SetDefaultLimitsForTests(1, 8192);
}

void TestStatusLine::init()
{
    f = std::make_unique<GuiFixture>();
}

void TestStatusLine::cleanup()
{
    f.reset();
}

void TestStatusLine::longMessageWholeInTooltip_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("fits");
    // A message that fits gets no tooltip. The two long rows expect their whole text in the
    // tooltip.
    QTest::newRow("short") << "1 entry holds this text." << true;
    QTest::newRow("generated password") << "A new password of 20 characters is in the password "
                                           "box; Save keeps it." << false;
    // Sixty x's inside tags make the message long. Its plain tooltip must equal it, so the tags
    // are shown as text, not applied.
    QTest::newRow("looks like markup") << "<b>" + QString(60, u'x') + "</b> & more" << false;
}

void TestStatusLine::longMessageWholeInTooltip()
{
    QFETCH(QString, message);
    QFETCH(bool, fits);
    startWithStore();
    f->main().ShowStatus(message);
    // The label keeps the full message as its text, even when the message does not fit.
    QCOMPARE(status()->text(), message);
    QCOMPARE(plainOf(status()->toolTip()), fits ? QString() : message);
    // It stays inside the window, however long the message.
    QVERIFY(status()->geometry().right() < status()->parentWidget()->width());
}

void TestStatusLine::clearsItself()
{
    startWithStore();
    // A 100 ms delay lets QTRY, which by default waits up to five seconds, see the message go.
    status()->SetClearDelay(100ms);
    // A search that matches nothing is a simple way to make the status line speak.
    f->mainChild<QLineEdit>("Find")->setText("nothing like it");
    QCOMPARE(status()->text(), QString("No entry holds this text."));
    QTRY_COMPARE(status()->text(), QString());
    // The tooltip is cleared along with the text.
    QCOMPARE(status()->toolTip(), QString());
}

void TestStatusLine::countdownStays()
{
    startWithStore();
    status()->SetClearDelay(100ms);
    QTest::keyClick(list(), Qt::Key_C, Qt::ControlModifier);
    // Waiting 400 ms, four times the clear delay, shows that a countdown message is not cleared by
    // the delay.
    QTest::qWait(400);
    QVERIFY2(status()->text().startsWith("Password copied; the clipboard clears in"),
             qPrintable(status()->text()));
    // What is said when the copy goes clears itself like any other message.
    f->main().SetClipboardClearDelay(100ms);
    // With the clipboard delay shortened, this copy's countdown ends quickly. The cleared message
    // appears, then goes after the status delay.
    QTest::keyClick(list(), Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE(status()->text(), QString("The clipboard has been cleared."));
    QTRY_COMPARE(status()->text(), QString());
}

void TestStatusLine::newMasterPasswordConfirmed_data()
{
    QTest::addColumn<bool>("fromPlain");
    QTest::addColumn<bool>("strong");
    QTest::addColumn<QString>("said");
    // The two endings a status message can have, picked by the Strong box, after the opening that
    // depends on where the store came from.
    const QString sealed = "a sealed store (strong encryption).";
    const QString compatible = "in the compatible format that older versions read.";
    QTest::newRow("changed, sealed") << false << true
                                     << "The master password has been changed: Data.txt is " + sealed;
    QTest::newRow("changed, compatible")
            << false << false << "The master password has been changed: Data.txt is " + compatible;
    QTest::newRow("from plain, sealed") << true << true
                                        << "Your entries are encrypted now: Data.txt is " + sealed;
    QTest::newRow("from plain, compatible")
            << true << false << "Your entries are encrypted now: Data.txt is " + compatible;
}

void TestStatusLine::newMasterPasswordConfirmed()
{
    QFETCH(bool, fromPlain);
    QFETCH(bool, strong);
    QFETCH(QString, said);
    if (fromPlain) {
        // A plain record file means no master password yet, so the window opens without unlocking.
        QVERIFY(writeBytes(f->plainFile(), "Mail|bob|pw|mail.example"));
        f->start();
    } else {
        startWithStore();
    }
    f->click("Create");
    QVERIFY(f->login().isVisible());
    f->loginChild<QCheckBox>("Strong")->setChecked(strong);
    f->platform.answers = {PlatformServices::IDNO}; // keep Data.Raw.txt
    f->typePassword("a new one 7", true);
    f->pressStart();
    // The status line is read only after the dialog has closed, once the new password is in use.
    QTRY_VERIFY(!f->login().isVisible());
    // The Strong box alone decides the format the store is written in.
    QCOMPARE(f->state().Format(), strong ? StoreFormat::Sealed : StoreFormat::Compatible);
    QCOMPARE(status()->text(), said);
}

QTEST_MAIN(TestStatusLine)
#include "tst_statusline.moc"
