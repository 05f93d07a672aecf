// The window follows Data.txt while it is unlocked: what another program
// (the real command line, or the tests' store tool) writes appears without a
// restart, the selection and the find kept. A file that does not read whole
// as this store is not adopted; the notice line says so, Save asks its
// questions, and the next change is looked at again.
#include "cli/CliRunner.h"
#include "crypto/KdfParams.h"
#include "platform/FileWatch.h"
#include "ui/GuiFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTreeView>

namespace {

const QString Key = "follow key";
const QString OtherKey = "another key";
const QStringList Lines = {"alpha|ann|pa|alpha.example", "beta|ben|pb|beta.example"};
constexpr int Bound = 15000;

// The store tool, a second program, writes the store in folder from record lines.
bool storeToolWrites(const QString &folder, const QString &key, const QStringList &lines)
{
    QProcess tool;
    tool.start(QStringLiteral(STORETOOL_PATH), {"write", folder});
    if (!tool.waitForStarted())
        return false;
    tool.write((QStringList{key} + lines).join(u'\n').toUtf8() + '\n');
    tool.closeWriteChannel();
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit
            && tool.exitCode() == 0;
}

} // namespace

class TestFileFollow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { KdfParams::SetDefaultLimitsForTests(1, 8192); }
    void cleanup() { f.reset(); }
    void anotherProgramsEntriesAppear_data();
    void anotherProgramsEntriesAppear();
    void unreadableFileNotAdopted_data();
    void unreadableFileNotAdopted();
    void unsavedEditLeftToSave();
    void openEditTakesNewValues();
    void lockedWindowCatchesUp();
    void conflictCopyShownAtOnce();
    void storeEncryptedFromPlainIsFollowed();

private:
    std::unique_ptr<GuiFixture> f;
    // The folder of Data.txt's final target: Data.txt itself, or the folder
    // "store" that it links into.
    QString storeFolder;
    QString target() const { return storeFolder + "/Data.txt"; }

    Main &main() { return f->main(); }
    QTreeView *list() { return f->mainChild<QTreeView>("PassList"); }
    QLabel *notice() { return f->mainChild<QLabel>("Notice"); }
    QLineEdit *box(const char *name) { return f->mainChild<QLineEdit>(name); }

    // The window unlocked on Lines, Data.txt a link into another folder when
    // linked; a compatible store is written by the store tool.
    void startUnlocked(bool linked, const QString &format = "compatible")
    {
        f = std::make_unique<GuiFixture>();
        storeFolder = f->dir.path();
        if (linked) {
            storeFolder = f->dir.filePath("store");
            QVERIFY(QDir().mkpath(storeFolder));
            QVERIFY(QFile::link(target(), f->dataFile()));
        }
        if (format == "compatible") {
            QVERIFY(storeToolWrites(storeFolder, Key, Lines));
        } else {
            const auto key = StoreKey::Create(StoreFormat::Sealed, Key);
            QVERIFY(key.ok());
            QVERIFY(SharedState(storeFolder)
                            .WriteEncryptedFile(DataReader::LoadPlainLines(Lines).entries, key.value())
                            .ok());
        }
        f->start();
        f->unlock(Key);
        QTRY_VERIFY_WITH_TIMEOUT(main().isVisible(), Bound);
        QCOMPARE(f->sitesInMemory(), QStringList({"alpha", "beta"}));
        QVERIFY(main().findChild<FileWatch *>()->IsWatching());
        // The look the window takes once it is up, before any change.
        QCoreApplication::sendPostedEvents();
    }
    void select(const QString &site)
    {
        const auto found = list()->model()->match(list()->model()->index(0, 0), Qt::DisplayRole,
                                                  site, 1, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        list()->setCurrentIndex(found.first());
        QCOMPARE(main().DisplayedKey(), std::optional<QString>(site));
    }
    QString currentSite() { return list()->currentIndex().data().toString(); }
    // Waits until the window has looked at the file after the last change.
    void waitForLook(QSignalSpy &looked)
    {
        QTRY_VERIFY_WITH_TIMEOUT(looked.count() > 0, Bound);
    }
};

void TestFileFollow::anotherProgramsEntriesAppear_data()
{
    QTest::addColumn<bool>("linked");
    QTest::newRow("Data.txt") << false;
    QTest::newRow("through a link into another folder") << true;
}

void TestFileFollow::anotherProgramsEntriesAppear()
{
    QFETCH(bool, linked);
    startUnlocked(linked);
    select("beta");
    box("Find")->setText("be");
    QCOMPARE(list()->model()->rowCount(), 1);

    const CliResult added = runCli(storeFolder, {"add", "bezel", "--username", "bo"},
                                   (Key + "\npz\n").toUtf8());
    QCOMPARE(added.status, 0);
    QTRY_VERIFY_WITH_TIMEOUT(f->sitesInMemory().contains("bezel"), Bound);
    QCOMPARE(box("Find")->text(), QString("be"));
    QCOMPARE(list()->model()->rowCount(), 2);
    QCOMPARE(currentSite(), QString("beta"));
    QCOMPARE(main().DisplayedKey(), std::optional<QString>("beta"));
    QVERIFY(notice()->isHidden());

    // The file read again is the one the next save checks against: no question.
    f->click("Add");
    box("eSite")->setText("carrot");
    f->click("Save");
    QVERIFY2(f->platform.questions.isEmpty(), qPrintable(f->platform.questions.value(0).prompt));
    QCOMPARE(f->sitesOnDisk(Key), QStringList({"alpha", "beta", "bezel", "carrot"}));
}

void TestFileFollow::unreadableFileNotAdopted_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("saveAsks");

    const QString changed = "changed by another program";
    QTest::newRow("another master password")
            << "compatible" << false << "other key"
            << "no longer opens with the master password in use" << changed;
    QTest::newRow("damaged") << "sealed" << false << "damaged" << "it is damaged" << changed;
    QTest::newRow("a line that does not load")
            << "compatible" << false << "repeated line" << "1 line of Data.txt cannot be loaded" << changed;
    QTest::newRow("half-written")
            << "sealed" << false << "half" << "Data.txt cannot be read" << "Data.txt cannot be read";
    QTest::newRow("emptied") << "compatible" << false << "empty" << "Data.txt is empty"
                             << "Data.txt is empty";
    QTest::newRow("vanished") << "compatible" << false << "remove" << "Data.txt is missing"
                              << "Data.txt is missing";
    QTest::newRow("dangling link") << "compatible" << true << "remove" << "which does not exist"
                                   << "which does not exist";
}

void TestFileFollow::unreadableFileNotAdopted()
{
    QFETCH(QString, format);
    QFETCH(bool, linked);
    QFETCH(QString, change);
    QFETCH(QString, told);
    QFETCH(QString, saveAsks);
    startUnlocked(linked, format);
    select("beta");

    if (change == "other key") {
        QVERIFY(storeToolWrites(storeFolder, OtherKey, Lines + QStringList{"bezel|bo|pz|"}));
    } else if (change == "damaged") {
        // One character of the sealed body, another base64 digit.
        QByteArray bytes = readBytes(target());
        const qsizetype at = bytes.lastIndexOf('\n', bytes.size() - 2) - 5;
        bytes[at] = bytes[at] == 'A' ? 'B' : 'A';
        QVERIFY(writeBytes(target(), bytes));
    } else if (change == "repeated line") {
        // Its last entry again: a second entry of one site is not loaded.
        QByteArray bytes = readBytes(target());
        if (!bytes.endsWith("\r\n"))
            bytes += "\r\n";
        const qsizetype from = bytes.lastIndexOf("\r\n", bytes.size() - 3) + 2;
        QVERIFY(writeBytes(target(), bytes + bytes.mid(from)));
    } else if (change == "half") {
        // A program that writes in place, caught halfway through a new store.
        const QByteArray whole = readBytes(target());
        QVERIFY(writeBytes(target(), whole.left(whole.size() / 2)));
    } else if (change == "empty") {
        QVERIFY(writeBytes(target(), {}));
    } else {
        QVERIFY(QFile::remove(target()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(notice()->isVisible(), Bound);
    QVERIFY2(notice()->text().contains(told), qPrintable(notice()->text()));
    QCOMPARE(f->sitesInMemory(), QStringList({"alpha", "beta"}));
    QCOMPARE(currentSite(), QString("beta"));

    // Save meets the question for such a file, and is cancelled.
    f->click("Add");
    box("eSite")->setText("carrot");
    f->click("Save");
    QVERIFY(!f->platform.questions.isEmpty());
    QVERIFY2(f->platform.questions.first().prompt.contains(saveAsks),
             qPrintable(f->platform.questions.first().prompt));
    QCOMPARE(f->sitesInMemory(), QStringList({"alpha", "beta"}));
    f->click("CancelSave");

    // The next change is looked at again, and a whole store is adopted.
    if (format == "compatible") {
        QVERIFY(storeToolWrites(storeFolder, Key, Lines + QStringList{"bezel|bo|pz|"}));
    } else {
        const LoadedStore whole = DataReader::LoadPlainLines(Lines + QStringList{"bezel|bo|pz|"});
        QVERIFY(SharedState(storeFolder).WriteEncryptedFile(whole.entries, f->state().CurrentKey()).ok());
    }
    QTRY_VERIFY_WITH_TIMEOUT(f->sitesInMemory().contains("bezel"), Bound);
    QTRY_VERIFY_WITH_TIMEOUT(notice()->isHidden(), Bound);
    QCOMPARE(currentSite(), QString("beta"));
}

void TestFileFollow::unsavedEditLeftToSave()
{
    startUnlocked(false);
    select("beta");
    f->click("Edit");
    box("eUserName")->setText("bob");
    QSignalSpy looked(main().findChild<FileWatch *>(), &FileWatch::changed);

    QCOMPARE(runCli(storeFolder, {"add", "bezel"}, (Key + "\npz\n").toUtf8()).status, 0);
    waitForLook(looked);
    QCOMPARE(f->sitesInMemory(), QStringList({"alpha", "beta"}));
    QCOMPARE(box("eUserName")->text(), QString("bob"));

    // Save's merge question takes the other program's entry in.
    f->platform.answers = {0};
    f->click("Save");
    QVERIFY(f->platform.questions.value(0).prompt.contains("changed by another program"));
    QCOMPARE(f->sitesOnDisk(Key), QStringList({"alpha", "beta", "bezel"}));
    QCOMPARE(f->state().PassData.Item("beta").value()->UserName, QString("bob"));
}

void TestFileFollow::openEditTakesNewValues()
{
    startUnlocked(false);
    select("beta");
    f->click("Edit");
    QVERIFY(storeToolWrites(storeFolder, Key, {"alpha|ann|pa|alpha.example", "beta|ben|new pw|beta.example"}));
    QTRY_COMPARE_WITH_TIMEOUT(box("ePwd")->text(), QString("new pw"), Bound);

    // Saved unchanged, the other program's password stays.
    f->click("Save");
    QVERIFY(f->platform.questions.isEmpty());
    QCOMPARE(f->state().PassData.Item("beta").value()->PassWord, QString("new pw"));
}

void TestFileFollow::lockedWindowCatchesUp()
{
    startUnlocked(false);
    select("beta");
    emit main().lockRequested();
    QVERIFY(main().IsLocked());
    QVERIFY(!main().findChild<FileWatch *>()->IsWatching());

    QCOMPARE(runCli(storeFolder, {"add", "bezel"}, (Key + "\npz\n").toUtf8()).status, 0);
    f->unlock(Key);
    QVERIFY(!main().IsLocked());
    QTRY_VERIFY_WITH_TIMEOUT(f->sitesInMemory().contains("bezel"), Bound);
    QCOMPARE(main().DisplayedKey(), std::optional<QString>("beta"));
}

void TestFileFollow::conflictCopyShownAtOnce()
{
    startUnlocked(false);
    QVERIFY(notice()->isHidden());
    QVERIFY(QFile::copy(target(), storeFolder + "/Data.sync-conflict-20240102-030405-ABCDEFG.txt"));
    QTRY_VERIFY_WITH_TIMEOUT(notice()->isVisible(), Bound);
    QCOMPARE(notice()->text(), QString("A sync tool left a conflict copy of Data.txt."));
}

void TestFileFollow::storeEncryptedFromPlainIsFollowed()
{
    f = std::make_unique<GuiFixture>();
    QVERIFY(writeBytes(f->plainFile(), "alpha|ann|pa|alpha.example"));
    f->start();
    QCoreApplication::sendPostedEvents();
    f->platform.answers = {PlatformServices::IDYES}; // delete Data.Raw.txt
    f->click("Create");
    f->typePassword(Key, true);
    f->pressStart();
    QTRY_VERIFY_WITH_TIMEOUT(!f->login().isVisible(), Bound);
    QVERIFY(f->state().IsEncrypted);
    QVERIFY(!QFile::exists(f->plainFile()));

    QCOMPARE(runCli(f->dir.path(), {"add", "bezel"}, (Key + "\npz\n").toUtf8()).status, 0);
    QTRY_VERIFY_WITH_TIMEOUT(f->sitesInMemory().contains("bezel"), Bound);
}

QTEST_MAIN(TestFileFollow)
#include "tst_filefollow.moc"
