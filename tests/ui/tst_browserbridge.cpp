#include "ui/GuiFixture.h"
#include "ui/StoreLines.h"

#include "browser/BrowserEntries.h"
#include "browser/Origin.h"
#include "crypto/KdfParams.h"
#include "platform/FolderLock.h"
#include "store/StoreFile.h"
#include "ui/BrowserBridge.h"

#include <QLabel>
#include <QTreeView>

#include <chrono>
#include <semaphore>
#include <thread>

// The window's side of filling logins in the browser: its two questions, a
// lock that closes them, a login saved through the window's writer, and the
// index of the entries kept up to date.

namespace {

using Answer = BrowserBackend::Answer;

const QString Key = "key";
const QStringList Start = {"Alpha|ann|pa|alpha.example", "Beta|ben|pb|https://beta.example",
                           "Gamma|gil|pg|gamma.example"};
const QStringList Allow = {"&Allow", "&Deny"};

} // namespace

Q_DECLARE_METATYPE(Answer)

class TestBrowserBridge : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void connectQuestion_data();
    void connectQuestion();
    void fillQuestion_data();
    void fillQuestion();
    void lockWhileAskedForces_data();
    void lockWhileAskedForces();
    void saveLogin_data();
    void saveLogin();
    void saveLoginRefusedWithUnsavedEdit();
    void saveLoginMeetsAnotherWriter_data();
    void saveLoginMeetsAnotherWriter();
    void indexFollowsChangedFile();
    void secondWindowWaitsToServe();
    void unusableRuntimeFolderTold();

private:
    std::unique_ptr<QTemporaryDir> runtime;
    std::unique_ptr<GuiFixture> f;

    BrowserBridge &bridge() { return f->main().Browser(); }
    std::unique_ptr<GuiFixture> started()
    {
        auto fixture = std::make_unique<GuiFixture>();
        fixture->writeStore(Start, Key);
        fixture->start();
        fixture->unlock(Key);
        return fixture;
    }
    QStringList onDisk() const
    {
        return linesOnDisk(f->dataFile(), Key);
    }
    QStringList listed() const
    {
        auto *list = f->mainChild<QTreeView>("PassList");
        QStringList sites;
        for (int r = 0; r < list->model()->rowCount(); ++r)
            sites << list->model()->index(r, 0).data().toString();
        return sites;
    }
    static BrowserBackend::LoginChange change(qsizetype position, const QString &line)
    {
        const QStringList fields = line.split('|');
        BrowserBackend::LoginChange c;
        c.position = position;
        c.entry.Site = fields[0];
        c.entry.UserName = fields[1];
        c.entry.PassWord = fields[2];
        c.entry.URL = fields[3];
        c.associationName = "Firefox";
        c.origin = fields[3].contains("://") ? fields[3] : "https://" + fields[3];
        return c;
    }
};

void TestBrowserBridge::initTestCase()
{
    KdfParams::SetDefaultLimitsForTests(1, 8192);
}

void TestBrowserBridge::init()
{
    runtime = std::make_unique<QTemporaryDir>();
    qputenv("XDG_RUNTIME_DIR", runtime->path().toLocal8Bit());
    f = started();
    QVERIFY(f->main().isVisible());
    QVERIFY(bridge().IsUnlocked());
}

void TestBrowserBridge::cleanup()
{
    f.reset();
    runtime.reset();
}

void TestBrowserBridge::connectQuestion_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<Answer>("expected");
    QTest::addColumn<QString>("name");
    QTest::newRow("Enter allows the suggested name")
            << QList<int>{RecordingPlatform::PressDefault} << QStringList{} << Answer::Allow
            << "Firefox";
    QTest::newRow("a name typed, then Allow")
            << QList<int>{0} << QStringList{"  Work laptop "} << Answer::Allow << "Work laptop";
    QTest::newRow("the name emptied keeps the suggested one")
            << QList<int>{0} << QStringList{" "} << Answer::Allow << "Firefox";
    QTest::newRow("Deny") << QList<int>{1} << QStringList{"typed"} << Answer::Deny << "Firefox";
    QTest::newRow("closed") << QList<int>{} << QStringList{} << Answer::Deny << "Firefox";
}

void TestBrowserBridge::connectQuestion()
{
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, typed);
    QFETCH(Answer, expected);
    QFETCH(QString, name);
    f->platform.answers = answers;
    f->platform.typedTexts = typed;
    QString chosen = "Firefox";
    QCOMPARE(bridge().AskToConnect(chosen), expected);
    QCOMPARE(chosen, name);
    QCOMPARE(f->platform.questions.size(), 1);
    const auto &question = f->platform.questions.front();
    QVERIFY(question.prompt.startsWith("A browser asks to connect to Vaultrine"));
    QCOMPARE(question.buttons, Allow);
    QCOMPARE(question.defaultIndex, 0);
    QCOMPARE(f->platform.suggestedTexts, QStringList{"Firefox"});
}

void TestBrowserBridge::fillQuestion_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<Answer>("expected");
    QTest::newRow("Enter allows") << QList<int>{RecordingPlatform::PressDefault} << Answer::Allow;
    QTest::newRow("Deny") << QList<int>{1} << Answer::Deny;
    QTest::newRow("closed") << QList<int>{} << Answer::Deny;
}

void TestBrowserBridge::fillQuestion()
{
    QFETCH(QList<int>, answers);
    QFETCH(Answer, expected);
    f->platform.answers = answers;
    QCOMPARE(bridge().AskToFill("Firefox", "Beta", "https://beta.example"), expected);
    QCOMPARE(f->platform.questions.size(), 1);
    const auto &question = f->platform.questions.front();
    QCOMPARE(question.prompt, QString("Allow Firefox to fill Beta on https://beta.example?"));
    QCOMPARE(question.buttons, Allow);
    QCOMPARE(question.defaultIndex, 0);
}

void TestBrowserBridge::lockWhileAskedForces_data()
{
    QTest::addColumn<QString>("question");
    QTest::newRow("connect") << "connect";
    QTest::newRow("fill") << "fill";
    QTest::newRow("save a login") << "save";
}

// The user's Allow arrives after the lock closed the question: it is no
// answer of theirs, and the login stays unwritten.
void TestBrowserBridge::lockWhileAskedForces()
{
    QFETCH(QString, question);
    f->platform.answers = {RecordingPlatform::PressDefault};
    f->platform.whileAsked = [this] {
        bridge().Lock();
    };
    Answer answer = Answer::Allow;
    QString name = "Firefox";
    if (question == "connect") {
        answer = bridge().AskToConnect(name);
    } else if (question == "fill") {
        answer = bridge().AskToFill("Firefox", "Beta", "https://beta.example");
    } else {
        const Status saved = bridge().SaveLogin(change(2, "Beta|bob|new|beta.example"), answer);
        QVERIFY(!saved);
    }
    QCOMPARE(answer, Answer::Forced);
    QCOMPARE(name, QString("Firefox"));
    QVERIFY(f->main().IsLocked());
    QVERIFY(!bridge().IsUnlocked());
    QCOMPARE(onDisk(), Start);
    // Locked, nothing more is asked; unlocked, the questions are the user's again.
    const qsizetype asked = f->platform.questions.size();
    QCOMPARE(bridge().AskToFill("Firefox", "Beta", "https://beta.example"), Answer::Forced);
    QCOMPARE(f->platform.questions.size(), asked);
    f->unlock(Key);
    QVERIFY(bridge().IsUnlocked());
    f->platform.answers = {RecordingPlatform::PressDefault};
    QCOMPARE(bridge().AskToFill("Firefox", "Beta", "https://beta.example"), Answer::Allow);
}

void TestBrowserBridge::saveLogin_data()
{
    QTest::addColumn<qsizetype>("position");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<Answer>("expected");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QStringList>("stored");

    QTest::newRow("a new entry under the site given")
            << qsizetype(0) << "example.org (bob)|bob|p1|https://example.org"
            << QList<int>{RecordingPlatform::PressDefault} << Answer::Allow
            << "Allow Firefox to add the entry \"example.org (bob)\" with the user name \"bob\" for "
               "https://example.org?"
            << Start + QStringList{"example.org (bob)|bob|p1|https://example.org"};
    QTest::newRow("an entry's user name and password changed")
            << qsizetype(2) << "ignored|bert|p2|beta.example"
            << QList<int>{RecordingPlatform::PressDefault} << Answer::Allow
            << "Allow Firefox to change the entry \"Beta\" to the user name \"bert\" and the password "
               "typed on https://beta.example?"
            << QStringList{"Alpha|ann|pa|alpha.example", "Gamma|gil|pg|gamma.example",
                           "Beta|bert|p2|https://beta.example"};
    QTest::newRow("denied") << qsizetype(2) << "ignored|bert|p2|beta.example" << QList<int>{1}
                            << Answer::Deny << QString() << Start;
    QTest::newRow("a site taken meanwhile is refused unasked")
            << qsizetype(0) << "alpha|bob|p1|alpha.example" << QList<int>{} << Answer::Deny
            << QString() << Start;
}

void TestBrowserBridge::saveLogin()
{
    QFETCH(qsizetype, position);
    QFETCH(QString, login);
    QFETCH(QList<int>, answers);
    QFETCH(Answer, expected);
    QFETCH(QString, asked);
    QFETCH(QStringList, stored);
    f->platform.answers = answers;
    Answer answer = Answer::Forced;
    const Status saved = bridge().SaveLogin(change(position, login), answer);
    QCOMPARE(saved.ok(), expected == Answer::Allow);
    QCOMPARE(answer, expected);
    if (!asked.isEmpty()) {
        QCOMPARE(f->platform.questions.front().prompt, asked);
        QCOMPARE(f->platform.questions.front().buttons, Allow);
        QCOMPARE(f->platform.questions.front().defaultIndex, 0);
    }
    if (!saved)
        QVERIFY(!saved.error().reason.isEmpty());
    QCOMPARE(onDisk(), stored);
    QCOMPARE(linesOf(f->state().PassData), stored);
    QCOMPARE(listed().size(), stored.size());
    QCOMPARE(linesOf(*f->state().Base()), stored);
}

void TestBrowserBridge::saveLoginRefusedWithUnsavedEdit()
{
    f->click("Edit");
    f->mainChild<QLineEdit>("eUserName")->setText("typed here");
    f->platform.answers = {RecordingPlatform::PressDefault};
    Answer answer = Answer::Allow;
    const Status saved = bridge().SaveLogin(change(2, "Beta|bert|p2|beta.example"), answer);
    QVERIFY(!saved);
    QVERIFY(saved.error().reason.contains("unsaved changes"));
    QVERIFY(f->platform.questions.isEmpty());
    QCOMPARE(onDisk(), Start);
    QCOMPARE(f->mainChild<QLineEdit>("eUserName")->text(), QString("typed here"));
    QVERIFY(f->mainChild<QLabel>("Status")->text().contains("unsaved changes"));
}

void TestBrowserBridge::saveLoginMeetsAnotherWriter_data()
{
    QTest::addColumn<bool>("holdsLock");
    QTest::newRow("Data.txt changed while asked") << false;
    QTest::newRow("another writer holds the store, then changes it") << true;
}

// The login goes through the window's usual path: the wait for the other
// writer, the question on the changed file (Merge, the default), the merge.
void TestBrowserBridge::saveLoginMeetsAnotherWriter()
{
    QFETCH(bool, holdsLock);
    const QStringList theirs = Start + QStringList{"Delta|dan|pd|delta.example"};
    std::binary_semaphore holding(0);
    std::thread other;
    bool theyWrote = true;
    f->platform.whileAsked = [&] {
        if (!holdsLock) {
            QVERIFY(writeUnlocked(f->dataFile(), theirs, Key));
            return;
        }
        other = std::thread([&] {
            const FolderLock lock = FolderLock::Acquire(f->dir.path(), SharedState::LockWaitMs);
            holding.release();
            // The other writer at work, while the window waits for the store.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            theyWrote = writeUnlocked(f->dataFile(), theirs, Key);
        });
        holding.acquire();
    };
    // Allow, then Merge: Enter on both.
    f->platform.answers = {RecordingPlatform::PressDefault, RecordingPlatform::PressDefault};
    Answer answer = Answer::Deny;
    const Status saved = bridge().SaveLogin(change(2, "Beta|bert|p2|beta.example"), answer);
    if (other.joinable())
        other.join();
    QVERIFY(theyWrote);
    QVERIFY2(saved.ok(), qPrintable(saved.ok() ? QString() : saved.error().reason));
    QCOMPARE(answer, Answer::Allow);
    QStringList disk = onDisk();
    QCOMPARE(linesOf(f->state().PassData), disk);
    disk.sort();
    QCOMPARE(disk, QStringList({"Alpha|ann|pa|alpha.example", "Beta|bert|p2|https://beta.example",
                                "Delta|dan|pd|delta.example", "Gamma|gil|pg|gamma.example"}));
    QVERIFY(listed().contains("Delta"));
    const auto merge = std::find_if(f->platform.questions.cbegin(), f->platform.questions.cend(),
                                    [](const auto &q) { return q.buttons.contains("&Merge"); });
    QVERIFY(merge != f->platform.questions.cend());
}

void TestBrowserBridge::indexFollowsChangedFile()
{
    const Origin delta = *PageOrigin("https://delta.example");
    QVERIFY(bridge().Index().Matching(delta).empty());
    QVERIFY(writeUnlocked(f->dataFile(), Start + QStringList{"Delta|dan|pd|delta.example"}, Key));
    QTRY_VERIFY_WITH_TIMEOUT(bridge().Index().Matching(delta).size() == 1, 10000);
    const qsizetype position = bridge().Index().Matching(delta).front();
    QCOMPARE(bridge().Entries().Item(position).value()->Site, QString("Delta"));
    QCOMPARE(bridge().Index().PositionOfId(bridge().Index().IdOf(position)), position);
}

void TestBrowserBridge::secondWindowWaitsToServe()
{
    auto *notice = f->mainChild<QLabel>("Notice");
    QTRY_VERIFY(bridge().Serving());
    auto second = started();
    auto *secondNotice = second->mainChild<QLabel>("Notice");
    QTRY_VERIFY_WITH_TIMEOUT(secondNotice->text().startsWith("Another Vaultrine window serves the browser"),
                             10000);
    QVERIFY(notice->isHidden());
    f.reset();
    QTRY_VERIFY_WITH_TIMEOUT(secondNotice->isHidden(), 10000);
    f = std::move(second);
}

void TestBrowserBridge::unusableRuntimeFolderTold()
{
    f.reset();
    qunsetenv("XDG_RUNTIME_DIR");
    f = started();
    auto *notice = f->mainChild<QLabel>("Notice");
    QTRY_VERIFY_WITH_TIMEOUT(!notice->isHidden(), 10000);
    QVERIFY(notice->text().startsWith("The browser cannot fill logins from Vaultrine"));
    // The window works as before.
    f->platform.answers = {RecordingPlatform::PressDefault};
    QCOMPARE(bridge().AskToFill("Firefox", "Beta", "https://beta.example"), Answer::Allow);
}

QTEST_MAIN(TestBrowserBridge)
#include "tst_browserbridge.moc"
