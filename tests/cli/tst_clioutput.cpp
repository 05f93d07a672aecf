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
    void helpAllRunsNothing_data();
    void helpAllRunsNothing();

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

QTEST_GUILESS_MAIN(TestCliOutput)
#include "tst_clioutput.moc"
