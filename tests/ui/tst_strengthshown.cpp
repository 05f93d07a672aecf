// The estimated strength of a password being chosen: a new master password in
// the dialog, an entry's password in the edit panel. Shown beside the
// designed controls, never over them, and only while there is a password.
#include "ui/GuiFixture.h"

#include <QLabel>
#include <QToolButton>

namespace {

// The master password of each store these tests write.
const QString Key = "key";

// The designed controls near each label, which it must leave as they are.
const QStringList EditPanelNeighbours = {"ePwd", "eURL", "Label5", "Label6", "Generate"};
const QStringList DialogNeighbours = {"MPwd", "Label1", "MPwdRepeat", "Label2", "Start",
                                      "Strong"};

// Fails with the neighbour's name if that neighbour is absent or overlaps the label. It also fails
// when the label reaches outside its parent.
void verifyClearOf(QWidget *label, QWidget *window, const QStringList &neighbours)
{
    for (const QString &name : neighbours) {
        auto *other = window->findChild<QWidget *>(name);
        QVERIFY2(other, qPrintable(name));
        // geometry() is in parent coordinates, so only widgets that share the label's parent can
        // be compared.
        if (other->parentWidget() != label->parentWidget())
            continue;
        QVERIFY2(!label->geometry().intersects(other->geometry()), qPrintable(name));
    }
    // The label must lie wholly inside its parent, so no part of it is cut off.
    QVERIFY(label->parentWidget()->rect().contains(label->geometry()));
}

} // namespace

class TestStrengthShown : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void editPanel_data();
    void editPanel();
    void editPanelAfterGenerate();
    void newMasterPassword_data();
    void newMasterPassword();
    void notForAnExistingMasterPassword();
};

void TestStrengthShown::initTestCase()
{
    // Set once before any fixture, so making a new master password stays quick in every test.
    KdfParams::SetDefaultLimitsForTests(1, 8192);
}

void TestStrengthShown::editPanel_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("shown"); // empty: the label is hidden

    // An empty password hides the label, so the row checks nothing beyond visibility.
    QTest::newRow("nothing typed") << "Shop" << "" << "";
    QTest::newRow("a dictionary word") << "Shop" << "password" << "Very weak";
    QTest::newRow("random, 16 characters") << "Shop" << "Xk9#mQ2&vL8pW4zR" << "Strong";
    // Fair on its own; the site it is made of is what an attacker tries first.
    QTest::newRow("fair alone") << "Shop" << "Zorblaxine.77" << "Fair";
    // The same password drops from Fair to Very weak when the site is Zorblaxine, so the estimate
    // takes the eSite text into account.
    QTest::newRow("made of the site") << "Zorblaxine" << "Zorblaxine.77" << "Very weak";
}

void TestStrengthShown::editPanel()
{
    QFETCH(QString, site);
    QFETCH(QString, password);
    QFETCH(QString, shown);
    GuiFixture f;
    // The stored entry is not the one edited: Add below opens an empty panel.
    f.writeStore({"Mail|me|Xk9#mQ2&vL8pW4zR|mail.example"}, Key);
    f.start();
    f.unlock(Key);
    QVERIFY(f.main().isVisible());
    f.click("Add");
    auto *label = f.mainChild<QLabel>("EPwdStrength");
    QVERIFY(label);
    // Before anything is typed the label is hidden, not merely empty.
    QVERIFY(label->isHidden());
    // eSite is filled before ePwd, so the site is in place whenever the password's estimate is
    // made.
    f.mainChild<QLineEdit>("eSite")->setText(site);
    f.mainChild<QLineEdit>("ePwd")->setText(password);
    QCOMPARE(label->isVisible(), !shown.isEmpty());
    if (shown.isEmpty())
        return;
    QCOMPARE(label->text(), shown);
    // Only the start of the tooltip is fixed. The figure after "about 2^" depends on the estimate,
    // so the test does not compare it.
    QVERIFY(label->toolTip().startsWith("Strength: " + shown.toLower() + " (about 2^"));
    QCOMPARE(label->accessibleName(), "Password strength: " + shown.toLower());
    // Neither the label nor its tooltip may repeat the password itself.
    QVERIFY(!label->text().contains(password) && !label->toolTip().contains(password));
    verifyClearOf(label, &f.main(), EditPanelNeighbours);

    // A lock empties the box, and the label with it; coming back shows both again.
    f.main().Lock();
    QVERIFY(label->isHidden());
    f.main().Unlock();
    // After Unlock the label shows the same word it showed before the lock.
    QCOMPARE(label->text(), shown);
}

void TestStrengthShown::editPanelAfterGenerate()
{
    GuiFixture f;
    // A stored password of "password" makes Edit open the panel with Very weak already shown.
    f.writeStore({"Mail|me|password|mail.example"}, Key);
    f.start();
    f.unlock(Key);
    f.click("Edit");
    auto *label = f.mainChild<QLabel>("EPwdStrength");
    QCOMPARE(label->text(), QString("Very weak"));
    f.mainChild<QToolButton>("Generate")->click();
    // The generated password differs from run to run, so either of the two top ratings is
    // accepted.
    QVERIFY(label->text() == u"Strong" || label->text() == u"Good");
    f.click("CancelSave");
    // Cancel closes the panel, and the label goes with it.
    QVERIFY(!label->isVisible());
}

void TestStrengthShown::newMasterPassword_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("shown");
    // The dialog's label carries a "Strength: " prefix and a lowercase rating, unlike the edit
    // panel's bare word.
    QTest::newRow("first run, weak") << "first run" << "iloveyou" << "Strength: very weak";
    QTest::newRow("first run, four words")
            << "first run" << "correct horse battery staple" << "Strength: good";
    QTest::newRow("change, strong") << "change" << "vT8.qW3=zR5?kX7m" << "Strength: strong";
}

void TestStrengthShown::newMasterPassword()
{
    QFETCH(QString, where);
    QFETCH(QString, password);
    QFETCH(QString, shown);
    GuiFixture f;
    // For a change the store is unlocked and Create opens the dialog. A first run opens it
    // directly.
    if (where == u"change") {
        f.writeStore({"Mail|bob|pw|mail.example"}, Key);
        f.start();
        f.unlock(Key);
        f.click("Create");
    } else {
        f.start();
    }
    QVERIFY(f.login().AsksNewPassword());
    auto *label = f.loginChild<QLabel>("MPwdStrength");
    QVERIFY(label);
    QVERIFY(!label->isVisible());
    f.typePassword(password, false);
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), shown);
    QVERIFY(!label->text().contains(password) && !label->toolTip().contains(password));
    // The whole line fits its place.
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width());
    verifyClearOf(label, &f.login(), DialogNeighbours);
    // Clearing the box hides the label again.
    f.loginChild<QLineEdit>("MPwd")->clear();
    QVERIFY(!label->isVisible());
}

void TestStrengthShown::notForAnExistingMasterPassword()
{
    GuiFixture f;
    f.writeStore({"Mail|bob|pw|mail.example"}, Key);
    f.start();
    // Asking for an existing master password, the dialog never rates it, even a weak one.
    QVERIFY(!f.login().AsksNewPassword());
    f.typePassword("iloveyou", false);
    QVERIFY(!f.loginChild<QLabel>("MPwdStrength")->isVisible());
}

QTEST_MAIN(TestStrengthShown)
#include "tst_strengthshown.moc"
