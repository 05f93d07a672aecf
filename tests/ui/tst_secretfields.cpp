// The password boxes of both windows and the one-time password box, masked or shown: selecting in them never
// offers the text to the X11 PRIMARY selection, and the keys a user expects of
// a shown text still work. Run offscreen and, for PRIMARY, again under Xvfb.
#include "ui/GuiFixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>

namespace {

const QString Key = "key";
const QString Secret = "Secret42word";
const QString Marker = "what was selected before";

} // namespace

class TestSecretFields : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void neverOfferedToPrimary_data();
    void neverOfferedToPrimary();
    void shownBoxKeepsItsKeys_data();
    void shownBoxKeepsItsKeys();

private:
    std::unique_ptr<GuiFixture> f;

    // The named box on screen: MPwd and MPwdRepeat in the first-run dialog,
    // ePwd and eOtp in the edit panel; shown or masked by its eye.
    QLineEdit *openBox(const QString &name, bool shown)
    {
        f = std::make_unique<GuiFixture>();
        QWidget *window = nullptr;
        if (name.startsWith(u'e')) {
            f->writeStore({"Alpha|ann|pa|alpha.example"}, Key);
            f->start();
            f->unlock(Key);
            f->click("Add");
            window = &f->main();
        } else {
            f->start();
            window = &f->login();
        }
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return nullptr;
        auto *box = window->findChild<QLineEdit *>(name);
        const QString eyeName = name == "ePwd"   ? "ShowEPwd"
                                : name == "eOtp" ? "ShowEOtp"
                                : name == "MPwd" ? "ShowMPwd"
                                                 : "ShowMPwdRepeat";
        window->findChild<QAction *>(eyeName)->setChecked(shown);
        box->setFocus();
        return box;
    }
};

void TestSecretFields::cleanup()
{
    f.reset();
    QApplication::clipboard()->clear();
}

void TestSecretFields::neverOfferedToPrimary_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("how");
    for (const char *name : {"MPwd", "MPwdRepeat", "ePwd", "eOtp"})
        for (bool shown : {false, true})
            for (const char *how : {"Shift+Home", "Ctrl+A", "drag"})
                QTest::addRow("%s %s, %s", name, shown ? "shown" : "masked", how)
                        << QString(name) << shown << QString(how);
}

void TestSecretFields::neverOfferedToPrimary()
{
    QFETCH(QString, name);
    QFETCH(bool, shown);
    QFETCH(QString, how);
    QClipboard *clipboard = QApplication::clipboard();
    if (!clipboard->supportsSelection())
        QSKIP("this platform has no PRIMARY selection (the Xvfb run checks it)");
    QLineEdit *box = openBox(name, shown);
    QVERIFY(box);
    QTest::keyClicks(box, Secret);
    clipboard->setText(Marker, QClipboard::Selection);
    QCOMPARE(clipboard->text(QClipboard::Selection), Marker);

    const QPoint middle = box->rect().center();
    if (how == "Shift+Home") {
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_Home, Qt::ShiftModifier);
    } else if (how == "Ctrl+A") {
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    } else {
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(4, middle.y()));
        QTest::mouseMove(box, middle);
        QTest::mouseRelease(box, Qt::LeftButton, {}, middle);
    }
    if (how != "drag")
        QVERIFY(box->hasSelectedText());
    QCOMPARE(clipboard->text(QClipboard::Selection), Marker);
    QCOMPARE(box->echoMode(), shown ? QLineEdit::Normal : QLineEdit::Password);
    QCOMPARE(box->text(), Secret);
}

void TestSecretFields::shownBoxKeepsItsKeys_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"MPwd", "MPwdRepeat", "ePwd", "eOtp"})
        QTest::newRow(name) << QString(name);
}

// What the text box does with a shown text: Ctrl+C copies the selection to
// the clipboard and Ctrl+Z undoes the last typing; masked, neither gives the
// text away. The edit panel's box copies the whole password as a secret,
// masked too (tst_keyboard).
void TestSecretFields::shownBoxKeepsItsKeys()
{
    QFETCH(QString, name);
    QClipboard *clipboard = QApplication::clipboard();
    for (bool shown : {true, false}) {
        QLineEdit *box = openBox(name, shown);
        QVERIFY(box);
        box->setText(Secret);
        QTest::keyClick(box, Qt::Key_X);
        QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(box->text(), shown ? Secret : QString());

        box->setText(Secret);
        clipboard->setText(Marker);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), shown || name == "ePwd" ? Secret : Marker);
        QCOMPARE(box->echoMode(), shown ? QLineEdit::Normal : QLineEdit::Password);
    }
}

QTEST_MAIN(TestSecretFields)
#include "tst_secretfields.moc"
