// The file watch on a real folder: a file written in place, replaced by a
// rename, removed or created beside it is told, a burst of changes once;
// nothing is told once the watch has stopped.
#include "platform/FileWatch.h"

#include "TestFiles.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

constexpr int Bound = 10000;

// Data.txt in a folder of its own, written once, and a watch on both.
struct Watched {
    Watched()
    {
        ok = writeBytes(file, "one");
        watch.Watch({file, dir.path()});
    }

    QTemporaryDir dir;
    const QString file = dir.filePath("Data.txt");
    bool ok = false;
    FileWatch watch;
};

} // namespace

class TestFileWatch : public QObject {
    Q_OBJECT
private slots:
    void toldOfChange_data();
    void toldOfChange();
    void burstToldOnce();
    void stoppedTellsNothing();
};

void TestFileWatch::toldOfChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("written in place") << "in place";
    QTest::newRow("replaced by a rename") << "rename";
    QTest::newRow("removed") << "remove";
    QTest::newRow("a file created beside it") << "beside";
    QTest::newRow("replaced twice") << "rename twice";
}

void TestFileWatch::toldOfChange()
{
    QFETCH(QString, change);
    Watched w;
    QVERIFY(w.ok);
    const QString &file = w.file;
    QTemporaryDir &dir = w.dir;
    FileWatch &watch = w.watch;
    QSignalSpy told(&watch, &FileWatch::changed);

    const auto replace = [&](const QByteArray &bytes) {
        QVERIFY(writeBytes(dir.filePath("Data.tmp"), bytes));
        QVERIFY(::rename(qPrintable(dir.filePath("Data.tmp")), qPrintable(file)) == 0);
    };
    if (change == "in place") {
        QVERIFY(writeBytes(file, "two"));
    } else if (change == "rename") {
        replace("two");
    } else if (change == "remove") {
        QVERIFY(QFile::remove(file));
    } else if (change == "beside") {
        QVERIFY(writeBytes(dir.filePath("Data.sync-conflict-20240102-030405-ABCDEFG.txt"), "x"));
    } else {
        // The watch follows the new file: its next change is told too.
        replace("two");
        QTRY_COMPARE_WITH_TIMEOUT(told.count(), 1, Bound);
        QVERIFY(writeBytes(file, "three, in place"));
        QTRY_COMPARE_WITH_TIMEOUT(told.count(), 2, Bound);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(told.count(), 1, Bound);
}

void TestFileWatch::burstToldOnce()
{
    Watched w;
    QVERIFY(w.ok);
    const QString &file = w.file;
    FileWatch &watch = w.watch;
    QSignalSpy told(&watch, &FileWatch::changed);
    for (int i = 0; i < 5; ++i)
        QVERIFY(writeBytes(file, QByteArray::number(i)));
    QTRY_COMPARE_WITH_TIMEOUT(told.count(), 1, Bound);
    // A later change is told again: the watch was not lost in the burst.
    QVERIFY(writeBytes(file, "later"));
    QTRY_COMPARE_WITH_TIMEOUT(told.count(), 2, Bound);
}

void TestFileWatch::stoppedTellsNothing()
{
    Watched w;
    QVERIFY(w.ok);
    const QString &file = w.file;
    QTemporaryDir &dir = w.dir;
    FileWatch &watch = w.watch;
    QSignalSpy told(&watch, &FileWatch::changed);
    watch.Stop();
    QVERIFY(!watch.IsWatching());
    QVERIFY(writeBytes(file, "two"));
    // A second watch on the same folder is told of the change: by then the
    // stopped one would have been told too.
    FileWatch other;
    QSignalSpy otherTold(&other, &FileWatch::changed);
    other.Watch({file, dir.path()});
    QVERIFY(writeBytes(file, "three"));
    QTRY_COMPARE_WITH_TIMEOUT(otherTold.count(), 1, Bound);
    QCOMPARE(told.count(), 0);
}

QTEST_MAIN(TestFileWatch)
#include "tst_filewatch.moc"
