// The strip below the buttons: notes and one-time codes viewed, copied,
// edited, found and hidden by the lock.
#include "ui/GuiFixture.h"

#include "crypto/Totp.h"
#include "store/StoreFile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {

const QString Key = "key";
// RFC 6238's SHA-1 secret; at 1111111111 its eight-digit code is 14050471.
const QString RfcOtp = "otpauth://totp/Alpha:ann?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&digits=8";
const qint64 RfcTime = 1111111111;
const QString RfcCode = "14050471";
const QString BareOtp = "JBSWY3DPEHPK3PXP";
const QString AlphaNotes = QString::fromUtf8("first line\r\nsecond\u00a0line\n\n  indented");

QString clipboardText() { return QApplication::clipboard()->text(); }

QString codeOf(const QString &otp, qint64 at) { return Totp::Parse(otp).value().CodeAt(at); }

} // namespace

class TestWindowNotes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void stripBelowButtons();
    void accessibleNames();
    void viewShowsNotesAndCode_data();
    void viewShowsNotesAndCode();
    void codeFollowsClockWhileShownAndUnlocked();
    void copiesCodeAsSecret_data();
    void copiesCodeAsSecret();
    void copyKeyWhileEditing();
    void notesViewCopiesItsSelection();
    void editRoundTrip_data();
    void editRoundTrip();
    void tabLeavesNotes();
    void editShowsCodeOnceValid();
    void invalidOtpRefused_data();
    void invalidOtpRefused();
    void findMatchesNotes_data();
    void findMatchesNotes();
    void lockHidesNotesAndCodes();
    void noSecretInTooltips();

private:
    std::unique_ptr<GuiFixture> f;
    qint64 m_now = RfcTime * 1000;

    Main &main() { return f->main(); }
    QTreeView *list() { return f->mainChild<QTreeView>("PassList"); }
    QLineEdit *box(const char *name) { return f->mainChild<QLineEdit>(name); }
    QPlainTextEdit *notes(const char *name) { return f->mainChild<QPlainTextEdit>(name); }
    QString label(const char *name) { return f->mainChild<QLabel>(name)->text(); }
    QString status() { return label("Status"); }
    QTimer *timer() { return f->mainChild<QTimer>("CodeTimer"); }
    void selectSite(const QString &site)
    {
        for (int r = 0; r < list()->model()->rowCount(); ++r)
            if (list()->model()->index(r, 0).data().toString() == site)
                list()->setCurrentIndex(list()->model()->index(r, 0));
        QCOMPARE(label("Site"), site);
    }
    PassCol onDisk()
    {
        const auto opened = StoreFile::Open(f->dataFile(), Key);
        return opened.ok() ? opened.value().store.entries : PassCol();
    }
};

void TestWindowNotes::init()
{
    QApplication::clipboard()->clear();
    f = std::make_unique<GuiFixture>();
    PassCol col;
    col.Add(PassItem{"Alpha", "ann", "pa", "alpha.example", {}, AlphaNotes, RfcOtp});
    col.Add(PassItem{"Beta", "ben", "pb", "beta.example", {}, {}, {}});
    col.Add(PassItem{"Gamma", "gil", "pg", "gamma.example", {}, "recovery: orange kettle", BareOtp});
    QVERIFY(SharedState(f->dir.path()).WriteEncryptedFile(col, Key).ok());
    f->start();
    f->unlock(Key);
    m_now = RfcTime * 1000;
    main().SetClock([this] { return m_now; });
    main().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main()));
    list()->setFocus();
}

void TestWindowNotes::cleanup()
{
    f.reset();
    QApplication::clipboard()->clear();
}

// The designed area keeps its size; the strip follows the bottom buttons, the
// find strip follows it, and each panel brings its own part.
void TestWindowNotes::stripBelowButtons()
{
    QWidget *detail = f->mainChild("DetailStrip");
    QWidget *edit = f->mainChild("EditStrip");
    QWidget *find = f->mainChild("Strip");
    const int buttonsBottom = f->mainChild("Close")->geometry().bottom();
    QCOMPARE(detail->y(), 3840 / 15);
    QVERIFY(detail->y() > buttonsBottom);
    QCOMPARE(edit->geometry(), detail->geometry());
    QCOMPARE(find->y(), detail->geometry().bottom() + 1);
    QCOMPARE(main().height(), find->geometry().bottom() + 1);
    for (const char *name : {"Notes", "OtpCode", "CopyOtp"})
        QVERIFY2(f->mainChild(name)->isVisible(), name);
    QVERIFY(!edit->isVisible());

    f->click("Edit");
    QVERIFY(edit->isVisible());
    QVERIFY(!detail->isVisible());
    for (const char *name : {"eNotes", "eOtp", "EOtpCode"})
        QVERIFY2(f->mainChild(name)->isVisible(), name);
    f->click("CancelSave");
    QVERIFY(detail->isVisible());
    QVERIFY(!edit->isVisible());

    // A larger window: the strip keeps its height and its distance to the bottom.
    main().resize(main().width() + 60, main().height() + 40);
    QCOMPARE(detail->height(), edit->height());
    QCOMPARE(find->y(), detail->geometry().bottom() + 1);
    QCOMPARE(detail->y(), 3840 / 15 + 40);
    QVERIFY(f->mainChild("Notes")->width() > f->mainChild("OtpCode")->width());
}

void TestWindowNotes::accessibleNames()
{
    const std::pair<const char *, const char *> named[] = {
            {"Notes", "Notes"},
            {"OtpCode", "One-time code"},
            {"OtpSecondsLeft", "Seconds left"},
            {"CopyOtp", "Copy the one-time code"},
            {"eNotes", "Notes"},
            {"eOtp", "One-time password"},
            {"ShowEOtpButton", "Show the one-time password"},
            {"EOtpCode", "One-time code"}};
    for (const auto &[name, accessible] : named) {
        QWidget *w = f->mainChild(name);
        QVERIFY2(w, name);
        QCOMPARE(w->accessibleName(), QString(accessible));
    }
}

void TestWindowNotes::viewShowsNotesAndCode_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("shownNotes");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("left");
    QTest::newRow("URI, eight digits") << "Alpha" << "first line\nsecond\u00a0line\n\n  indented"
                                       << "1405 0471" << "29 s left";
    const QString bare = codeOf(BareOtp, RfcTime);
    QTest::newRow("bare secret") << "Gamma" << "recovery: orange kettle"
                                 << bare.left(3) + " " + bare.mid(3) << "29 s left";
    QTest::newRow("neither") << "Beta" << "" << "None" << "";
}

void TestWindowNotes::viewShowsNotesAndCode()
{
    QFETCH(QString, site);
    QFETCH(QString, shownNotes);
    QFETCH(QString, code);
    QFETCH(QString, left);
    selectSite(site);
    QPlainTextEdit *view = notes("Notes");
    QVERIFY(view->isReadOnly());
    QCOMPARE(view->toPlainText(), QString(shownNotes).replace(QChar(0xa0), u' '));
    QCOMPARE(label("OtpCode"), code);
    QCOMPARE(label("OtpSecondsLeft"), left);
    const bool hasCode = !left.isEmpty();
    QCOMPARE(f->mainChild("OtpCode")->isEnabled(), hasCode);
    QCOMPARE(f->mainChild("CopyOtp")->isEnabled(), hasCode);
    QCOMPARE(timer()->isActive(), hasCode);
}

void TestWindowNotes::codeFollowsClockWhileShownAndUnlocked()
{
    QCOMPARE(label("OtpSecondsLeft"), QString("29 s left"));
    m_now += 1000;
    QTRY_COMPARE(label("OtpSecondsLeft"), QString("28 s left"));
    QCOMPARE(label("OtpCode"), QString("1405 0471"));
    // Into the next period: a new code.
    m_now = 1111111140 * 1000LL;
    const QString next = codeOf(RfcOtp, 1111111140);
    QVERIFY(next != RfcCode);
    QTRY_COMPARE(label("OtpCode"), next.left(4) + " " + next.mid(4));
    QCOMPARE(label("OtpSecondsLeft"), QString("30 s left"));

    QVERIFY(timer()->isActive());
    QTest::keyClick(list(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(main().IsLocked());
    QVERIFY(!timer()->isActive());
    f->unlock(Key);
    QVERIFY(!main().IsLocked());
    QVERIFY(timer()->isActive());
    main().hide();
    QVERIFY(!timer()->isActive());
}

void TestWindowNotes::copiesCodeAsSecret_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+T") << "key";
    QTest::newRow("copy button") << "button";
    QTest::newRow("row menu") << "menu";
}

void TestWindowNotes::copiesCodeAsSecret()
{
    QFETCH(QString, how);
    if (how == "key") {
        QTest::keyClick(list(), Qt::Key_T, Qt::ControlModifier);
    } else if (how == "button") {
        f->mainChild<QToolButton>("CopyOtp")->click();
    } else {
        emit list()->customContextMenuRequested(list()->visualRect(list()->currentIndex()).center());
        auto *menu = main().findChild<QMenu *>("RowMenu");
        QTRY_VERIFY(menu->isVisible());
        auto *copy = main().findChild<QAction *>("CopyCodeAction");
        QVERIFY(copy->isEnabled());
        copy->trigger();
        menu->close();
    }
    QCOMPARE(clipboardText(), RfcCode);
    QCOMPARE(QApplication::clipboard()->mimeData()->data("x-kde-passwordManagerHint"),
             QByteArray("secret"));
    QCOMPARE(status(), QString("One-time code copied; the clipboard clears in 20 s."));
    // Cleared as a password copy is: here, by the lock.
    QTest::keyClick(list(), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(clipboardText().isEmpty());
}

void TestWindowNotes::copyKeyWhileEditing()
{
    f->click("Edit");
    box("eOtp")->setText(BareOtp);
    f->mainChild("Save")->setFocus();
    QTest::keyClick(f->mainChild("Save"), Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(clipboardText(), codeOf(BareOtp, RfcTime)); // the box's, not the stored one
    QApplication::clipboard()->clear();
    // Inside a text box the key does nothing.
    for (const char *name : {"eNotes", "eOtp", "eSite"}) {
        f->mainChild(name)->setFocus();
        QTest::keyClick(f->mainChild(name), Qt::Key_T, Qt::ControlModifier);
        QVERIFY2(clipboardText().isEmpty(), name);
    }
    box("eOtp")->setText(QString());
    f->mainChild("CancelSave")->setFocus();
    QTest::keyClick(f->mainChild("CancelSave"), Qt::Key_T, Qt::ControlModifier);
    QVERIFY(clipboardText().isEmpty());
    QCOMPARE(status(), QString("This entry has no one-time password."));
}

// Ctrl+C inside the read-only notes copies what is selected there, not the password.
void TestWindowNotes::notesViewCopiesItsSelection()
{
    QPlainTextEdit *view = notes("Notes");
    view->setFocus();
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboardText(), view->toPlainText());
    QTest::keyClick(view, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(clipboardText(), view->toPlainText());
}

void TestWindowNotes::editRoundTrip_data()
{
    QTest::addColumn<QString>("site"); // the entry edited; empty: a new one
    // Typed into the notes box, "\n" as Enter, "\r" as Shift+Enter; null: untouched.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("otp");
    QTest::addColumn<QString>("notes"); // expected
    QTest::newRow("typed lines") << "" << "one\ntwo\n\nfour" << RfcOtp << "one\ntwo\n\nfour";
    QTest::newRow("untouched notes stay byte for byte") << "Alpha" << QString() << RfcOtp
                                                        << AlphaNotes;
    QTest::newRow("Shift+Enter") << "" << "one\rtwo" << "" << "one\ntwo";
    QTest::newRow("changed notes") << "Alpha" << "new\nnotes" << BareOtp << "new\nnotes";
    QTest::newRow("both emptied") << "Gamma" << "" << "" << "";
    QTest::newRow("added to an entry without") << "Beta" << "pin 1234" << " " + BareOtp + " "
                                               << "pin 1234";
}

void TestWindowNotes::editRoundTrip()
{
    QFETCH(QString, site);
    QFETCH(QString, typed);
    QFETCH(QString, otp);
    QFETCH(QString, notes);
    const QString saved = site.isEmpty() ? QString("Delta") : site;
    if (site.isEmpty()) {
        f->click("Add");
        box("eSite")->setText(saved);
    } else {
        selectSite(site);
        f->click("Edit");
    }
    QPlainTextEdit *edit = this->notes("eNotes");
    QVERIFY(!edit->isReadOnly());
    if (!typed.isNull()) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        for (const QChar c : typed) {
            if (c == u'\n')
                QTest::keyClick(edit, Qt::Key_Return);
            else if (c == u'\r')
                QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
            else
                QTest::keyClicks(edit, QString(c));
        }
    }
    box("eOtp")->setText(otp);
    f->click("Save");
    QVERIFY(f->platform.questions.isEmpty());
    QVERIFY(f->mainChild("Frame1")->isVisible());

    const PassCol disk = onDisk();
    for (const PassCol *entries : {static_cast<const PassCol *>(&f->state().PassData), &disk}) {
        const auto item = entries->Item(saved);
        QVERIFY(item.ok());
        QCOMPARE(item.value()->Notes, notes);
        QCOMPARE(item.value()->Otp, otp);
    }
    QCOMPARE(label("Site"), saved);
    QCOMPARE(this->notes("Notes")->toPlainText(), QString(notes).replace(QChar(0xa0), u' ').remove(u'\r'));
}

void TestWindowNotes::tabLeavesNotes()
{
    f->click("Edit");
    QPlainTextEdit *edit = notes("eNotes");
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_Tab);
    QVERIFY(!edit->toPlainText().contains(u'\t'));
    QTRY_VERIFY(box("eOtp")->hasFocus());
}

void TestWindowNotes::editShowsCodeOnceValid()
{
    f->click("Add");
    QLabel *code = f->mainChild<QLabel>("EOtpCode");
    QVERIFY(code->text().isEmpty());
    QCOMPARE(box("eOtp")->echoMode(), QLineEdit::Password);
    QTest::keyClicks(box("eOtp"), "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQO"); // a length no secret has
    QVERIFY(!code->text().contains("Code now"));
    box("eOtp")->setText(RfcOtp);
    QCOMPARE(code->text(), QString("Code now: 1405 0471\n29 s left"));
    m_now += 2000;
    QTRY_COMPARE(code->text(), QString("Code now: 1405 0471\n27 s left"));
    f->mainChild<QAction>("ShowEOtp")->setChecked(true);
    QCOMPARE(box("eOtp")->echoMode(), QLineEdit::Normal);
    f->click("CancelSave");
    f->click("Edit");
    QCOMPARE(box("eOtp")->echoMode(), QLineEdit::Password); // masked anew
}

void TestWindowNotes::invalidOtpRefused_data()
{
    QTest::addColumn<QString>("otp");
    QTest::newRow("counter-based") << "otpauth://hotp/x?secret=" + BareOtp + "&counter=1";
    QTest::newRow("not base32") << "JBSWY3DPEHPK3PX1";
    QTest::newRow("algorithm") << "otpauth://totp/x?secret=" + BareOtp + "&algorithm=MD5";
    QTest::newRow("digits") << "otpauth://totp/x?secret=" + BareOtp + "&digits=9";
    QTest::newRow("other scheme") << "https://example.com/?secret=" + BareOtp;
}

void TestWindowNotes::invalidOtpRefused()
{
    QFETCH(QString, otp);
    const QString reason = PassItem::CheckOtp(otp).error().reason;
    const QByteArray before = readBytes(f->dataFile());
    f->click("Edit");
    notes("eNotes")->setPlainText("typed notes");
    box("eOtp")->setText(otp);
    auto *code = f->mainChild<QLabel>("EOtpCode");
    QCOMPARE(code->text(), QString("Not a valid one-time password"));
    QTextDocument tip;
    tip.setHtml(code->toolTip());
    QCOMPARE(tip.toPlainText(), reason);
    f->click("Save");
    QCOMPARE(f->platform.questions.size(), 1);
    const QString prompt = f->platform.questions[0].prompt;
    QVERIFY2(prompt.contains(reason), qPrintable(prompt));
    QVERIFY(prompt.contains("Nothing has been saved."));
    QVERIFY(!prompt.contains(BareOtp));
    QCOMPARE(readBytes(f->dataFile()), before);
    QVERIFY(f->mainChild("Frame2")->isVisible());
    QCOMPARE(box("eOtp")->text(), otp);
    QCOMPARE(notes("eNotes")->toPlainText(), QString("typed notes"));
    QCOMPARE(f->state().PassData.Item("Alpha").value()->Otp, RfcOtp);
}

void TestWindowNotes::findMatchesNotes_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("notes") << "kettle" << QStringList{"Gamma"};
    QTest::newRow("notes, letter case ignored") << "SECOND" << QStringList{"Alpha"};
    QTest::newRow("one-time password never") << "JBSWY3" << QStringList{};
}

void TestWindowNotes::findMatchesNotes()
{
    QFETCH(QString, needle);
    QFETCH(QStringList, shown);
    f->mainChild<QLineEdit>("Find")->setText(needle);
    QStringList sites;
    for (int r = 0; r < list()->model()->rowCount(); ++r)
        sites << list()->model()->index(r, 0).data().toString();
    QCOMPARE(sites, shown);
}

void TestWindowNotes::lockHidesNotesAndCodes()
{
    f->click("Edit");
    notes("eNotes")->setPlainText("typed\nnotes");
    box("eOtp")->setText(BareOtp);
    QTest::keyClick(f->mainChild("Save"), Qt::Key_L, Qt::ControlModifier);
    QVERIFY(main().IsLocked());
    QVERIFY(notes("Notes")->toPlainText().isEmpty());
    QVERIFY(notes("eNotes")->toPlainText().isEmpty());
    QVERIFY(box("eOtp")->text().isEmpty());
    box("eOtp")->undo();
    QVERIFY(box("eOtp")->text().isEmpty());
    for (const char *name : {"OtpCode", "OtpSecondsLeft", "EOtpCode"}) {
        const QString shown = label(name);
        QVERIFY2(!shown.contains(QRegularExpression("\\d")), name);
        QVERIFY2(f->mainChild(name)->accessibleDescription().isEmpty(), name);
    }
    QVERIFY(!timer()->isActive());

    f->unlock(Key);
    QVERIFY(f->mainChild("Frame2")->isVisible());
    QCOMPARE(notes("eNotes")->toPlainText(), QString("typed\nnotes"));
    QCOMPARE(box("eOtp")->text(), BareOtp);
    QVERIFY(f->mainChild<QLabel>("EOtpCode")->text().contains(codeOf(BareOtp, RfcTime).left(3)));
    f->click("CancelSave");
    QCOMPARE(label("OtpCode"), QString("1405 0471"));
    QCOMPARE(notes("Notes")->toPlainText(), QString("first line\nsecond line\n\n  indented"));
}

// Tooltips are readable without unlocking anything: none tells a secret.
void TestWindowNotes::noSecretInTooltips()
{
    f->click("Edit");
    box("eOtp")->setText("otpauth://totp/x?secret=" + BareOtp + "&algorithm=MD5");
    const QString secrets[] = {BareOtp, "GEZDGNBV", "1405", "0471", "indented", "kettle"};
    for (QWidget *w : main().findChildren<QWidget *>())
        for (const QString &secret : secrets)
            QVERIFY2(!w->toolTip().contains(secret), qPrintable(w->objectName()));
}

QTEST_MAIN(TestWindowNotes)
#include "tst_windownotes.moc"
