#include "startup/SharedState.h"
#include "store/DataReader.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// A separate process rewrites a large store over and over, alternating two
// contents, and is killed at a random instant. Whatever the instant, Data.txt
// must read back as exactly one of the two. A kill between naming the
// temporary file and renaming it may leave that one file beside Data.txt; the
// next save removes it, so leftovers never pile up, and never touches any other
// file in the folder, however much its name looks like the writer's.
class TestKillDuringSave : public QObject {
    Q_OBJECT
private slots:
    void killedWriterLeavesOldOrNewStore();
};

namespace {

constexpr int Entries = 20000;
constexpr int Rounds = 100;
const QByteArray Key = "kill test key";

// 'A' or 'B' when every password belongs to one store, 0 otherwise.
char whichStore(const PassCol &entries)
{
    if (entries.Count() != Entries)
        return 0;
    const QChar variant = entries.Item(1).value()->PassWord.at(3);
    for (qsizetype i = 1; i <= entries.Count(); ++i) {
        const QString expected = QStringLiteral("pw-%1-%2@").arg(variant).arg(i - 1);
        if (entries.Item(i).value()->PassWord != expected)
            return 0;
    }
    return char(variant.unicode());
}

bool isTemporary(const QString &name)
{
    return name.size() == 23 && name.startsWith(".Data.txt.saving-");
}

// Files of the user's that look like the writer's names; none may ever go.
const QStringList LookAlikes{"Data.txt.backup", "DATA.TXT.backup", "Data.txt.old123",
                             "Data.txt.export", "Data.txt.bak", "Data.txt.bak2",
                             "Data.txt.saving-abc123", ".data.txt.saving-abc123",
                             ".Data.txt.saving-abc1234", "Data.txt.a1B2c3"};

QStringList filesIn(const QString &path)
{
    QStringList names = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.removeIf([](const QString &name) { return LookAlikes.contains(name); });
    return names;
}

bool lookAlikesIntact(const QString &path)
{
    for (const QString &name : LookAlikes) {
        QFile f(QDir(path).filePath(name));
        if (!f.open(QIODevice::ReadOnly) || f.readAll() != name.toUtf8())
            return false;
    }
    return true;
}

} // namespace

void TestKillDuringSave::killedWriterLeavesOldOrNewStore()
{
    QTemporaryDir dir;
    QRandomGenerator rng(20261213);
    QElapsedTimer clock;
    clock.start();
    int seen[2] = {0, 0};
    int leftovers = 0;
    for (const QString &name : LookAlikes) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(name.toUtf8()) == name.toUtf8().size());
    }
    for (int round = 0; round < Rounds; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(STORETOOL_PATH), {"churn", dir.path(), QString::number(Entries)});
        QVERIFY(writer.waitForStarted());
        writer.write(Key + "\n");
        writer.closeWriteChannel();
        QVERIFY2(writer.waitForReadyRead(60000), "the writer never finished its first store");
        QTest::qSleep(rng.bounded(0, 400));
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished(10000));

        const auto loaded = DataReader::ReadEncryptedFile(dir.filePath("Data.txt"), Key);
        QVERIFY2(loaded.ok(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(
                                         loaded.ok() ? QString() : loaded.error().reason)));
        const char store = whichStore(loaded.value().entries);
        QVERIFY2(store == 'A' || store == 'B', qPrintable(QStringLiteral("round %1").arg(round)));
        ++seen[store - 'A'];
        QStringList left = filesIn(dir.path());
        left.removeIf(isTemporary);
        QCOMPARE(left, QStringList{"Data.txt"});
        QVERIFY(lookAlikesIntact(dir.path()));
        left = filesIn(dir.path());
        leftovers += left.size() - 1;
    }
    SharedState state(dir.path());
    QVERIFY(state.WriteEncryptedFile(DataReader::ReadEncryptedFile(dir.filePath("Data.txt"), Key)
                                             .value()
                                             .entries,
                                     QString::fromLatin1(Key))
                    .ok());
    QCOMPARE(filesIn(dir.path()), QStringList{"Data.txt"});
    QVERIFY(lookAlikesIntact(dir.path()));
    qInfo("%d rounds in %lld ms: %d times store A, %d times store B, %d interrupted temporary "
          "files (each removed by the next save)",
          Rounds, clock.elapsed(), seen[0], seen[1], leftovers);
}

QTEST_GUILESS_MAIN(TestKillDuringSave)
#include "tst_killduringsave.moc"
