// The strip below the buttons while viewing: notes and one-time codes shown,
// copied, found and hidden by the lock.
#include "ui/NotesFixture.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QToolButton>

using namespace NotesSample;

class TestWindowNotes : public NotesFixture {
    Q_OBJECT
private slots:
    void init() { startWindow(); }
    void cleanup() { stopWindow(); }
    void stripBelowButtons();
    void accessibleNames();
    void viewShowsNotesAndCode_data();
    void viewShowsNotesAndCode();
    void codeFollowsClockWhileShownAndUnlocked();
    void copiesCodeAsSecret_data();
    void copiesCodeAsSecret();
    void notesViewCopiesItsSelection();
    void findMatchesNotes_data();
    void findMatchesNotes();
    void lockHidesNotesAndCodes();
    void noSecretInTooltips();
};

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
