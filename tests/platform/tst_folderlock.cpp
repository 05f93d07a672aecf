#include "platform/FolderLock.h"

#include <QTemporaryDir>
#include <QTest>

// The lock every writer takes on the data folder.
class TestFolderLock : public QObject {
    Q_OBJECT
private slots:
    void secondWriterWaitsThenGivesUp()
    {
        QTemporaryDir dir;
        FolderLock first = FolderLock::Acquire(dir.path(), 0);
        QCOMPARE(first.Outcome(), FolderLock::State::Held);
        // Another open of the folder is another holder, as another process is.
        int told = 0;
        FolderLock second = FolderLock::Acquire(dir.path(), 100, [&] { ++told; });
        QCOMPARE(second.Outcome(), FolderLock::State::Busy);
        QCOMPARE(told, 1);
    }

    void releasedLockCanBeTaken()
    {
        QTemporaryDir dir;
        {
            FolderLock first = FolderLock::Acquire(dir.path(), 0);
            QCOMPARE(first.Outcome(), FolderLock::State::Held);
            FolderLock moved = std::move(first);
            QCOMPARE(moved.Outcome(), FolderLock::State::Held);
        }
        int told = 0;
        FolderLock again = FolderLock::Acquire(dir.path(), 0, [&] { ++told; });
        QCOMPARE(again.Outcome(), FolderLock::State::Held);
        QCOMPARE(told, 0);
    }

    void missingFolderFailsWithReason()
    {
        QTemporaryDir dir;
        FolderLock lock = FolderLock::Acquire(dir.filePath("gone"), 0);
        QCOMPARE(lock.Outcome(), FolderLock::State::Failed);
        QVERIFY(!lock.Reason().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFolderLock)
#include "tst_folderlock.moc"
