// The window's everyday use: copy, find, sort, generate, lock, keys, growing.
#include "ui/GuiFixture.h"
#include "ui/MaskedLabel.h"

#include "crypto/PasswordGenerator.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

using namespace std::chrono_literals;

namespace {

const QString Key = "key";

QString clipboardText() { return QApplication::clipboard()->text(); }

QString plainOf(const QString &tip)
{
    QTextDocument doc;
    doc.setHtml(tip);
    return doc.toPlainText();
}

} // namespace

class TestEveryday : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void copies_data();
    void copies();
    void copyKeysInsideTextBoxKeepTheirMeaning();
    void clipboardClearedAfterDelay();
    void clipboardNotClearedWhenSomethingElseCopied();
    void leavingClearsClipboard_data();
    void leavingClearsClipboard();
    void statusCountsDown();
    void find_data();
    void find();
    void findKeys();
    void commandsWhileFiltered();
    void headerCyclesOrder();
    void generate_data();
    void generate();
    void generateKeyOnlyWhileEditing();
    void lockHidesSecretsAndRestores();
    void lockWrongPasswordStaysLocked();
    void closingDialogWhileLockedEnds();
    void noLockInPlainMode();
    void revealAndOpenKeys();
    void longValuesElided();
    void windowGrows();

private:
    std::unique_ptr<GuiFixture> f;
    Main &main() { return f->main(); }
    QTreeView *list() { return f->mainChild<QTreeView>("PassList"); }
    QLineEdit *box(const char *name) { return f->mainChild<QLineEdit>(name); }
    QLineEdit *findBox() { return box("Find"); }
    QString status() { return f->mainChild<QLabel>("Status")->text(); }
    QString shownSite() { return f->mainChild<QLabel>("Site")->text(); }
    QStringList viewSites()
    {
        QStringList sites;
        for (int r = 0; r < list()->model()->rowCount(); ++r)
            sites << list()->model()->index(r, 0).data().toString();
        return sites;
    }
    void clickRow(int row)
    {
        const QRect r = list()->visualRect(list()->model()->index(row, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, r.center());
    }
    void key(QWidget *w, Qt::Key k, Qt::KeyboardModifiers m = Qt::ControlModifier)
    {
        QTest::keyClick(w, k, m);
    }
    void action(const char *name)
    {
        auto *a = main().findChild<QAction *>(QString::fromLatin1(name));
        QVERIFY2(a, name);
        a->trigger();
    }
};

void TestEveryday::init()
{
    QApplication::clipboard()->clear();
    f = std::make_unique<GuiFixture>();
    // Stored order is not alphabetical, and one site is in lower case.
    f->writeStore({"Beta|ben|pw-b3ta|beta.example", "alpha|ann|pa|https://alpha.example/",
                   "Gamma|gil|pg|gamma.example"},
                  Key);
    f->start();
    f->unlock(Key);
    QVERIFY(main().isVisible());
    main().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main()));
    list()->setFocus();
}

void TestEveryday::cleanup()
{
    f.reset();
    QApplication::clipboard()->clear();
}

void TestEveryday::copies_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("what");
    QTest::newRow("Ctrl+C") << "key:C" << "pw-b3ta" << "Password";
    QTest::newRow("Ctrl+B") << "key:B" << "ben" << "User name";
    QTest::newRow("Ctrl+U") << "key:U" << "beta.example" << "Address";
    QTest::newRow("password button") << "button:CopyPwd" << "pw-b3ta" << "Password";
    QTest::newRow("user name button") << "button:CopyUserName" << "ben" << "User name";
    QTest::newRow("address button") << "button:CopyURL" << "beta.example" << "Address";
    QTest::newRow("menu password") << "menu:CopyPasswordAction" << "pw-b3ta" << "Password";
    QTest::newRow("menu user name") << "menu:CopyUserNameAction" << "ben" << "User name";
    QTest::newRow("menu address") << "menu:CopyAddressAction" << "beta.example" << "Address";
    QTest::newRow("double click") << "double" << "pw-b3ta" << "Password";
}

void TestEveryday::copies()
{
    QFETCH(QString, how);
    QFETCH(QString, value);
    QFETCH(QString, what);
    const QString target = how.section(':', 1);
    if (how.startsWith("key:")) {
        const Qt::Key k = target == "C" ? Qt::Key_C : target == "B" ? Qt::Key_B : Qt::Key_U;
        key(list(), k);
    } else if (how.startsWith("button:")) {
        f->mainChild<QToolButton>(qPrintable(target))->click();
    } else if (how.startsWith("menu:")) {
        // The menu of a row: a right click there displays that row first.
        clickRow(2);
        const QRect r = list()->visualRect(list()->model()->index(0, 0));
        emit list()->customContextMenuRequested(r.center());
        QCOMPARE(shownSite(), QString("Beta"));
        auto *menu = main().findChild<QMenu *>("RowMenu");
        QTRY_VERIFY(menu->isVisible());
        action(qPrintable(target));
        menu->close();
    } else {
        clickRow(0);
        const QRect r = list()->visualRect(list()->model()->index(0, 0));
        QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, r.center());
    }
    QCOMPARE(clipboardText(), value);
    const QMimeData *data = QApplication::clipboard()->mimeData();
    QCOMPARE(data->data("x-kde-passwordManagerHint"), QByteArray("secret"));
    QCOMPARE(status(), what + " copied; the clipboard clears in 20 s.");
    QVERIFY(!status().contains(value));
}

void TestEveryday::copyKeysInsideTextBoxKeepTheirMeaning()
{
    f->click("Edit");
    QLineEdit *site = box("eSite");
    site->setFocus();
    site->selectAll();
    key(site, Qt::Key_C);
    QCOMPARE(clipboardText(), QString("Beta")); // the box's own copy
    QApplication::clipboard()->clear();
    for (Qt::Key k : {Qt::Key_B, Qt::Key_U})
        key(site, k);
    QVERIFY(clipboardText().isEmpty());
    f->click("CancelSave");
    findBox()->setFocus();
    key(findBox(), Qt::Key_B);
    QVERIFY(clipboardText().isEmpty());
}

void TestEveryday::clipboardClearedAfterDelay()
{
    main().SetClipboardClearDelay(150ms);
    key(list(), Qt::Key_C);
    QCOMPARE(clipboardText(), QString("pw-b3ta"));
    QTRY_VERIFY_WITH_TIMEOUT(clipboardText().isEmpty(), 2000);
    QCOMPARE(status(), QString("The clipboard has been cleared."));
}

void TestEveryday::clipboardNotClearedWhenSomethingElseCopied()
{
    main().SetClipboardClearDelay(150ms);
    key(list(), Qt::Key_C);
    QApplication::clipboard()->setText("someone else's");
    QTest::qWait(400);
    QCOMPARE(clipboardText(), QString("someone else's"));
    // Leaving does not clear it either.
    f->click("Close");
    QCOMPARE(clipboardText(), QString("someone else's"));
}

void TestEveryday::leavingClearsClipboard_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Close") << "close";
    QTest::newRow("close box") << "box";
    QTest::newRow("lock") << "lock";
}

void TestEveryday::leavingClearsClipboard()
{
    QFETCH(QString, how);
    key(list(), Qt::Key_C);
    QCOMPARE(clipboardText(), QString("pw-b3ta"));
    if (how == "close")
        f->click("Close");
    else if (how == "box")
        main().close();
    else
        key(list(), Qt::Key_L);
    QVERIFY(clipboardText().isEmpty());
}

void TestEveryday::statusCountsDown()
{
    main().SetClipboardClearDelay(2500ms);
    key(list(), Qt::Key_B);
    QCOMPARE(status(), QString("User name copied; the clipboard clears in 3 s."));
    QTRY_COMPARE_WITH_TIMEOUT(status(), QString("User name copied; the clipboard clears in 2 s."), 1500);
}

void TestEveryday::find_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("site") << "alp" << QStringList{"alpha"};
    QTest::newRow("site, letter case ignored") << "GAM" << QStringList{"Gamma"};
    QTest::newRow("user name") << "gil" << QStringList{"Gamma"};
    QTest::newRow("address") << "a.example" << QStringList{"Beta", "alpha", "Gamma"};
    QTest::newRow("address only") << "https" << QStringList{"alpha"};
    QTest::newRow("nothing") << "zzz" << QStringList{};
}

void TestEveryday::find()
{
    QFETCH(QString, needle);
    QFETCH(QStringList, shown);
    const QByteArray before = readBytes(f->dataFile());
    clickRow(1);
    findBox()->setText(needle);
    QCOMPARE(viewSites(), shown);
    if (shown.isEmpty()) {
        // As with an empty list: nothing shown for Edit and Delete to act on.
        QVERIFY(!list()->currentIndex().isValid());
        QVERIFY(!main().DisplayedKey());
        for (const char *name : {"Site", "UserName", "Pwd", "URL"})
            QVERIFY2(f->mainChild<QLabel>(name)->text().isEmpty(), name);
        for (const char *name : {"Edit", "Delete"})
            QVERIFY2(!f->mainChild(name)->isEnabled(), name);
        // Every entry again: the first is shown.
        findBox()->clear();
        QCOMPARE(list()->currentIndex().row(), 0);
        QCOMPARE(shownSite(), QString("Beta"));
        QVERIFY(f->mainChild("Edit")->isEnabled());
    } else {
        QCOMPARE(list()->currentIndex().row(), 0);
        QCOMPARE(shownSite(), shown.front());
    }
    QCOMPARE(f->sitesInMemory(), QStringList({"Beta", "alpha", "Gamma"}));
    QCOMPARE(readBytes(f->dataFile()), before);
}

void TestEveryday::findKeys()
{
    key(list(), Qt::Key_F);
    QTRY_VERIFY(findBox()->hasFocus());
    QTest::keyClicks(findBox(), "gam");
    QCOMPARE(viewSites(), QStringList{"Gamma"});
    QCOMPARE(shownSite(), QString("Gamma"));
    QTest::keyClick(findBox(), Qt::Key_Down);
    QVERIFY(list()->hasFocus());
    findBox()->setFocus();
    QTest::keyClick(findBox(), Qt::Key_Return);
    QVERIFY(list()->hasFocus());
    findBox()->setFocus();
    QTest::keyClick(findBox(), Qt::Key_Escape);
    QVERIFY(findBox()->text().isEmpty());
    QCOMPARE(viewSites(), QStringList({"Beta", "alpha", "Gamma"}));
    QCOMPARE(shownSite(), QString("Gamma")); // the displayed entry stays
    QCOMPARE(list()->currentIndex().data().toString(), QString("Gamma"));
}

void TestEveryday::commandsWhileFiltered()
{
    findBox()->setText("gam");
    f->click("Edit");
    QCOMPARE(box("eSite")->text(), QString("Gamma"));
    box("eUserName")->setText("gina");
    f->click("Save");
    QCOMPARE(f->sitesInMemory(), QStringList({"Beta", "alpha", "Gamma"}));
    QCOMPARE(f->state().PassData.Item("Gamma").value()->UserName, QString("gina"));
    QCOMPARE(f->state().PassData.Item("Beta").value()->UserName, QString("ben"));
    QCOMPARE(f->sitesOnDisk(Key), f->sitesInMemory());
    QCOMPARE(findBox()->text(), QString("gam")); // the filter stays
    QCOMPARE(viewSites(), QStringList{"Gamma"});
    QCOMPARE(shownSite(), QString("Gamma"));

    f->platform.answers = {PlatformServices::IDYES};
    f->click("Delete");
    QCOMPARE(f->platform.questions.back().prompt, QString("Are you sure you wish to delete 'Gamma'?"));
    QCOMPARE(f->sitesInMemory(), QStringList({"Beta", "alpha"}));
    QCOMPARE(f->sitesOnDisk(Key), f->sitesInMemory());
    QCOMPARE(findBox()->text(), QString("gam"));
    QVERIFY(viewSites().isEmpty());
    QVERIFY(!f->mainChild<QPushButton>("Delete")->isEnabled()); // nothing displayed now
}

void TestEveryday::headerCyclesOrder()
{
    const QByteArray before = readBytes(f->dataFile());
    QHeaderView *header = list()->header();
    auto clickHeader = [&] {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
    };
    clickRow(2);
    clickHeader();
    QCOMPARE(viewSites(), QStringList({"alpha", "Beta", "Gamma"}));
    clickHeader();
    QCOMPARE(viewSites(), QStringList({"Gamma", "Beta", "alpha"}));
    clickHeader();
    QCOMPARE(viewSites(), QStringList({"Beta", "alpha", "Gamma"}));
    QCOMPARE(shownSite(), QString("Gamma")); // sorting displays nothing else
    QCOMPARE(list()->currentIndex().data().toString(), QString("Gamma"));
    QCOMPARE(f->sitesInMemory(), QStringList({"Beta", "alpha", "Gamma"}));
    QCOMPARE(readBytes(f->dataFile()), before);
}

void TestEveryday::generate_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("symbols");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<bool>("withoutLookalikes");
    QTest::newRow("default 20, by the button") << 0 << false << false << false;
    QTest::newRow("16 by Ctrl+G") << 16 << false << true << false;
    QTest::newRow("32 with symbols") << 32 << true << false << false;
    QTest::newRow("64") << 64 << false << false << false;
    QTest::newRow("64 without look-alikes") << 64 << false << false << true;
}

void TestEveryday::generate()
{
    QFETCH(int, length);
    QFETCH(bool, symbols);
    QFETCH(bool, byKey);
    QFETCH(bool, withoutLookalikes);
    f->click("Add");
    box("eSite")->setText("Generated");
    if (length != 0)
        action(qPrintable(QString("Length%1").arg(length)));
    if (symbols)
        action("WithSymbols");
    if (withoutLookalikes)
        action("WithoutLookalikes");
    if (byKey)
        key(box("eSite"), Qt::Key_G);
    else
        f->mainChild<QToolButton>("Generate")->click();
    const QString pwd = box("ePwd")->text();
    QCOMPARE(pwd.size(), length == 0 ? PasswordGenerator::DefaultLength : length);
    const QString alphabet =
            PasswordGenerator::Alphabet({.symbols = symbols, .withoutLookalikes = withoutLookalikes});
    for (QChar c : pwd)
        QVERIFY2(alphabet.contains(c), qPrintable(pwd));
    // A generated password shows its strength beside Generate.
    auto *strength = f->mainChild<QLabel>("EPwdStrength");
    QVERIFY(strength->isVisible());
    QVERIFY2(strength->text() == u"Strong" || strength->text() == u"Good", qPrintable(strength->text()));
    QCOMPARE(box("ePwd")->echoMode(), QLineEdit::Password);
    f->click("Save");
    const auto loaded = DataReader::ReadEncryptedFile(f->dataFile(), Key);
    QCOMPARE(loaded.value().entries.Item("Generated").value()->PassWord, pwd);
}

void TestEveryday::generateKeyOnlyWhileEditing()
{
    f->click("Add");
    f->click("CancelSave");
    key(list(), Qt::Key_G);
    QVERIFY(box("ePwd")->text().isEmpty());
}

void TestEveryday::lockHidesSecretsAndRestores()
{
    clickRow(1);
    f->click("Edit");
    box("eUserName")->setText("typed user");
    box("ePwd")->setText("typed secret");
    key(box("eSite"), Qt::Key_L);
    QVERIFY(main().IsLocked());
    QVERIFY(!main().isVisible());
    QVERIFY(f->login().isVisible());
    QCOMPARE(f->login().StartMode(), 0);
    QVERIFY(!f->login().AsksNewPassword());
    QVERIFY(f->loginChild<QLineEdit>("MPwd")->text().isEmpty());
    QVERIFY(box("ePwd")->text().isEmpty());
    box("ePwd")->undo();
    QVERIFY(box("ePwd")->text().isEmpty());
    for (const char *name : {"Site", "UserName", "Pwd", "URL"})
        QVERIFY2(f->mainChild<QLabel>(name)->text().isEmpty(), name);
    QVERIFY(f->mainChild<MaskedLabel>("Pwd")->Caption().isEmpty());

    f->unlock(Key);
    QVERIFY(!main().IsLocked());
    QVERIFY(main().isVisible());
    QVERIFY(!f->login().isVisible());
    QVERIFY(f->mainChild("Frame2")->isVisible());
    QCOMPARE(box("eSite")->text(), QString("alpha"));
    QCOMPARE(box("eUserName")->text(), QString("typed user"));
    QCOMPARE(box("ePwd")->text(), QString("typed secret"));
    QCOMPARE(main().EditKey(), std::optional<QString>("alpha"));
    f->click("CancelSave");
    QCOMPARE(shownSite(), QString("alpha"));
    QCOMPARE(f->mainChild<MaskedLabel>("Pwd")->Caption(), QString("pa"));
    QCOMPARE(list()->currentIndex().data().toString(), QString("alpha"));
    QVERIFY(f->platform.questions.isEmpty());
}

void TestEveryday::lockWrongPasswordStaysLocked()
{
    const QByteArray before = readBytes(f->dataFile());
    action("LockAction");
    QVERIFY(main().IsLocked());
    for (const QString &wrong : {QString("wrong"), QString(), Key + " "}) {
        f->unlock(wrong);
        QVERIFY(!f->platform.ended);
        QVERIFY(main().IsLocked());
        QVERIFY(!main().isVisible());
        QVERIFY(f->login().isVisible());
    }
    // The empty one is refused in the dialog; the others are told.
    QCOMPARE(f->platform.questions.size(), 2);
    QCOMPARE(f->platform.questions[0].prompt, QString("Your password is invalid!"));
    QCOMPARE(f->platform.questions[0].title, QString("Decryption Error!"));
    f->unlock(Key);
    QVERIFY(main().isVisible());
    QCOMPARE(shownSite(), QString("Beta"));
    QCOMPARE(readBytes(f->dataFile()), before);
}

void TestEveryday::closingDialogWhileLockedEnds()
{
    key(list(), Qt::Key_L);
    QVERIFY(f->login().isVisible());
    f->login().close();
    QVERIFY(f->platform.ended);
}

void TestEveryday::noLockInPlainMode()
{
    GuiFixture g;
    QVERIFY(writeBytes(g.plainFile(), "Mail|bob|pw|mail.example"));
    g.start();
    g.main().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&g.main()));
    auto *gl = g.mainChild<QTreeView>("PassList");
    QTest::keyClick(gl, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(g.main().isVisible());
    QVERIFY(!g.login().isVisible());
    auto *menu = g.main().findChild<QMenu *>("RowMenu");
    emit gl->customContextMenuRequested(gl->visualRect(gl->model()->index(0, 0)).center());
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(!g.main().findChild<QAction *>("LockAction")->isEnabled());
    QVERIFY(g.main().findChild<QAction *>("CopyPasswordAction")->isEnabled());
    menu->close();
}

void TestEveryday::revealAndOpenKeys()
{
    auto *show = f->mainChild<QToolButton>("ShowPwd");
    key(list(), Qt::Key_H);
    QVERIFY(show->isChecked());
    QCOMPARE(f->mainChild<QLabel>("Pwd")->text(), QString("pw-b3ta"));
    key(list(), Qt::Key_H);
    QVERIFY(!show->isChecked());
    QTest::keyClick(list(), Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f->platform.opened.size(), 1);
    QCOMPARE(f->platform.opened[0].toString(), QString("https://beta.example"));
    f->click("Edit");
    key(box("eSite"), Qt::Key_H);
    QCOMPARE(box("ePwd")->echoMode(), QLineEdit::Normal);
}

void TestEveryday::longValuesElided()
{
    const QString site = "A site name far too long for its place " + QString(40, u'x');
    const QString pwd = "secret-" + QString(80, u'p');
    const QString url = "https://example.org/" + QString(300, u'u');
    f->click("Add");
    box("eSite")->setText(site);
    box("ePwd")->setText(pwd);
    box("eURL")->setText(url);
    f->click("Save");
    auto *siteLabel = f->mainChild<QLabel>("Site");
    QVERIFY(siteLabel->text().endsWith(QChar(0x2026)));
    QVERIFY(siteLabel->fontMetrics().horizontalAdvance(siteLabel->text()) <= siteLabel->width());
    QCOMPARE(plainOf(siteLabel->toolTip()), site);
    auto *urlLabel = f->mainChild<QLabel>("URL");
    QVERIFY(urlLabel->text().endsWith(QChar(0x2026)));
    QCOMPARE(plainOf(urlLabel->toolTip()), url);
    f->mainChild<QToolButton>("ShowPwd")->click();
    auto *pwdLabel = f->mainChild<QLabel>("Pwd");
    QVERIFY(pwdLabel->text().endsWith(QChar(0x2026)));
    QVERIFY(pwdLabel->fontMetrics().horizontalAdvance(pwdLabel->text()) <= pwdLabel->width());
    QVERIFY(pwdLabel->geometry().right() < f->mainChild("ShowPwd")->geometry().left());
    // Revealed, the tooltip shows it whole.
    QCOMPARE(plainOf(pwdLabel->toolTip()), pwd);
    QVERIFY(!f->mainChild("ShowPwd")->toolTip().contains("secret"));
    QCOMPARE(pwdLabel->width(), 1935 / 15);
    // Edit takes the whole values, not what the labels show.
    f->click("Edit");
    QCOMPARE(box("eSite")->text(), site);
    QCOMPARE(box("ePwd")->text(), pwd);
    QCOMPARE(box("eURL")->text(), url);
}

void TestEveryday::windowGrows()
{
    for (int i = 0; i < 60; ++i)
        f->state().PassData.Add(QString("Site %1").arg(i, 2, 10, QChar('0')), "u", "p", "");
    main().UpdatePassList();
    const QSize opening = main().size();
    QCOMPARE(main().minimumSize(), opening);
    const QRect listBefore = list()->geometry();
    const int frameRight = main().width() - f->mainChild("Frame1")->geometry().right();
    const QPoint closeFromCorner = QPoint(main().width(), main().height())
            - f->mainChild("Close")->geometry().topLeft();
    main().resize(opening + QSize(200, 300));
    QCOMPARE(list()->geometry(), listBefore.adjusted(0, 0, 200, 300));
    QCOMPARE(main().width() - f->mainChild("Frame1")->geometry().right(), frameRight);
    QCOMPARE(QPoint(main().width(), main().height()) - f->mainChild("Close")->geometry().topLeft(),
             closeFromCorner);
    QCOMPARE(f->mainChild("Frame1")->size(), QSize(3495 / 15, 3135 / 15));
    QVERIFY(f->mainChild("Strip")->geometry().bottom() == main().height() - 1);
    int rows = 0;
    for (int r = 0; r < list()->model()->rowCount(); ++r)
        rows += list()->viewport()->rect().contains(list()->visualRect(list()->model()->index(r, 0)));
    QVERIFY2(rows > 14, qPrintable(QString::number(rows)));
}

QTEST_MAIN(TestEveryday)
#include "tst_everyday.moc"
