#include "CliRunner.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The command line as a user meets it: help, --version, ls, short options,
// suggestions for a mistyped command, search without a match, and messages
// that all look alike.
namespace {

const QString Key = QStringLiteral("master key");
const QStringList Sample = {
    QStringLiteral("Mail\tme@x.org\tMailPass12\thttps://mail.example.org"),
    QStringLiteral("Bank\talice\tBankPass99\thttps://bank.example.com"),
};

QByteArray keyLine()
{
    return Key.toUtf8() + '\n';
}

// The words with DIR replaced by dir.
QStringList inDir(QStringList words, const QString &dir)
{
    for (QString &w : words)
        if (w == u"DIR")
            w = dir;
    return words;
}

// The commands the overview lists.
QStringList overviewCommands(const QString &overview)
{
    const qsizetype start = overview.indexOf(u"Commands:\n");
    const qsizetype end = overview.indexOf(u"\n\n", start);
    QStringList names;
    for (const QString &line : overview.mid(start, end - start).split(u'\n').mid(1))
        names << line.trimmed().section(u' ', 0, 0);
    return names;
}

} // namespace

class TestCliUsage : public QObject {
    Q_OBJECT
private slots:
    void shortOptionsEqualLongOnes_data();
    void shortOptionsEqualLongOnes();
    void didYouMean_data();
    void didYouMean();
    void helpAndVersion_data();
    void helpAndVersion();
    void helpOfEveryCommand();
    void searchWithoutMatch();
    void messagesInOneStyle_data();
    void messagesInOneStyle();
    void windowProgramPrintsWithoutWindow_data();
    void windowProgramPrintsWithoutWindow();
};

void TestCliUsage::shortOptionsEqualLongOnes_data()
{
    QTest::addColumn<QStringList>("shortForm");
    QTest::addColumn<QStringList>("longForm");
    QTest::addColumn<QByteArray>("input");

    const QByteArray key = keyLine();
    QTest::newRow("-f") << QStringList{"show", "Mail", "-f", "username", "-d", "DIR"}
                        << QStringList{"show", "Mail", "--field", "username", "--dir", "DIR"} << key;
    QTest::newRow("-d before the command") << QStringList{"-d", "DIR", "list"}
                                           << QStringList{"--dir", "DIR", "list"} << key;
    QTest::newRow("-u on add") << QStringList{"add", "New", "-u", "neo", "-d", "DIR"}
                               << QStringList{"add", "New", "--username", "neo", "--dir", "DIR"}
                               << key + "NewPass123\n";
    QTest::newRow("-u on edit") << QStringList{"edit", "Bank", "-u", "bob", "-d", "DIR"}
                                << QStringList{"edit", "Bank", "--username", "bob", "--dir", "DIR"}
                                << key;
    QTest::newRow("-y") << QStringList{"rm", "Bank", "-y", "-d", "DIR"}
                        << QStringList{"rm", "Bank", "--yes", "--dir", "DIR"} << key;
    QTest::newRow("-l out of range") << QStringList{"generate", "-l", "3", "-d", "DIR"}
                                     << QStringList{"generate", "--length", "3", "--dir", "DIR"}
                                     << QByteArray();
    QTest::newRow("-f notes") << QStringList{"show", "Mail", "-f", "notes", "-d", "DIR"}
                              << QStringList{"show", "Mail", "--field", "notes", "--dir", "DIR"}
                              << key;
    QTest::newRow("-u with --notes") << QStringList{"add", "New", "-u", "neo", "--notes", "hi", "-d", "DIR"}
                                     << QStringList{"add", "New", "--username", "neo", "--notes",
                                                    "hi", "--dir", "DIR"}
                                     << key + "NewPass123\n";
    QTest::newRow("-f with an unknown field")
            << QStringList{"show", "Mail", "-f", "pin", "-d", "DIR"}
            << QStringList{"show", "Mail", "--field", "pin", "--dir", "DIR"} << key;
}

void TestCliUsage::shortOptionsEqualLongOnes()
{
    QFETCH(QStringList, shortForm);
    QFETCH(QStringList, longForm);
    QFETCH(QByteArray, input);
    QTemporaryDir a, b;
    QVERIFY(writeStore(a.path(), Sample, Key));
    QVERIFY(writeStore(b.path(), Sample, Key));
    const CliResult s = runCli(a.path(), inDir(shortForm, a.path()), input);
    const CliResult l = runCli(b.path(), inDir(longForm, b.path()), input);
    QCOMPARE(s.status, l.status);
    QCOMPARE(s.out, l.out);
    QCOMPARE(QString(s.err).replace(a.path(), "DIR"), QString(l.err).replace(b.path(), "DIR"));
    QCOMPARE(storedEntries(a.path(), Key), storedEntries(b.path(), Key));
    QCOMPARE(s.status == 0, !shortForm.contains("3") && !shortForm.contains("pin"));
}

void TestCliUsage::didYouMean_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("err");

    const auto meant = [](const char *typed, const char *hint) {
        return QStringLiteral("vaultrine-cli: '%1' is not a command.%2 'vaultrine-cli help' "
                              "lists them.\n")
                .arg(QLatin1String(typed), QLatin1String(hint));
    };
    QTest::newRow("two letters swapped") << "lsit" << meant("lsit", " Did you mean 'list'?");
    QTest::newRow("one letter wrong") << "serch" << meant("serch", " Did you mean 'search'?");
    QTest::newRow("one letter too many") << "rmm" << meant("rmm", " Did you mean 'rm'?");
    QTest::newRow("the start of a name") << "gen" << meant("gen", " Did you mean 'generate'?");
    QTest::newRow("upper case") << "CHECK" << meant("CHECK", " Did you mean 'check'?");
    QTest::newRow("two equally near") << "lst"
                                      << meant("lst", " Did you mean one of: list, ls?");
    QTest::newRow("a newer command") << "mrege" << meant("mrege", " Did you mean 'merge'?");
    QTest::newRow("nothing near") << "xyzzy" << meant("xyzzy", "");
    QTest::newRow("one letter is no start") << "e" << meant("e", "");
}

void TestCliUsage::didYouMean()
{
    QFETCH(QString, typed);
    QFETCH(QString, err);
    QTemporaryDir dir;
    const CliResult r = runCli(dir.path(), {typed, "Mail"}, keyLine());
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err, err);
    QCOMPARE(runCli(dir.path(), {"help", typed}, QByteArray()).err, err);
}

// Each pair of command lines prints the same and ends the same.
void TestCliUsage::helpAndVersion_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("sameAs");

    QTest::newRow("help") << QStringList{"help"} << QStringList{"--help"};
    QTest::newRow("-h") << QStringList{"-h"} << QStringList{"--help"};
    QTest::newRow("help COMMAND") << QStringList{"help", "add"} << QStringList{"add", "--help"};
    QTest::newRow("help ls") << QStringList{"help", "ls"} << QStringList{"list", "--help"};
    QTest::newRow("ls") << QStringList{"ls"} << QStringList{"list"};
    QTest::newRow("ls -d") << QStringList{"ls", "-d", "DIR"} << QStringList{"list", "--dir", "DIR"};
}

void TestCliUsage::helpAndVersion()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, sameAs);
    QTemporaryDir dir;
    QVERIFY(writeStore(dir.path(), Sample, Key));
    const CliResult r = runCli(dir.path(), inDir(args, dir.path()), keyLine());
    const CliResult other = runCli(dir.path(), inDir(sameAs, dir.path()), keyLine());
    QCOMPARE(r.status, 0);
    QVERIFY(!r.out.isEmpty());
    QCOMPARE(r.out, other.out);
    QCOMPARE(r.err, other.err);
}

void TestCliUsage::helpOfEveryCommand()
{
    QTemporaryDir dir;
    const CliResult overview = runCli(dir.path(), {"--help"}, QByteArray());
    const QStringList commands = overviewCommands(overview.out);
    for (const char *name : {"list", "ls", "search", "totp", "check", "merge", "help"})
        QVERIFY2(commands.contains(name), qPrintable(overview.out));
    for (const QString &command : commands) {
        const CliResult help = runCli(dir.path(), {"help", command}, QByteArray());
        QCOMPARE(help.status, 0);
        QCOMPARE(help.err, QString());
        QVERIFY2(help.out.startsWith(u"Usage: vaultrine-cli "), qPrintable(help.out));
        QCOMPARE(help.out, runCli(dir.path(), {command, "-h"}, QByteArray()).out);
    }
    const CliResult version = runCli(dir.path(), {"--version"}, QByteArray());
    QCOMPARE(version.status, 0);
    QVERIFY2(QRegularExpression("^vaultrine-cli \\d+\\.\\d+(\\.\\d+)?\n$").match(version.out).hasMatch(),
             qPrintable(version.out));
    const CliResult tooMany = runCli(dir.path(), {"help", "add", "rm"}, QByteArray());
    QCOMPARE(tooMany.status, 2);
    QCOMPARE(tooMany.out, QString());
}

void TestCliUsage::searchWithoutMatch()
{
    QTemporaryDir dir;
    QVERIFY(writeStore(dir.path(), Sample, Key));
    const CliResult none = runCli(dir.path(), {"search", "zzz"}, keyLine());
    QCOMPARE(none.status, 0);
    QCOMPARE(none.out, QString());
    QCOMPARE(none.err, QString("vaultrine-cli: no site matches zzz\n"));
    const CliResult found = runCli(dir.path(), {"search", "ALICE"}, keyLine());
    QCOMPARE(found.status, 0);
    QCOMPARE(found.out, QString("Bank\n"));
    QCOMPARE(found.err, QString());
}

// Wrong usage and failures: one line that starts with the program's name,
// has no doubled period, and names what to do next.
void TestCliUsage::messagesInOneStyle_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("next"); // part of what to do next

    const QByteArray key = keyLine();
    QTest::newRow("no command") << QStringList{} << key << 2 << "'vaultrine-cli help'";
    QTest::newRow("unknown option") << QStringList{"list", "--bogus"} << key << 2
                                    << "'vaultrine-cli help list'";
    QTest::newRow("missing value") << QStringList{"show", "Mail", "--field"} << key << 2
                                   << "'vaultrine-cli help show'";
    QTest::newRow("missing argument") << QStringList{"show"} << key << 2
                                      << "'vaultrine-cli help show'";
    QTest::newRow("extra argument") << QStringList{"list", "Mail"} << key << 2
                                    << "'vaultrine-cli help list'";
    QTest::newRow("length out of range") << QStringList{"generate", "-l", "2"} << QByteArray() << 2
                                         << "'vaultrine-cli help generate'";
    QTest::newRow("rm cannot ask") << QStringList{"rm", "Mail"} << key << 2 << "--yes";
    QTest::newRow("no such entry") << QStringList{"show", "Nope"} << key << 1
                                   << "'vaultrine-cli search TEXT'";
    QTest::newRow("entry exists") << QStringList{"add", "mail"} << key + "Pass12345\n" << 1
                                  << "'vaultrine-cli edit'";
    QTest::newRow("unreadable CSV") << QStringList{"import", "/nonexistent/x.csv"} << key << 1
                                    << "Nothing has been imported.";
    QTest::newRow("no such folder") << QStringList{"-d", "/nonexistent", "list"} << key << 2
                                    << "'vaultrine-cli help list'";
    QTest::newRow("unknown export format") << QStringList{"export", "--format", "xls"} << key << 2
                                           << "'vaultrine-cli help export'";
    QTest::newRow("notes twice") << QStringList{"add", "X", "--notes", "a", "--notes-file", "b"}
                                 << key << 2 << "'vaultrine-cli help add'";
    QTest::newRow("unreadable notes file")
            << QStringList{"edit", "Mail", "--notes-file", "/nonexistent/n"} << key << 1
            << "Nothing has been changed.";
    QTest::newRow("no one-time password") << QStringList{"totp", "Mail"} << key << 1
                                          << "give it one with: vaultrine-cli edit 'Mail' --otp";
    QTest::newRow("merge a missing file") << QStringList{"merge", "/nonexistent/copy.txt"} << key
                                          << 1 << "Nothing has been changed.";
}

void TestCliUsage::messagesInOneStyle()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, next);
    QTemporaryDir dir;
    QVERIFY(writeStore(dir.path(), Sample, Key));
    const CliResult r = runCli(dir.path(), args, input);
    QCOMPARE(r.status, status);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.err.count(u'\n'), 1);
    QVERIFY2(r.err.startsWith(u"vaultrine-cli: "), qPrintable(r.err));
    QVERIFY2(!r.err.startsWith(u"vaultrine-cli: vaultrine-cli"), qPrintable(r.err));
    QVERIFY2(!r.err.contains(u".."), qPrintable(r.err));
    QVERIFY2(r.err.contains(next), qPrintable(r.err));
}

void TestCliUsage::windowProgramPrintsWithoutWindow_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("starts");
    QTest::newRow("--version") << "--version" << "vaultrine 1";
    QTest::newRow("--help") << "--help" << "Usage: vaultrine ";
}

// No display and no platform plugin: a window could not even be tried.
void TestCliUsage::windowProgramPrintsWithoutWindow()
{
    QFETCH(QString, option);
    QFETCH(QString, starts);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    QTemporaryDir dir;
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(VAULTRINE_PATH), {option});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(out.startsWith(starts), qPrintable(out));
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

QTEST_GUILESS_MAIN(TestCliUsage)
#include "tst_cliusage.moc"
