// The strip below the buttons while editing: notes and one-time passwords
// typed, checked against their current code, saved to the file or refused.
#include "ui/NotesFixture.h"

#include <QAction>
#include <QTextDocument>

using namespace NotesSample;

// Each slot runs on a window that init starts and cleanup stops. An edit panel opened or a store
// changed in one test therefore never reaches the next.
class TestNotesEdit : public NotesFixture {
    Q_OBJECT
private slots:
    void init() { startWindow(); }
    void cleanup() { stopWindow(); }
    void copyKeyWhileEditing();
    void editRoundTrip_data();
    void editRoundTrip();
    void tabLeavesNotes();
    void editShowsCodeOnceValid();
    void invalidOtpRefused_data();
    void invalidOtpRefused();
};

void TestNotesEdit::copyKeyWhileEditing()
{
    f->click("Edit");
    // The typed secret is never saved, so a code that matches it can only come from the box's
    // current text.
    box("eOtp")->setText(BareOtp);
    f->mainChild("Save")->setFocus();
    // The key goes to the Save button, not a text box. The loop below shows that inside a box the
    // same key copies nothing.
    QTest::keyClick(f->mainChild("Save"), Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(clipboardText(), codeOf(BareOtp, RfcTime)); // the box's, not the stored one
    // Emptying the clipboard first means each isEmpty check below shows the key copied nothing,
    // not that the earlier copy stayed.
    QApplication::clipboard()->clear();
    // Inside a text box the key does nothing.
    for (const char *name : {"eNotes", "eOtp", "eSite"}) {
        f->mainChild(name)->setFocus();
        QTest::keyClick(f->mainChild(name), Qt::Key_T, Qt::ControlModifier);
        QVERIFY2(clipboardText().isEmpty(), name);
    }
    // An empty box counts as no one-time password, whatever the entry holds on file. Nothing is
    // copied, and the status line says why.
    box("eOtp")->setText(QString());
    f->mainChild("CancelSave")->setFocus();
    QTest::keyClick(f->mainChild("CancelSave"), Qt::Key_T, Qt::ControlModifier);
    QVERIFY(clipboardText().isEmpty());
    QCOMPARE(status(), QString("This entry has no one-time password."));
}

void TestNotesEdit::editRoundTrip_data()
{
    // With an empty site the row adds an entry, which the test saves under the name Delta.
    QTest::addColumn<QString>("site"); // the entry edited; empty: a new one
    // Typed into the notes box, "\n" as Enter, "\r" as Shift+Enter; null: untouched.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("otp");
    QTest::addColumn<QString>("notes"); // expected
    // The blank line between two and four checks that two Enters in a row keep an empty line in
    // the saved notes.
    QTest::newRow("typed lines") << "" << "one\ntwo\n\nfour" << RfcOtp << "one\ntwo\n\nfour";
    // A null typed value skips the typing loop, so the notes as loaded must come back exactly as
    // AlphaNotes.
    QTest::newRow("untouched notes stay byte for byte") << "Alpha" << QString() << RfcOtp
                                                        << AlphaNotes;
    // Shift+Enter gives a line break inside the paragraph. The row expects it saved as the same
    // single newline that Enter gives.
    QTest::newRow("Shift+Enter") << "" << "one\rtwo" << "" << "one\ntwo";
    QTest::newRow("changed notes") << "Alpha" << "new\nnotes" << BareOtp << "new\nnotes";
    QTest::newRow("both emptied") << "Gamma" << "" << "" << "";
    // The spaces around BareOtp stay in the expected value. The saved Otp is compared unchanged
    // with the otp column, so it must keep them.
    QTest::newRow("added to an entry without") << "Beta" << "pin 1234" << " " + BareOtp + " "
                                               << "pin 1234";
}

void TestNotesEdit::editRoundTrip()
{
    QFETCH(QString, site);
    QFETCH(QString, typed);
    QFETCH(QString, otp);
    QFETCH(QString, notes);
    // saved is the name the entry is looked up by after Save: the edited site, or Delta for a new
    // one.
    const QString saved = site.isEmpty() ? QString("Delta") : site;
    if (site.isEmpty()) {
        f->click("Add");
        box("eSite")->setText(saved);
    } else {
        selectSite(site);
        f->click("Edit");
    }
    // this-> reaches the notes() helper, which the notes column fetched above hides.
    QPlainTextEdit *edit = this->notes("eNotes");
    QVERIFY(!edit->isReadOnly());
    if (!typed.isNull()) {
        edit->setFocus();
        // Ctrl+A then Delete empties the box through keys, so the typed text replaces the loaded
        // notes rather than joining them.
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
    // No question means the save was accepted. Frame1 shown again means the panel closed.
    QVERIFY(f->platform.questions.isEmpty());
    QVERIFY(f->mainChild("Frame1")->isVisible());

    // The entry is checked in memory and as read back from the file, so a save that reached only
    // one of them fails.
    const PassCol disk = onDisk();
    // The cast gives both braced items one pointer type, so the initializer list can be deduced.
    for (const PassCol *entries : {static_cast<const PassCol *>(&f->state().PassData), &disk}) {
        const auto item = entries->Item(saved);
        QVERIFY(item.ok());
        QCOMPARE(item.value()->Notes, notes);
        QCOMPARE(item.value()->Otp, otp);
    }
    QCOMPARE(label("Site"), saved);
    // The view must show notes with each no-break space turned into a plain space and each
    // carriage return removed.
    QCOMPARE(this->notes("Notes")->toPlainText(), QString(notes).replace(QChar(0xa0), u' ').remove(u'\r'));
}

void TestNotesEdit::tabLeavesNotes()
{
    f->click("Edit");
    QPlainTextEdit *edit = notes("eNotes");
    edit->setFocus();
    // The Tab key moves focus onward instead of typing a tab into the notes. QTRY waits for that
    // focus change.
    QTest::keyClick(edit, Qt::Key_Tab);
    QVERIFY(!edit->toPlainText().contains(u'\t'));
    QTRY_VERIFY(box("eOtp")->hasFocus());
}

void TestNotesEdit::editShowsCodeOnceValid()
{
    f->click("Add");
    QLabel *code = f->mainChild<QLabel>("EOtpCode");
    // Right after Add, with nothing typed, no code is shown.
    QVERIFY(code->text().isEmpty());
    QCOMPARE(box("eOtp")->echoMode(), QLineEdit::Password);
    QTest::keyClicks(box("eOtp"), "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQO"); // a length no secret has
    QVERIFY(!code->text().contains("Code now"));
    box("eOtp")->setText(RfcOtp);
    QCOMPARE(code->text(), QString("Code now: 1405 0471\n29 s left"));
    // Adding 2000 moves the countdown from 29 to 27 s left, so m_now counts milliseconds. QTRY
    // waits for the label to pick the new time up.
    m_now += 2000;
    QTRY_COMPARE(code->text(), QString("Code now: 1405 0471\n27 s left"));
    f->mainChild<QAction>("ShowEOtp")->setChecked(true);
    QCOMPARE(box("eOtp")->echoMode(), QLineEdit::Normal);
    f->click("CancelSave");
    f->click("Edit");
    // The eye's state does not outlive the panel: Cancel and a fresh Edit mask the box again.
    QCOMPARE(box("eOtp")->echoMode(), QLineEdit::Password); // masked anew
}

void TestNotesEdit::invalidOtpRefused_data()
{
    QTest::addColumn<QString>("otp");
    // Every row must be a value CheckOtp rejects, because the test reads its error.
    QTest::newRow("counter-based") << "otpauth://hotp/x?secret=" + BareOtp + "&counter=1";
    QTest::newRow("not base32") << "JBSWY3DPEHPK3PX1";
    QTest::newRow("algorithm") << "otpauth://totp/x?secret=" + BareOtp + "&algorithm=MD5";
    QTest::newRow("digits") << "otpauth://totp/x?secret=" + BareOtp + "&digits=9";
    QTest::newRow("other scheme") << "https://example.com/?secret=" + BareOtp;
}

void TestNotesEdit::invalidOtpRefused()
{
    QFETCH(QString, otp);
    // The expected reason is taken from CheckOtp itself, so the test checks where the reason is
    // shown, not its wording.
    const QString reason = PassItem::CheckOtp(otp).error().reason;
    // The file's bytes are kept so the refused Save can be shown to leave the file untouched.
    const QByteArray before = readBytes(f->dataFile());
    f->click("Edit");
    notes("eNotes")->setPlainText("typed notes");
    box("eOtp")->setText(otp);
    auto *code = f->mainChild<QLabel>("EOtpCode");
    QCOMPARE(code->text(), QString("Not a valid one-time password"));
    QTextDocument tip;
    // The tooltip is markup. Its plain text is compared, so any escaping of the reason's
    // characters does not matter.
    tip.setHtml(code->toolTip());
    QCOMPARE(tip.toPlainText(), reason);
    f->click("Save");
    // The refusal is the only question asked. It names the reason and keeps the typed secret out
    // of its text.
    QCOMPARE(f->platform.questions.size(), 1);
    const QString prompt = f->platform.questions[0].prompt;
    QVERIFY2(prompt.contains(reason), qPrintable(prompt));
    QVERIFY(prompt.contains("Nothing has been saved."));
    QVERIFY(!prompt.contains(BareOtp));
    QCOMPARE(readBytes(f->dataFile()), before);
    // The panel stays open with both texts as typed, and the stored entry still holds its old
    // one-time password.
    QVERIFY(f->mainChild("Frame2")->isVisible());
    QCOMPARE(box("eOtp")->text(), otp);
    QCOMPARE(notes("eNotes")->toPlainText(), QString("typed notes"));
    QCOMPARE(f->state().PassData.Item("Alpha").value()->Otp, RfcOtp);
}

QTEST_MAIN(TestNotesEdit)
#include "tst_notesedit.moc"
