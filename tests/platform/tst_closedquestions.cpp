// The desktop's boxes closed by the program itself, as a lock does: each
// answers what changes nothing, whatever its default button, and a box open
// inside another closes with it.
#include "platform/QtPlatform.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

// What a box answered, as one number: Ask's button, Choose's index, and for
// a password or text box 1 when a text came back, 0 when nothing did.
int askOnce(QtPlatform &desktop, const QString &kind, int flags)
{
    if (kind == "choice")
        return desktop.Choose("Which?", {"&Merge", "&Reload", "Cancel"}, 0, 2, "t");
    if (kind == "password")
        return desktop.AskPassword("Password?", "t").has_value() ? 1 : 0;
    if (kind == "text")
        return desktop.AskText({"Name?", "Name", "suggested", "&Allow", "&Deny", "t"}).has_value() ? 1 : 0;
    return desktop.Ask("Sure?", flags, "t");
}

// The default button, as Enter presses it.
void pressEnter(QDialog *box)
{
    auto *message = qobject_cast<QMessageBox *>(box);
    if (message && message->defaultButton())
        message->defaultButton()->click();
    else
        box->accept();
}

// Once the box is up: typed into where it takes text, then closed by the
// program. A box still open after that is accepted, as Enter would.
void closeWhenShown(QtPlatform &desktop)
{
    QTimer::singleShot(0, [&desktop] {
        auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(box);
        if (auto *input = qobject_cast<QInputDialog *>(box))
            input->setTextValue("typed");
        desktop.CloseQuestions();
        QTimer::singleShot(0, [box = QPointer<QDialog>(box)] {
            if (box && QApplication::activeModalWidget() == box)
                pressEnter(box);
        });
    });
}

} // namespace

class TestClosedQuestions : public QObject {
    Q_OBJECT
private slots:
    void closedWithTheSafeAnswer_data();
    void closedWithTheSafeAnswer();
    void closesBoxesInsideBoxes();
    void textQuestionAnsweredByKey_data();
    void textQuestionAnsweredByKey();
};

void TestClosedQuestions::closedWithTheSafeAnswer_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("expected");
    QTest::newRow("Yes/No/Cancel, Yes the default")
            << "ask" << int(PlatformServices::MB_YESNOCANCEL) << int(PlatformServices::IDCANCEL);
    QTest::newRow("Yes/No, Yes the default")
            << "ask" << int(PlatformServices::MB_YESNO) << int(PlatformServices::IDNO);
    QTest::newRow("OK/Cancel, OK the default")
            << "ask" << int(PlatformServices::MB_OKCANCEL) << int(PlatformServices::IDCANCEL);
    QTest::newRow("a message") << "ask" << int(PlatformServices::MB_OK) << int(PlatformServices::IDOK);
    QTest::newRow("a choice, Merge the default") << "choice" << 0 << 2;
    QTest::newRow("a password, typed") << "password" << 0 << 0;
    QTest::newRow("a text, Allow the default") << "text" << 0 << 0;
}

void TestClosedQuestions::closedWithTheSafeAnswer()
{
    QFETCH(QString, kind);
    QFETCH(int, flags);
    QFETCH(int, expected);
    QtPlatform desktop;
    closeWhenShown(desktop);
    QCOMPARE(askOnce(desktop, kind, flags), expected);
    QVERIFY(!QApplication::activeModalWidget());
    // The next box is the user's to answer again.
    QTimer::singleShot(0, [] {
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            pressEnter(box);
    });
    QCOMPARE(desktop.Ask("Again?", PlatformServices::MB_YESNO, "t"), int(PlatformServices::IDYES));
}

void TestClosedQuestions::closesBoxesInsideBoxes()
{
    QtPlatform desktop;
    int inner = -1;
    QTimer::singleShot(0, [&] {
        closeWhenShown(desktop);
        inner = askOnce(desktop, "choice", 0);
    });
    QCOMPARE(desktop.Ask("Outer?", PlatformServices::MB_YESNO, "t"), int(PlatformServices::IDNO));
    QCOMPARE(inner, 2);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestClosedQuestions::textQuestionAnsweredByKey_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Enter allows what the box holds") << int(Qt::Key_Return) << "Work laptop";
    QTest::newRow("Escape denies") << int(Qt::Key_Escape) << "(nothing)";
}

// The box holds the suggested name, its controls are named for a screen
// reader, and Allow is the button Enter presses.
void TestClosedQuestions::textQuestionAnsweredByKey()
{
    QFETCH(int, key);
    QFETCH(QString, expected);
    QtPlatform desktop;
    QString suggested;
    QString field;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        QVERIFY(box);
        auto *line = box->findChild<QLineEdit *>("TextAnswer");
        QVERIFY(line);
        suggested = line->text();
        field = line->accessibleName();
        for (QPushButton *button : box->findChildren<QPushButton *>())
            buttons << button->accessibleName() + (button->isDefault() ? "*" : "");
        line->setText("Work laptop");
        QTest::keyClick(line, Qt::Key(key));
    });
    const std::optional<QString> answer = desktop.AskText(
            {"A browser asks to connect.", "Name of the connection", "Firefox", "&Allow", "&Deny", "t"});
    QCOMPARE(answer.value_or("(nothing)"), expected);
    QCOMPARE(suggested, QString("Firefox"));
    QCOMPARE(field, QString("Name of the connection"));
    buttons.sort();
    QCOMPARE(buttons, QStringList({"Allow*", "Deny"}));
}

QTEST_MAIN(TestClosedQuestions)
#include "tst_closedquestions.moc"
