// What a screen reader finds: each control's role and name, the captions as
// labels of their boxes (their text unchanged), the list rows' user names, the
// dialog's role and its eye, and the status line's messages as they change.
#include "ui/GuiFixture.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QToolButton>
#include <QTreeView>

namespace {

const QString Key = "key";

QAccessibleInterface *reader(QWidget *widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

} // namespace

class TestAccessibleNames : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void mainWindow_data();
    void mainWindow();
    void everyFocusableControlNamed();
    void captionsLabelTheirBoxes_data();
    void captionsLabelTheirBoxes();
    void listRowsDescribed();
    void dialog_data();
    void dialog();
    void dialogEyeReachedWithTab();
    void statusMessagesTold();

private:
    std::unique_ptr<GuiFixture> f;
};

void TestAccessibleNames::init()
{
    f = std::make_unique<GuiFixture>();
    f->writeStore({"Beta|ben|pw-b3ta|beta.example"}, Key);
    f->start();
}

void TestAccessibleNames::cleanup()
{
    f.reset();
}

void TestAccessibleNames::mainWindow_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    auto row = [](const char *object, bool editing, QAccessible::Role role, const char *name) {
        QTest::addRow("%s", object) << object << editing << int(role) << name;
    };
    row("Main", false, QAccessible::Window, "Vaultrine");
    row("PassList", false, QAccessible::Tree, "Entries");
    row("Site", false, QAccessible::StaticText, "Beta");
    row("Pwd", false, QAccessible::StaticText, "Password");
    row("CopyUserName", false, QAccessible::Button, "Copy the user name");
    row("CopyPwd", false, QAccessible::Button, "Copy the password");
    row("ShowPwd", false, QAccessible::CheckBox, "Show the password");
    row("CopyURL", false, QAccessible::Button, "Copy the address");
    row("Edit", false, QAccessible::Button, "Edit");
    row("Find", false, QAccessible::EditableText, "Find");
    row("Status", false, QAccessible::StatusBar, "Status");
    row("eSite", true, QAccessible::EditableText, "Site");
    row("eUserName", true, QAccessible::EditableText, "User name");
    row("ePwd", true, QAccessible::EditableText, "Password");
    row("ShowEPwdButton", true, QAccessible::CheckBox, "Show the password");
    row("eURL", true, QAccessible::EditableText, "Address");
    row("Generate", true, QAccessible::ButtonMenu, "Generate");
    row("CancelSave", true, QAccessible::Button, "Cancel");
}

void TestAccessibleNames::mainWindow()
{
    QFETCH(QString, object);
    QFETCH(bool, editing);
    QFETCH(int, role);
    QFETCH(QString, name);
    f->unlock(Key);
    if (editing)
        f->click("Edit");
    QWidget *widget = object == "Main" ? &f->main() : f->mainChild(qPrintable(object));
    QVERIFY(widget);
    QAccessibleInterface *face = reader(widget);
    QVERIFY(face);
    QCOMPARE(face->text(QAccessible::Name), name);
    QCOMPARE(int(face->role()), role);
}

// A control Tab reaches has a name of its own, never the name of another
// control nor its frame's title.
void TestAccessibleNames::everyFocusableControlNamed()
{
    f->unlock(Key);
    for (bool editing : {false, true}) {
        if (editing)
            f->click("Edit");
        QStringList names;
        for (QWidget *w : f->main().findChildren<QWidget *>()) {
            if (!w->isVisibleTo(&f->main()) || !(w->focusPolicy() & Qt::TabFocus))
                continue;
            const QString name = reader(w)->text(QAccessible::Name);
            QVERIFY2(!name.isEmpty(), qPrintable(w->objectName()));
            QVERIFY2(name != "Password Information" && name != "Password Edit",
                     qPrintable(w->objectName()));
            names << name;
        }
        const QStringList distinct(QSet<QString>(names.begin(), names.end()).values());
        QCOMPARE(distinct.size(), names.size());
    }
}

void TestAccessibleNames::captionsLabelTheirBoxes_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("box");
    QTest::newRow("Label1") << "Label1" << "Site:" << "Site";
    QTest::newRow("Label2") << "Label2" << "Username:" << "UserName";
    QTest::newRow("Label3") << "Label3" << "Password:" << "Pwd";
    QTest::newRow("Label4") << "Label4" << "URL:  (Click the address to open browser)" << "URL";
    QTest::newRow("Label8") << "Label8" << "Site:" << "eSite";
    QTest::newRow("Label7") << "Label7" << "Username:" << "eUserName";
    QTest::newRow("Label6") << "Label6" << "Password:" << "ePwd";
    QTest::newRow("Label5") << "Label5" << "URL:" << "eURL";
}

void TestAccessibleNames::captionsLabelTheirBoxes()
{
    QFETCH(QString, caption);
    QFETCH(QString, text);
    QFETCH(QString, box);
    auto *label = f->mainChild<QLabel>(qPrintable(caption));
    QCOMPARE(label->text(), text);
    QCOMPARE(label->buddy(), f->mainChild(qPrintable(box)));
    // The relation screen readers follow from the box to its caption.
    const auto labelledBy = reader(label->buddy())->relations(QAccessible::Label);
    QVERIFY(std::any_of(labelledBy.begin(), labelledBy.end(),
                        [label](const auto &r) { return r.first->object() == label; }));
}

// A row's name is its site; its description is the user name its tooltip shows.
void TestAccessibleNames::listRowsDescribed()
{
    f = std::make_unique<GuiFixture>();
    f->writeStore({"Beta|ben|pw-b3ta|beta.example", "Gamma||pg|gamma.example"}, Key);
    f->start();
    f->unlock(Key);
    QAccessibleTableInterface *table =
            reader(f->mainChild("PassList"))->tableInterface();
    QVERIFY(table);
    const QStringList names = {"Beta", "Gamma"};
    const QStringList descriptions = {"Username: ben", ""};
    for (int row = 0; row < 2; ++row) {
        QAccessibleInterface *cell = table->cellAt(row, 0);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), names[row]);
        QCOMPARE(cell->text(QAccessible::Description), descriptions[row]);
    }
}

void TestAccessibleNames::dialog_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::newRow("Login") << "Login" << int(QAccessible::Dialog) << "Password";
    QTest::newRow("MPwd") << "MPwd" << int(QAccessible::EditableText) << "Master password";
    QTest::newRow("Start") << "Start" << int(QAccessible::Button) << "Start";
}

void TestAccessibleNames::dialog()
{
    QFETCH(QString, object);
    QFETCH(int, role);
    QFETCH(QString, name);
    QWidget *widget = object == "Login" ? &f->login() : f->loginChild(qPrintable(object));
    QAccessibleInterface *face = reader(widget);
    QCOMPARE(face->text(QAccessible::Name), name);
    QCOMPARE(int(face->role()), role);
    QCOMPARE(f->loginChild<QLabel>("Label1")->buddy(), f->loginChild("MPwd"));
    QCOMPARE(f->loginChild<QLabel>("Label1")->text(), QString("Master Password:"));
}

// The message is the status bar's description, as it changes; the bar's name
// stays.
void TestAccessibleNames::statusMessagesTold()
{
    f->unlock(Key);
    QAccessibleInterface *status = reader(f->mainChild("Status"));
    for (const QString &message : {QString("First message."), QString()}) {
        f->main().ShowStatus(message);
        QCOMPARE(status->text(QAccessible::Description), message);
        QCOMPARE(status->text(QAccessible::Name), QString("Status"));
    }
    f->mainChild<QLineEdit>("Find")->setText("nothing like it");
    QCOMPARE(status->text(QAccessible::Description), QString("No entry holds this text."));
}

// Tab goes from the master password to the eye beside it, which Space toggles.
void TestAccessibleNames::dialogEyeReachedWithTab()
{
    Login &login = f->login();
    login.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&login));
    auto *box = f->loginChild<QLineEdit>("MPwd");
    box->setFocus(Qt::TabFocusReason);
    QTest::keyClick(box, Qt::Key_Tab);
    QWidget *eye = QApplication::focusWidget();
    QVERIFY(eye);
    QCOMPARE(eye->objectName(), QString("ShowMPwdButton"));
    QCOMPARE(reader(eye)->text(QAccessible::Name), QString("Show the password"));
    QTest::keyClick(eye, Qt::Key_Space);
    QVERIFY(login.findChild<QAction *>("ShowMPwd")->isChecked());
    QCOMPARE(box->echoMode(), QLineEdit::Normal);
    QTest::keyClick(eye, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), f->loginChild("Start"));
}

QTEST_MAIN(TestAccessibleNames)
#include "tst_accessiblenames.moc"
