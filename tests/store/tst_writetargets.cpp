#include "platform/FileLinks.h"
#include "platform/FolderLock.h"
#include "startup/SharedState.h"
#include "store/ConflictCopies.h"
#include "store/DataReader.h"
#include "store/EncryptedWriter.h"

#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

Q_DECLARE_METATYPE(SharedState::Overwrite)

namespace {

const QString Key = QStringLiteral("master key");

PassCol entries(const QStringList &sites)
{
    PassCol col;
    for (const QString &site : sites)
        col.Add(site, "user", "pw", "site.example");
    return col;
}

QStringList sitesIn(const QString &path)
{
    QStringList sites;
    const auto loaded = DataReader::ReadEncryptedFile(path, Key);
    if (loaded)
        for (const auto &item : loaded.value().entries)
            sites << item->Site;
    return sites;
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                  | QDir::NoDotAndDotDot);
}

Status failingFolderSync(const QString &folder)
{
    return Error{ErrorKind::WriteFailed, folder + QStringLiteral(" could not be written: Input/output error.")};
}

} // namespace

// Where a save writes, and what it refuses to write over: links, a backup that
// is not whole, a folder another writer holds.
class TestWriteTargets : public QObject {
    Q_OBJECT
private slots:
    void linkedStoreStaysALink_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::newRow("absolute link") << "absolute";
        QTest::newRow("relative link") << "relative";
        QTest::newRow("chain of links") << "chain";
    }

    void linkedStoreStaysALink()
    {
        QFETCH(QString, shape);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkpath("program") && QDir(root.path()).mkpath("synced/store"));
        const QString program = root.filePath("program");
        const QString synced = root.filePath("synced/store");
        SharedState first(synced);
        QVERIFY(first.WriteEncryptedFile(entries({"Alpha"}), Key).ok());
        const QString link = program + "/Data.txt";
        if (shape == "absolute") {
            QVERIFY(QFile::link(synced + "/Data.txt", link));
        } else if (shape == "relative") {
            QCOMPARE(::symlink("../synced/store/Data.txt", QFile::encodeName(link).constData()), 0);
        } else {
            QVERIFY(QFile::link(synced + "/Data.txt", root.filePath("hop")));
            QCOMPARE(::symlink("../hop", QFile::encodeName(link).constData()), 0);
        }

        SharedState state(program);
        QVERIFY(state.ReadEncryptedContents().ok());
        // Lines the next write would drop: the old file is kept first.
        state.BackupBeforeWrite = true;
        const Status written = state.WriteEncryptedFile(entries({"Alpha", "Beta"}), Key);
        QVERIFY2(written.ok(), qPrintable(written ? QString() : written.error().reason));

        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(sitesIn(synced + "/Data.txt"), QStringList({"Alpha", "Beta"}));
        QCOMPARE(sitesIn(synced + "/Data.txt.bak"), QStringList({"Alpha"}));
        QCOMPARE(namesIn(program), QStringList({"Data.txt"}));
        QCOMPARE(namesIn(synced), QStringList({"Data.txt", "Data.txt.bak"}));
        // The next write checks the file it wrote through the link.
        QVERIFY(state.WriteEncryptedFile(entries({"Alpha", "Beta", "Gamma"}), Key).ok());
        QCOMPARE(sitesIn(link), QStringList({"Alpha", "Beta", "Gamma"}));
    }

    // real/vault/Data.txt -> ../Data.txt, reached as alias/Data.txt with
    // alias -> real/vault: the kernel reads real/Data.txt. Joined as a string,
    // alias/../Data.txt would name the decoy beside alias instead.
    void relativeLinkInLinkedFolderWritesWhereItReads()
    {
        QTemporaryDir tmp;
        const QString root = QFileInfo(tmp.path()).canonicalFilePath();
        QVERIFY(QDir(root).mkpath("real/vault"));
        SharedState first(root + "/real");
        QVERIFY(first.WriteEncryptedFile(entries({"Alpha"}), Key).ok());
        QCOMPARE(::symlink("../Data.txt", QFile::encodeName(root + "/real/vault/Data.txt").constData()), 0);
        QCOMPARE(::symlink("real/vault", QFile::encodeName(root + "/alias").constData()), 0);
        SharedState decoyStore(root);
        QVERIFY(decoyStore.WriteEncryptedFile(entries({"Decoy"}), Key).ok());
        const QString copyName = "Data.sync-conflict-20240101-120000-ABCDEFG.txt";
        QVERIFY(writeBytes(root + "/real/" + copyName, "copy"));
        QVERIFY(writeBytes(root + "/" + copyName, "decoy copy"));
        const QStringList decoyNames = namesIn(root);
        const QByteArray decoy = readBytes(root + "/Data.txt");

        const auto target = FileLinks::FinalTarget(root + "/alias/Data.txt");
        QVERIFY(target.ok());
        QCOMPARE(target.value(), root + "/real/Data.txt");
        QCOMPARE(ConflictCopies::Find(target.value()), QStringList({root + "/real/" + copyName}));
        // What a watch of the file follows: the names on the way, never the decoy.
        const QStringList chain = FileLinks::Chain(root + "/alias/Data.txt");
        QCOMPARE(chain.first(), root + "/alias/Data.txt");
        QCOMPARE(chain.last(), root + "/real/Data.txt");
        QVERIFY(!chain.contains(root + "/Data.txt"));

        SharedState state(root + "/alias");
        const auto read = state.ReadEncryptedContents();
        QVERIFY(read.ok());
        state.BackupBeforeWrite = true;
        // Another writer in the decoy's folder does not hold this store.
        FolderLock decoyLock = FolderLock::Acquire(root, 0);
        QCOMPARE(decoyLock.Outcome(), FolderLock::State::Held);
        const Status written = state.WriteEncryptedFile(entries({"Alpha", "Beta"}), Key);
        QVERIFY2(written.ok(), qPrintable(written ? QString() : written.error().reason));

        QCOMPARE(sitesIn(root + "/real/Data.txt"), QStringList({"Alpha", "Beta"}));
        QCOMPARE(sitesIn(root + "/real/Data.txt.bak"), QStringList({"Alpha"}));
        QVERIFY(QFileInfo(root + "/real/vault/Data.txt").isSymLink());
        QCOMPARE(readBytes(root + "/Data.txt"), decoy);
        QCOMPARE(namesIn(root), decoyNames);
    }

    void refusedTargetsWriteNothing_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("message");
        QTest::newRow("link to a missing file") << "dangling" << "does not exist";
        QTest::newRow("link that points at itself") << "loop" << "chain of links";
        QTest::newRow("hard link") << "hard" << "another name";
    }

    void refusedTargetsWriteNothing()
    {
        QFETCH(QString, shape);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString data = dir.filePath("Data.txt");
        if (shape == "dangling") {
            QVERIFY(QFile::link(dir.filePath("elsewhere/Data.txt"), data));
        } else if (shape == "loop") {
            QVERIFY(QFile::link(data, data));
        } else {
            SharedState first(dir.path());
            QVERIFY(first.WriteEncryptedFile(entries({"Alpha"}), Key).ok());
            QCOMPARE(::link(QFile::encodeName(data).constData(),
                            QFile::encodeName(dir.filePath("Data-copy.txt")).constData()),
                     0);
        }
        const QStringList before = namesIn(dir.path());
        const QByteArray bytes = readBytes(data);

        SharedState state(dir.path());
        const Status written = state.WriteEncryptedFile(entries({"Alpha", "Typed"}), Key);
        QVERIFY(!written.ok());
        QVERIFY2(written.error().reason.contains(message), qPrintable(written.error().reason));
        QCOMPARE(namesIn(dir.path()), before);
        QCOMPARE(readBytes(data), bytes);
        QVERIFY(!state.IsEncrypted);
    }

    void backupMustBeWhole_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("a folder, which cannot be read as a file") << "folder";
        QTest::newRow("fewer bytes than its size says") << "/proc/self/status";
        QTest::newRow("missing") << "missing";
    }

    void backupMustBeWhole()
    {
        QFETCH(QString, source);
        QTemporaryDir dir;
        QString path = source;
        if (source == "folder") {
            path = dir.filePath("Data.txt");
            QVERIFY(QDir(dir.path()).mkdir("Data.txt"));
        } else if (source == "missing") {
            path = dir.filePath("Data.txt");
        }
        const auto backup = EncryptedWriter::KeepBackup(path);
        QVERIFY(!backup.ok());
        QVERIFY2(backup.error().reason.contains("could not be copied whole"),
                 qPrintable(backup.error().reason));
        QVERIFY(!QFileInfo::exists(path + ".bak"));
    }

    void failedFolderSyncAfterRenameIsASave()
    {
        QTemporaryDir dir;
        const QString data = dir.filePath("Data.txt");
        QVERIFY(writeBytes(data, "old"));
        const auto written = EncryptedWriter::WriteAtomically(data, "new", failingFolderSync);
        QVERIFY(written.ok());
        QVERIFY(written.value().warning.contains("power cut"));
        QVERIFY(written.value().warning.contains("Input/output error"));
        QCOMPARE(readBytes(data), QByteArray("new"));
    }

    // A merge writes only over the version it merged, whatever the overwrite
    // mode, and the written entries become the base of the next merge.
    void mergeWritesOverTheVersionMergedOnly_data()
    {
        QTest::addColumn<SharedState::Overwrite>("overwrite");
        QTest::addColumn<bool>("changedAgain");
        for (const auto overwrite : {SharedState::Overwrite::OnlyIfUnchanged,
                                     SharedState::Overwrite::KeepingBackup}) {
            const char *name = overwrite == SharedState::Overwrite::OnlyIfUnchanged
                    ? "only if unchanged" : "keeping a backup";
            QTest::addRow("%s, as merged", name) << overwrite << false;
            QTest::addRow("%s, changed again", name) << overwrite << true;
        }
    }

    void mergeWritesOverTheVersionMergedOnly()
    {
        QFETCH(SharedState::Overwrite, overwrite);
        QFETCH(bool, changedAgain);
        QTemporaryDir dir;
        const QString data = dir.filePath("Data.txt");
        SharedState state(dir.path());
        QVERIFY(state.WriteEncryptedFile(entries({"Alpha"}), Key).ok());
        QCOMPARE(state.Base()->Count(), 1);
        SharedState other(dir.path());
        QVERIFY(other.WriteEncryptedFile(entries({"Alpha", "Beta"}), Key).ok());
        const auto merged = DiskFingerprint::Of(data);
        QVERIFY(merged.ok());
        if (changedAgain)
            QVERIFY(other.WriteEncryptedFile(entries({"Gamma"}), Key).ok());
        const QByteArray before = readBytes(data);

        const Status written = state.WriteEncryptedFile(entries({"Alpha", "Beta", "Delta"}), Key,
                                                        overwrite, &merged.value());
        if (changedAgain) {
            QVERIFY(!written.ok());
            QCOMPARE(written.error().kind, ErrorKind::ChangedOnDisk);
            QCOMPARE(readBytes(data), before);
            QCOMPARE(state.Base()->Count(), 1);
            return;
        }
        QVERIFY(written.ok());
        QCOMPARE(sitesIn(data), QStringList({"Alpha", "Beta", "Delta"}));
        QCOMPARE(state.Base()->Count(), 3);
        // The next write checks against what was just written.
        QVERIFY(state.WriteEncryptedFile(entries({"Alpha"}), Key).ok());
    }

    void anotherWriterHoldsTheFolder()
    {
        QTemporaryDir dir;
        SharedState state(dir.path());
        QVERIFY(state.WriteEncryptedFile(entries({"Alpha"}), Key).ok());
        const QByteArray before = readBytes(dir.filePath("Data.txt"));
        FolderLock other = FolderLock::Acquire(dir.path(), 0);
        QCOMPARE(other.Outcome(), FolderLock::State::Held);
        int waited = 0;
        state.WaitingForLock = [&] { ++waited; };
        const Status written = state.WriteEncryptedFile(entries({"Alpha", "Beta"}), Key);
        QVERIFY(!written.ok());
        QCOMPARE(written.error().kind, ErrorKind::Busy);
        QVERIFY(written.error().reason.contains("Another program is writing Data.txt"));
        QCOMPARE(waited, 1);
        QCOMPARE(readBytes(dir.filePath("Data.txt")), before);
        QCOMPARE(sitesIn(dir.filePath("Data.txt")), QStringList({"Alpha"}));
    }
};

QTEST_GUILESS_MAIN(TestWriteTargets)
#include "tst_writetargets.moc"
