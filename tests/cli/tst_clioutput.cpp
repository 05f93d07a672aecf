#include "CliRunner.h"

#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Key = QStringLiteral("master key");
const QStringList Sample = {
    QStringLiteral("Mail\tme@x.org\tp|w@Mail-1\thttps://mail.example.org"),
    QStringLiteral("Bank\talice\tBankPass99\thttps://bank.example.com/login"),
};

struct Run {
    int status = -1;
    QByteArray out;
    QString err;
};

// Runs vaultrine-cli with standard output going to outFile (opened with mode),
// or to a pipe when outFile is empty.
Run runCliTo(const QString &dir, QStringList args, const QByteArray &input,
             const QString &outFile = QString(),
             QIODevice::OpenMode mode = QIODevice::Truncate)
{
    args << QStringLiteral("--dir") << dir;
    QProcess p;
    if (!outFile.isEmpty())
        p.setStandardOutputFile(outFile, mode);
    p.start(QStringLiteral(VAULTRINE_CLI_PATH), args);
    p.waitForStarted();
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestCliOutput : public QObject {
    Q_OBJECT
private slots:
    void init();
    void unwritableOutputFails_data();
    void unwritableOutputFails();
    void exportCutShortTakesItsOutputBack_data();
    void exportCutShortTakesItsOutputBack();
    void helpAllRunsNothing_data();
    void helpAllRunsNothing();
    void pipeGetsFieldsExactly_data();
    void pipeGetsFieldsExactly();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString dir() const { return m_dir->path(); }
    QString dataFile() const { return m_dir->filePath(QStringLiteral("Data.txt")); }
};

void TestCliOutput::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(writeStore(dir(), Sample, Key));
}

// Every command that prints to standard output, with that output going nowhere.
void TestCliOutput::unwritableOutputFails_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("needsKey");

    QTest::newRow("list") << QStringList{"list"} << true;
    QTest::newRow("show") << QStringList{"show", "Mail"} << true;
    QTest::newRow("show --field") << QStringList{"show", "Mail", "--field", "password"} << true;
    QTest::newRow("search") << QStringList{"search", "example"} << true;
    QTest::newRow("generate") << QStringList{"generate"} << false;
    QTest::newRow("check") << QStringList{"check"} << true;
    QTest::newRow("export") << QStringList{"export"} << true;
    QTest::newRow("global --help") << QStringList{"--help"} << false;
    QTest::newRow("command --help") << QStringList{"add", "--help"} << false;
}

void TestCliOutput::unwritableOutputFails()
{
    QFETCH(QStringList, args);
    QFETCH(bool, needsKey);
    const Run r = runCliTo(dir(), args, needsKey ? Key.toUtf8() + '\n' : QByteArray(),
                           QStringLiteral("/dev/full"));
    QCOMPARE(r.status, 1);
    const QStringList lines = r.err.split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(!lines.isEmpty() && lines.back().contains("Standard output could not be written: "
                                                       "No space left on device."),
             qPrintable(r.err));
    QCOMPARE(r.err.count("could not be written"), 1);
}

// A file that cannot take the whole export is left as it was before.
void TestCliOutput::exportCutShortTakesItsOutputBack_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("append");

    QTest::newRow("a new file stays empty") << QByteArray() << false;
    QTest::newRow("appended to, the file keeps what it held") << QByteArray("kept\n") << true;
}

void TestCliOutput::exportCutShortTakesItsOutputBack()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, append);
    const QString file = m_dir->filePath(QStringLiteral("export.csv"));
    QVERIFY(writeBytes(file, before));
    Run r;
    {
        const FileSizeLimit full(100);
        r = runCliTo(dir(), {"export"}, Key.toUtf8() + '\n', file,
                     append ? QIODevice::Append : QIODevice::Truncate);
    }
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("Standard output could not be written: File too large."),
             qPrintable(r.err));
    QCOMPARE(readBytes(file), before);
    // Unlimited, the same export is whole.
    const Run whole = runCliTo(dir(), {"export"}, Key.toUtf8() + '\n', file);
    QCOMPARE(whole.status, 0);
    QVERIFY(readBytes(file).endsWith("\"https://bank.example.com/login\",\"\",\"\"\r\n"));
}

// --help-all on every command: its help, and nothing done, asked or read.
void TestCliOutput::helpAllRunsNothing_data()
{
    QTest::addColumn<QStringList>("args");

    QTest::newRow("list") << QStringList{"list", "--help-all"};
    QTest::newRow("show") << QStringList{"show", "Mail", "--help-all"};
    QTest::newRow("search") << QStringList{"search", "a", "--help-all"};
    QTest::newRow("clip") << QStringList{"clip", "Mail", "--help-all"};
    QTest::newRow("add") << QStringList{"add", "New", "--generate", "--help-all"};
    QTest::newRow("edit") << QStringList{"edit", "Mail", "--generate", "--help-all"};
    QTest::newRow("rm") << QStringList{"rm", "Mail", "--yes", "--help-all"};
    QTest::newRow("rm, --help-all first") << QStringList{"rm", "--help-all", "Mail", "--yes"};
    QTest::newRow("passwd") << QStringList{"passwd", "--sealed", "--help-all"};
    QTest::newRow("generate") << QStringList{"generate", "--help-all"};
    QTest::newRow("check") << QStringList{"check", "--help-all"};
    QTest::newRow("import") << QStringList{"import", "/nonexistent.csv", "--help-all"};
    QTest::newRow("export") << QStringList{"export", "--help-all"};
    QTest::newRow("no command") << QStringList{"--help-all"};
}

void TestCliOutput::helpAllRunsNothing()
{
    QFETCH(QStringList, args);
    const QByteArray before = readBytes(dataFile());
    const Run r = runCliTo(dir(), args, Key.toUtf8() + "\nnew pw\nnew pw\n");
    QCOMPARE(r.status, 0);
    // Nothing asked or reported; clip's window system may speak of its own setup.
    QStringList err = r.err.split(u'\n', Qt::SkipEmptyParts);
    err.removeIf([](const QString &l) { return l.startsWith(u"QStandardPaths: "); });
    QCOMPARE(err, QStringList());
    const QString command = args.first().startsWith(u'-') ? QString() : args.first() + u' ';
    QVERIFY2(r.out.startsWith(("Usage: vaultrine-cli " + command).toUtf8()), r.out.constData());
    QCOMPARE(readBytes(dataFile()), before);
    QCOMPARE(storedEntries(dir(), Key), Sample);
}

// Output to a pipe is what a script reads: every field exactly, controls and all.
void TestCliOutput::pipeGetsFieldsExactly_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out");

    const QString site = QStringLiteral("Evil\x1b[2J\u202Eexe.txt");
    const QString user = QStringLiteral("a\\b\u0085\x7f\u2066c");
    QTest::newRow("list") << QStringList{"list"} << "Mail\n" + site + u'\n';
    QTest::newRow("search") << QStringList{"search", "evil"} << site + u'\n';
    QTest::newRow("show") << QStringList{"show", site}
                          << "Site: " + site + "\nUser name: " + user
                                     + "\nAddress: \x1b]8;;x\x07\nPassword: PROTECTED\n";
    QTest::newRow("show --field") << QStringList{"show", site, "--field", "username"}
                                  << user + u'\n';
}

void TestCliOutput::pipeGetsFieldsExactly()
{
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    QVERIFY(writeStore(dir(),
                       {Sample[0], QStringLiteral("Evil\x1b[2J\u202Eexe.txt\ta\\b\u0085\x7f\u2066c\t"
                                                  "pw\x1b[0m\t\x1b]8;;x\x07")},
                       Key));
    const Run r = runCliTo(dir(), args, Key.toUtf8() + '\n');
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(QString::fromUtf8(r.out), out);
}

QTEST_GUILESS_MAIN(TestCliOutput)
#include "tst_clioutput.moc"
