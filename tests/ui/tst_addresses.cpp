// Opening an entry's address: which addresses get "https://", which schemes
// are asked about first, and what the status line says when nothing opens.
#include "ui/GuiFixture.h"

#include "ui/AddressRule.h"

#include <QLabel>

class TestAddresses : public QObject {
    Q_OBJECT
private slots:
    void rule_data();
    void rule();
    void opening_data();
    void opening();
};

void TestAddresses::rule_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("url"); // empty: no address at all
    QTest::addColumn<bool>("askFirst");
    QTest::newRow("https") << "https://mail.example/inbox" << "https://mail.example/inbox" << false;
    QTest::newRow("scheme in capitals") << "HTTP://Example.org/A" << "http://example.org/A" << false;
    QTest::newRow("ftp") << "ftp://files.example/pub" << "ftp://files.example/pub" << false;
    QTest::newRow("bare host") << "www.bank.example" << "https://www.bank.example" << false;
    QTest::newRow("host and path") << "forum.example.org/login?next=/"
                                   << "https://forum.example.org/login?next=/" << false;
    QTest::newRow("spaces around") << "  mail.example  " << "https://mail.example" << false;
    QTest::newRow("host and port") << "localhost:8080/app" << "https://localhost:8080/app" << false;
    QTest::newRow("space in path") << "site.example/a b" << "https://site.example/a%20b" << false;
    QTest::newRow("file") << "file:///home/me/notes.txt" << "file:///home/me/notes.txt" << true;
    QTest::newRow("smb") << "smb://nas/share" << "smb://nas/share" << true;
    QTest::newRow("custom handler") << "my-app+x.y://open?id=1" << "my-app+x.y://open?id=1" << true;
    // No "//" after the colon: not a scheme, so a web address, which it is not.
    QTest::newRow("javascript") << "javascript:alert(1)" << "" << false;
    QTest::newRow("words") << "my bank" << "" << false;
}

void TestAddresses::rule()
{
    QFETCH(QString, address);
    QFETCH(QString, url);
    QFETCH(bool, askFirst);
    const AddressRule::Target target = AddressRule::For(address);
    QCOMPARE(target.url.isValid() ? target.url.toString(QUrl::FullyEncoded) : QString(), url);
    if (target.url.isValid())
        QCOMPARE(target.askFirst, askFirst);
}

void TestAddresses::opening_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("answer"); // to the question, when there is one
    QTest::addColumn<bool>("desktopTakesIt");
    QTest::addColumn<QString>("question"); // empty: none asked
    QTest::addColumn<QString>("opened");   // empty: nothing handed to the desktop
    QTest::addColumn<QString>("status");
    const int yes = PlatformServices::IDYES;
    const int no = PlatformServices::IDNO;
    const QString smbQuestion = "Open smb://nas/share with the program your desktop chooses for smb?";
    QTest::newRow("web address at once")
            << "beta.example" << yes << true << "" << "https://beta.example" << "";
    QTest::newRow("other scheme, No")
            << "smb://nas/share" << no << true << smbQuestion << "" << "";
    QTest::newRow("other scheme, Yes")
            << "smb://nas/share" << yes << true << smbQuestion << "smb://nas/share" << "";
    QTest::newRow("desktop refuses") << "beta.example" << yes << false << "" << "https://beta.example"
                                     << "The desktop could not open beta.example.";
    QTest::newRow("other scheme, desktop refuses")
            << "smb://nas/share" << yes << false << smbQuestion << "smb://nas/share"
            << "The desktop could not open smb://nas/share.";
    QTest::newRow("no address") << "my bank" << yes << true << "" << ""
                                << "my bank is not an address that can be opened.";
}

void TestAddresses::opening()
{
    QFETCH(QString, address);
    QFETCH(int, answer);
    QFETCH(bool, desktopTakesIt);
    QFETCH(QString, question);
    QFETCH(QString, opened);
    QFETCH(QString, status);
    GuiFixture f;
    QVERIFY(writeBytes(f.plainFile(), ("Beta|ben|pw|" + address).toUtf8()));
    f.start();
    f.platform.answers = {answer};
    f.platform.openSucceeds = desktopTakesIt;
    QTest::mouseClick(f.mainChild("URL"), Qt::LeftButton);

    if (question.isEmpty()) {
        QVERIFY(f.platform.questions.isEmpty());
    } else {
        QCOMPARE(f.platform.questions.size(), 1);
        QCOMPARE(f.platform.questions[0].prompt, question);
        // No is the default: Enter opens nothing.
        const int flags = f.platform.questions[0].flags;
        QCOMPARE(flags & 0x0F, int(PlatformServices::MB_YESNO));
        QVERIFY(flags & PlatformServices::MB_DEFBUTTON2);
    }
    QCOMPARE(f.platform.opened.size(), opened.isEmpty() ? 0 : 1);
    if (!opened.isEmpty())
        QCOMPARE(f.platform.opened[0].toString(), opened);
    QCOMPARE(f.mainChild<QLabel>("Status")->text(), status);
}

QTEST_MAIN(TestAddresses)
#include "tst_addresses.moc"
