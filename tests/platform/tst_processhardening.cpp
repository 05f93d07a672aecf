#include "startup/SharedState.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// The core file limit the kernel reports for a running process, as "soft/hard".
QString coreLimitOf(qint64 pid)
{
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return QString();
    static const QRegularExpression core(QStringLiteral("^Max core file size\\s+(\\S+)\\s+(\\S+)"),
                                         QRegularExpression::MultilineOption);
    const auto match = core.match(QString::fromLatin1(limits.readAll()));
    return match.hasMatch() ? match.captured(1) + u'/' + match.captured(2) : QString();
}

} // namespace

class TestProcessHardening : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void functionHardensItsProcess();
    void programHardensItselfFirst_data();
    void programHardensItselfFirst();
};

void TestProcessHardening::initTestCase()
{
    // Started programs inherit this: core dumps allowed, so that only the
    // hardening can turn them off.
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = core.rlim_max;
    setrlimit(RLIMIT_CORE, &core);
    if (core.rlim_max == 0)
        QSKIP("core dumps are already off for this test, so turning them off cannot be seen");
}

void TestProcessHardening::functionHardensItsProcess()
{
    QProcess probe;
    probe.start(QStringLiteral(HARDENING_PROBE_PATH), {});
    QVERIFY(probe.waitForFinished(10000));
    QCOMPARE(probe.exitCode(), 0);
    QCOMPARE(probe.readAllStandardOutput().trimmed(), QByteArray("dumpable=0 core=0/0"));
}

void TestProcessHardening::programHardensItselfFirst_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("window") << QStringLiteral(VAULTRINE_PATH) << QStringList();
    QTest::newRow("command line") << QStringLiteral(VAULTRINE_CLI_PATH) << QStringList{"list"};
    QTest::newRow("clipboard helper") << QStringLiteral(VAULTRINE_CLIP_PATH)
                                      << QStringList{"--seconds", "60"};
    QTest::newRow("browser host") << QStringLiteral(VAULTRINE_BROWSER_HOST_PATH) << QStringList();
}

void TestProcessHardening::programHardensItselfFirst()
{
    QFETCH(QString, path);
    QFETCH(QStringList, arguments);
    // The real program, from a folder of its own with one store in it; it
    // waits for the master password (in its dialog, or on standard input), or
    // the clipboard helper for the value to copy, until it is killed.
    QTemporaryDir dir;
    const QString name = QFileInfo(path).fileName();
    const QString program = dir.filePath(name);
    QVERIFY(QFile::copy(path, program));
    PassCol entries;
    QVERIFY(entries.Add("Site", "user", "pw", "site.example").ok());
    QVERIFY(SharedState(dir.path()).WriteEncryptedFile(entries, QStringLiteral("key")).ok());
    QProcess vaultrine;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    vaultrine.setProcessEnvironment(env);
    vaultrine.start(program, arguments);
    QVERIFY(vaultrine.waitForStarted());
    const qint64 pid = vaultrine.processId();
    QDeadlineTimer deadline(20000);
    while (coreLimitOf(pid) != QStringLiteral("0/0") && !deadline.hasExpired()
           && vaultrine.state() == QProcess::Running)
        QTest::qWait(20);
    const QString limit = coreLimitOf(pid);
    // Files under /proc/<pid> of a process that is not dumpable belong to
    // root; for root itself that shows nothing.
    const bool rootOwned = QFileInfo(QStringLiteral("/proc/%1/status").arg(pid)).ownerId() == 0;
    vaultrine.kill();
    vaultrine.waitForFinished();
    QCOMPARE(limit, QStringLiteral("0/0"));
    if (geteuid() != 0)
        QVERIFY(rootOwned);
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    left.sort();
    QCOMPARE(left, QStringList({"Data.txt", name}));
}

QTEST_GUILESS_MAIN(TestProcessHardening)
#include "tst_processhardening.moc"
