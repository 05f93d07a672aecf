// Reading what the window shows: a revealed password whole in a fixed-width
// tooltip (and never a tooltip while masked), the fonts that stay as designed,
// the master password's fixed-width boxes, and the list row's user name.
#include "ui/GuiFixture.h"

#include "ui/MaskedLabel.h"
#include "ui/WindowFont.h"

#include <QAction>
#include <QFontInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

namespace {

const QString Key = "key";

QString plainOf(const QString &tip)
{
    QTextDocument doc;
    doc.setHtml(tip);
    return doc.toPlainText();
}

// Whether the tooltip's text is drawn in a fixed-width face.
bool fixedWidth(const QString &tip)
{
    QTextDocument doc;
    doc.setHtml(tip);
    QTextCursor cursor(&doc);
    cursor.movePosition(QTextCursor::NextCharacter);
    return QFontInfo(cursor.charFormat().font()).fixedPitch();
}

} // namespace

class TestReading : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void revealedTip_data();
    void revealedTip();
    void designedFontsKept();
    void masterPasswordBoxesFixedWidth();
    void rowTooltipShowsUserName_data();
    void rowTooltipShowsUserName();

private:
    std::unique_ptr<GuiFixture> f;
};

void TestReading::cleanup()
{
    f.reset();
}

void TestReading::revealedTip_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("password");
    const QStringList passwords = {"Il1O0", "AJtNYIbSMKaM&X" + QString("0O1lI|").repeated(5),
                                   "<b>x</b>  &amp;"};
    const QStringList names = {"look-alikes", "too long for the box", "looks like markup"};
    for (const char *box : {"Pwd", "ePwd", "MPwd"})
        for (int i = 0; i < passwords.size(); ++i)
            QTest::addRow("%s, %s", box, qPrintable(names[i])) << box << passwords[i];
}

// Masked, nothing tells the password; revealed, the tooltip shows it whole in
// a fixed-width face and screen readers get it as text; masked again, both go.
void TestReading::revealedTip()
{
    QFETCH(QString, box);
    QFETCH(QString, password);
    f = std::make_unique<GuiFixture>();
    f->writeStore({"Beta|ben|x|beta.example"}, Key);
    f->start();
    QWidget *widget = nullptr;
    std::function<void(bool)> reveal;
    if (box == "MPwd") {
        f->typePassword(password, false);
        widget = f->loginChild("MPwd");
        auto *eye = f->login().findChild<QAction *>("ShowMPwd");
        reveal = [eye](bool shown) { eye->setChecked(shown); };
    } else {
        f->unlock(Key);
        // Set in memory: the password holds "|", which a record line cannot.
        PassItem beta = *f->state().PassData.Item("Beta").value();
        beta.PassWord = password;
        QVERIFY(f->state().PassData.Remove("Beta").ok());
        QVERIFY(f->state().PassData.Add(beta).ok());
        f->main().DisplayItem("Beta");
        if (box == "ePwd") {
            f->click("Edit");
            widget = f->mainChild("ePwd");
            auto *eye = f->main().findChild<QAction *>("ShowEPwd");
            reveal = [eye](bool shown) { eye->setChecked(shown); };
        } else {
            widget = f->mainChild("Pwd");
            auto *eye = f->mainChild<QToolButton>("ShowPwd");
            reveal = [eye](bool shown) { eye->setChecked(shown); };
        }
    }
    QVERIFY(widget);
    auto unmasked = [&] { return widget->toolTip() + widget->accessibleDescription(); };
    QCOMPARE(unmasked(), QString());
    reveal(true);
    QCOMPARE(plainOf(widget->toolTip()), password);
    QVERIFY(fixedWidth(widget->toolTip()));
    QCOMPARE(widget->accessibleDescription(), password);
    reveal(false);
    QCOMPARE(unmasked(), QString());
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        // Typed while masked, still nothing; typed while shown, the tooltip follows.
        edit->setText(password + "2");
        QCOMPARE(unmasked(), QString());
        reveal(true);
        edit->setText(password + "3");
        QCOMPARE(plainOf(widget->toolTip()), password + "3");
    }
}

void TestReading::designedFontsKept()
{
    f = std::make_unique<GuiFixture>();
    f->writeStore({"Beta|ben|" + QString(40, u'p') + "|beta.example"}, Key);
    f->start();
    f->unlock(Key);
    f->mainChild<QToolButton>("ShowPwd")->click();
    const QFont pwd = f->mainChild("Pwd")->font();
    QCOMPARE(pwd.families(), WindowFont().families());
    QCOMPARE(pwd.pointSizeF(), 9.75);
    QVERIFY(pwd.bold() && pwd.italic());
    f->click("Edit");
    f->main().findChild<QAction *>("ShowEPwd")->setChecked(true);
    QCOMPARE(f->mainChild("ePwd")->font(), f->mainChild("eSite")->font());
    QCOMPARE(f->mainChild("ePwd")->font(), WindowFont());
}

void TestReading::masterPasswordBoxesFixedWidth()
{
    f = std::make_unique<GuiFixture>();
    f->start(); // a first run: both boxes shown
    for (const char *name : {"MPwd", "MPwdRepeat"}) {
        QWidget *box = f->loginChild(name);
        QVERIFY2(QFontInfo(box->font()).fixedPitch(), name);
        // The text still fits its box's height.
        QVERIFY(box->fontMetrics().height() < box->height());
    }
}

void TestReading::rowTooltipShowsUserName_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("tip");
    QTest::newRow("user name") << "Mail|bob|pw|" << "Mail\nUsername: bob";
    QTest::newRow("second account") << "Mail (work)|bob.w|pw|" << "Mail (work)\nUsername: bob.w";
    QTest::newRow("no user name") << "Wi-Fi||pw|" << "Wi-Fi";
    QTest::newRow("looks like markup") << "<i>Shop</i>|<b>me</b>|pw|"
                                       << "<i>Shop</i>\nUsername: <b>me</b>";
}

void TestReading::rowTooltipShowsUserName()
{
    QFETCH(QString, line);
    QFETCH(QString, tip);
    f = std::make_unique<GuiFixture>();
    QVERIFY(writeBytes(f->plainFile(), line.toUtf8()));
    f->start();
    const auto *list = f->mainChild<QTreeView>("PassList");
    const QString shown = list->model()->index(0, 0).data(Qt::ToolTipRole).toString();
    QCOMPARE(plainOf(shown), tip);
    QVERIFY(!shown.contains("pw"));
}

QTEST_MAIN(TestReading)
#include "tst_reading.moc"
