#include "CliRunner.h"

#include "TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Key = QStringLiteral("master key");

// A stand-in for a program a suggested command runs: it notes its name and
// each argument on a line of its own, then an empty line.
bool writeStandIn(const QString &folder, const QString &name)
{
    const QString path = folder + u'/' + name;
    return writeBytes(path, "#!/bin/sh\n{ printf '%s\\n' " + name.toUtf8()
                                    + " \"$@\"; echo; } >> \"$STAND_IN_LOG\"\n")
            && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                   | QFileDevice::ExeOwner);
}

// The command that ends a line of advice, as a user would paste it.
QStringList suggestedCommands(const QString &text)
{
    static const QRegularExpression command(
            QStringLiteral("(?:run|with): ((?:vaultrine-cli|chmod|shred) .*)$"));
    QStringList commands;
    for (const QString &line : text.split(u'\n'))
        if (const auto match = command.match(line); match.hasMatch())
            commands << match.captured(1);
    return commands;
}

// The files anywhere below folder whose names start with "HIT".
QStringList hits(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, {QStringLiteral("HIT*")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

// Every command that check and totp suggest, pasted into bash as printed:
// names of sites, copies and folders reach the program as one word each, and
// nothing hidden in them runs.
class TestCliSuggestions : public QObject {
    Q_OBJECT
private slots:
    void suggestedCommandsAreSafeToPaste();
};

void TestCliSuggestions::suggestedCommandsAreSafeToPaste()
{
    QTemporaryDir tmp;
    const QString root = QFileInfo(tmp.path()).canonicalFilePath();
    const QString folder = root + "/d'ir $(touch HIT-dir) `touch HIT-dir2`";
    QVERIFY(QDir().mkpath(folder));
    const QString weakSite = "Bank`touch HIT-weak`";
    const QString emptySite = "$(touch HIT-empty)'x";
    const QString otpSite = "Otp'$(touch HIT-otp)";
    QVERIFY(writeStore(folder,
                       {weakSite + "\tu\tabc\t", emptySite + "\tu\t\t",
                        otpSite + "\tu\tq8Zr.Lm3=Wx7Kv\t"},
                       Key));
    const QString data = folder + "/Data.txt";
    QVERIFY(QFile::copy(data, data + ".bak"));
    QVERIFY(QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ReadOther));
    const QString copyName = "Data (conflicted copy $(touch HIT-copy) `touch HIT-copy2` 'q').txt";
    QVERIFY(QFile::copy(data, folder + u'/' + copyName));

    const CliResult check = runCli(folder, {"check"}, Key.toUtf8() + '\n');
    QCOMPARE(check.status, 3);
    const CliResult totp = runCli(folder, {"totp", otpSite}, Key.toUtf8() + '\n');
    QCOMPARE(totp.status, 1);
    const QStringList commands = suggestedCommands(check.out) + suggestedCommands(totp.err);
    QCOMPARE(commands.size(), 6);

    QTemporaryDir standIns;
    for (const char *name : {"vaultrine-cli", "chmod", "shred"})
        QVERIFY(writeStandIn(standIns.path(), name));
    QTemporaryDir pasteIn;
    const QString log = standIns.filePath("log");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PATH", standIns.path() + u':' + env.value("PATH"));
    env.insert("STAND_IN_LOG", log);
    for (const QString &command : commands) {
        QProcess bash;
        bash.setProcessEnvironment(env);
        bash.setWorkingDirectory(pasteIn.path());
        bash.start("bash", {"-c", command});
        QVERIFY(bash.waitForFinished(30000));
        QVERIFY2(bash.exitCode() == 0, qPrintable(command + u'\n' + bash.readAllStandardError()));
    }

    QCOMPARE(hits(pasteIn.path()) + hits(root), QStringList());
    QStringList received = QString::fromUtf8(readBytes(log)).split("\n\n", Qt::SkipEmptyParts);
    received.sort();
    QStringList expected = {
            QStringList{"chmod", "600", data}.join(u'\n'),
            QStringList{"shred", "-u", data + ".bak"}.join(u'\n'),
            QStringList{"vaultrine-cli", "--dir", folder, "merge", folder + u'/' + copyName}.join(u'\n'),
            QStringList{"vaultrine-cli", "edit", weakSite, "--generate"}.join(u'\n'),
            QStringList{"vaultrine-cli", "edit", emptySite, "--generate"}.join(u'\n'),
            QStringList{"vaultrine-cli", "edit", otpSite, "--otp"}.join(u'\n'),
    };
    expected.sort();
    QCOMPARE(received, expected);
}

QTEST_GUILESS_MAIN(TestCliSuggestions)
#include "tst_clisuggestions.moc"
