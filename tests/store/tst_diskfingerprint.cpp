/*
 * Tests DiskFingerprint's rule for when a file's status alone can show it is unchanged and when
 * its bytes must be hashed. The first test feeds StatusVouches hand-built FileStatus values, and
 * the second takes a fingerprint of a real file with Of, alters the file and checks what Compare
 * reports. The last test runs through SharedState and expects a save to be refused after another
 * writer rewrote the file at the same size and the same modification time. rewriteKeepingTime
 * produces that hardest case, where only the bytes differ.
 */
#include "startup/SharedState.h"
#include "store/DiskFingerprint.h"

#include "TestFiles.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// FileStatus times are counted in nanoseconds, so the rows express seconds through this constant.
constexpr qint64 Second = 1'000'000'000;

// Writes bytes over the file in place, then puts its modification time back,
// as a writer within the same timestamp tick leaves it.
bool rewriteKeepingTime(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // ReadWrite opens without truncating, so the write below overwrites bytes in place from offset
    // 0.
    if (!f.open(QIODevice::ReadWrite))
        return false;
    // The modification time is read before writing so it can be put back afterwards.
    const QDateTime modified = f.fileTime(QFileDevice::FileModificationTime);
    // Flushing before setFileTime matters: bytes still buffered and written later would move the
    // time again.
    return f.write(bytes) == bytes.size() && f.flush()
            && f.setFileTime(modified, QFileDevice::FileModificationTime);
}

} // namespace

class DiskFingerprintTest : public QObject {
    Q_OBJECT

private slots:
    // When the status alone may stand for the bytes: the same file, unchanged,
    // last modified and changed more than the window before it was recorded.
    void statusVouchesOnlyForAnOldUnchangedFile_data()
    {
        QTest::addColumn<qint64>("modifiedBefore");
        QTest::addColumn<qint64>("changedBefore");
        QTest::addColumn<QString>("differs");
        QTest::addColumn<bool>("vouches");

        QTest::newRow("unchanged, old") << 3 * Second << 3 * Second << "" << true;
        QTest::newRow("modified within the window") << Second << 3 * Second << "" << false;
        // Exactly two seconds before is still refused, so a time at the window's edge counts as
        // inside it.
        QTest::newRow("modified at the window's edge") << 2 * Second << 3 * Second << "" << false;
        // A negative offset puts the modification after the moment the status was recorded.
        QTest::newRow("modified after it was seen") << -Second << 3 * Second << "" << false;
        QTest::newRow("changed within the window") << 3 * Second << Second << "" << false;
        QTest::newRow("other device") << 3 * Second << 3 * Second << "device" << false;
        QTest::newRow("other inode (replaced by a rename)")
                << 3 * Second << 3 * Second << "inode" << false;
        QTest::newRow("other size") << 3 * Second << 3 * Second << "size" << false;
        QTest::newRow("modified a nanosecond later")
                << 3 * Second << 3 * Second << "modified" << false;
        QTest::newRow("changed a nanosecond later")
                << 3 * Second << 3 * Second << "changed" << false;
        QTest::newRow("missing now") << 3 * Second << 3 * Second << "missing" << false;
    }

    void statusVouchesOnlyForAnOldUnchangedFile()
    {
        QFETCH(qint64, modifiedBefore);
        QFETCH(qint64, changedBefore);
        QFETCH(QString, differs);
        QFETCH(bool, vouches);
        // A fixed recording moment, with every file time set relative to it.
        const qint64 seenAt = 1'700'000'000 * Second;
        const FileStatus seen{true, 2049, 131, 4096, seenAt - modifiedBefore, seenAt - changedBefore};
        FileStatus now = seen;
        if (differs == "device")
            now.device += 1;
        else if (differs == "inode")
            now.inode += 1;
        else if (differs == "size")
            now.size -= 1;
        else if (differs == "modified")
            now.modifiedNs += 1;
        else if (differs == "changed")
            now.changedNs += 1;
        else if (differs == "missing")
            now = FileStatus{};
        QCOMPARE(DiskFingerprint::StatusVouches(seen, seenAt, now), vouches);
    }

    // A real file, fingerprinted, then changed (or not) by another writer. A
    // fingerprint "recorded later" is one taken three seconds after the file
    // was last written, as when a store opened a while after its last save.
    void changesAreSeenAndHashingSkippedOnlyWhenSafe_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("recordedLater");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("hashed");

        // "Racily clean": taken right after the write, the times fall inside the window, so
        // Compare must hash even though nothing changed.
        QTest::newRow("untouched, racily clean") << "none" << false << false << true;
        QTest::newRow("untouched, recorded later") << "none" << true << false << false;
        // Same size and restored time make the status match, so only the hash can see the new
        // bytes.
        QTest::newRow("same size, same tick, racily clean") << "sameSize" << false << true << true;
        QTest::newRow("same bytes written again") << "sameBytes" << true << false << true;
        // The rename gives the path a different inode, so the status cannot vouch; hashing finds
        // the same bytes and reports no change.
        QTest::newRow("same bytes, replaced by a rename") << "renamed" << true << false << true;
        // A size change is reported as changed without any hashing.
        QTest::newRow("grown") << "grown" << true << true << false;
        QTest::newRow("removed") << "removed" << true << true << false;
    }

    void changesAreSeenAndHashingSkippedOnlyWhenSafe()
    {
        QFETCH(QString, change);
        QFETCH(bool, recordedLater);
        QFETCH(bool, changed);
        QFETCH(bool, hashed);
        QTemporaryDir dir;
        const QString path = dir.filePath("Data.txt");
        const QByteArray original = "0123456789ABCDEF\r\nfirst line\r\nsecond line";
        QVERIFY(writeBytes(path, original));
        auto taken = DiskFingerprint::Of(path);
        QVERIFY(taken.ok());
        DiskFingerprint fingerprint = taken.value();
        QVERIFY(fingerprint.status.has_value());
        if (recordedLater)
            fingerprint.takenNs = fingerprint.status->changedNs + 3 * Second;

        QByteArray other = original;
        // Index 20 is the 'r' of "first line" (16 and 17 are the CR LF), so the size stays the
        // same.
        other[20] = 'X';
        if (change == "sameSize")
            QVERIFY(rewriteKeepingTime(path, other));
        else if (change == "sameBytes")
            QVERIFY(rewriteKeepingTime(path, original));
        else if (change == "renamed") {
            QVERIFY(writeBytes(dir.filePath("copy"), original));
            // The copy exists alongside the original before the rename, so it cannot share the
            // original's inode.
            QVERIFY(QFile::remove(path) && QFile::rename(dir.filePath("copy"), path));
        } else if (change == "grown")
            QVERIFY(writeBytes(path, original + "\r\nthird line"));
        else if (change == "removed")
            QVERIFY(QFile::remove(path));

        const auto compared = fingerprint.Compare(path);
        QVERIFY(compared.ok());
        QCOMPARE(compared.value().changed, changed);
        QCOMPARE(compared.value().hashed, hashed);
    }

    // The write's check end to end: another writer replaces the saved file's
    // bytes within the same tick, at the same size, and the next save refuses.
    void aSaveSeesASameSizeRewriteWithinTheSameTick()
    {
        QTemporaryDir dir;
        SharedState state(dir.path());
        PassCol entries;
        entries.Add("Alpha", "user", "pw", "alpha.example");
        // The first save records the fingerprint that the second save checks against.
        QVERIFY(state.WriteEncryptedFile(entries, QStringLiteral("master key")).ok());
        QByteArray bytes = readBytes(state.EncryptedDataFile());
        // The last byte is swapped between 'a' and 'b', so it always differs and the size stays
        // the same.
        bytes[bytes.size() - 1] = bytes.back() == 'a' ? 'b' : 'a';
        QVERIFY(rewriteKeepingTime(state.EncryptedDataFile(), bytes));

        entries.Add("Beta", "user", "pw", "beta.example");
        const Status written = state.WriteEncryptedFile(entries, QStringLiteral("master key"));
        QVERIFY(!written.ok());
        QCOMPARE(written.error().kind, ErrorKind::ChangedOnDisk);
        // The refused save leaves the other writer's bytes in place.
        QCOMPARE(readBytes(state.EncryptedDataFile()), bytes);
    }
};

QTEST_GUILESS_MAIN(DiskFingerprintTest)
#include "tst_diskfingerprint.moc"
