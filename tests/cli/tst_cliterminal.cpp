#include "CliRunner.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

namespace {

const QString Key = QStringLiteral("master key");

// What went wrong, by the exit status of the small job-control shell below.
const char *const Failures[] = {
        "passed",
        "the prompt never turned echo off",
        "Ctrl+Z did not stop the program",
        "echo stayed off while the program was stopped",
        "after fg, echo did not go off again at the prompt",
        "the command did not succeed once the password was typed",
        "echo stayed off after the prompt",
        "the shell could not set up the terminal",
};

bool echoOff(int tty)
{
    termios t{};
    return tcgetattr(tty, &t) == 0 && !(t.c_lflag & ECHO);
}

// Waits until echo is off; false after about 20 s.
bool waitForEchoOff(int tty)
{
    for (int i = 0; i < 2000; ++i) {
        if (echoOff(tty))
            return true;
        usleep(10000);
    }
    return false;
}

// Runs in the forked child with async-signal-safe calls only: a session on the
// pseudo-terminal whose slave is slavePath, a foreground job running argv as a
// shell runs it, Ctrl+Z, fg, the password. Exits with an index of Failures.
[[noreturn]] void jobControlShell(int master, const char *slavePath, char *const argv[],
                                  const char *password)
{
    alarm(60);
    setsid();
    const int tty = open(slavePath, O_RDWR);
    if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0)
        _exit(7);
    // A shell in the background still hands the terminal to its jobs.
    signal(SIGTTOU, SIG_IGN);
    const pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        tcsetpgrp(tty, getpid());
        signal(SIGTTOU, SIG_DFL);
        dup2(tty, 0);
        dup2(tty, 1);
        dup2(tty, 2);
        close(tty);
        close(master);
        execv(argv[0], argv);
        _exit(127);
    }
    setpgid(job, job);
    if (!waitForEchoOff(tty))
        _exit(1);
    write(master, "\x1a", 1); // Ctrl+Z
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) != job || !WIFSTOPPED(status))
        _exit(2);
    if (echoOff(tty))
        _exit(3);
    tcsetpgrp(tty, job); // fg
    kill(-job, SIGCONT);
    if (!waitForEchoOff(tty))
        _exit(4);
    write(master, password, strlen(password));
    if (waitpid(job, &status, 0) != job || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        _exit(5);
    if (echoOff(tty))
        _exit(6);
    _exit(0);
}

// Everything the program wrote to the terminal so far.
QByteArray drain(int master)
{
    QByteArray out;
    char buffer[4096];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, n);
    }
    return out;
}

// Runs argv in the forked child as the session leader of the pseudo-terminal
// slavePath, with every standard stream on it.
[[noreturn]] void runOnTerminal(int master, const char *slavePath, char *const argv[])
{
    alarm(60);
    setsid();
    const int tty = open(slavePath, O_RDWR);
    if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0)
        _exit(7);
    dup2(tty, 0);
    dup2(tty, 1);
    dup2(tty, 2);
    close(tty);
    close(master);
    execv(argv[0], argv);
    _exit(127);
}

// Runs argv in the forked child with standard input from the pipe inputFd,
// standard output to /dev/null and standard error alone on the terminal.
[[noreturn]] void runWithErrorOnTerminal(int master, const char *slavePath, int inputFd,
                                         char *const argv[])
{
    alarm(60);
    const int tty = open(slavePath, O_RDWR | O_NOCTTY);
    const int null = open("/dev/null", O_WRONLY);
    if (tty < 0 || null < 0)
        _exit(7);
    dup2(inputFd, 0);
    dup2(null, 1);
    dup2(tty, 2);
    close(inputFd);
    close(null);
    close(tty);
    close(master);
    execv(argv[0], argv);
    _exit(127);
}

} // namespace

class TestCliTerminal : public QObject {
    Q_OBJECT
private slots:
    void stopAndContinueAtThePrompt();
    void fieldsAreEscaped();
    void messagesAreEscaped_data();
    void messagesAreEscaped();
};

void TestCliTerminal::stopAndContinueAtThePrompt()
{
    QTemporaryDir dir;
    QVERIFY(writeStore(dir.path(), {QStringLiteral("Mail\tme\tMailPass12\t")}, Key));
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
    const QByteArray slavePath = ptsname(master);
    QByteArray program = VAULTRINE_CLI_PATH;
    QByteArray list = "list";
    QByteArray dirOption = "--dir";
    QByteArray dirPath = dir.path().toLocal8Bit();
    char *const argv[] = {program.data(), list.data(), dirOption.data(), dirPath.data(), nullptr};
    const QByteArray password = Key.toUtf8() + '\n';

    const pid_t shell = fork();
    QVERIFY(shell >= 0);
    if (shell == 0)
        jobControlShell(master, slavePath.constData(), argv, password.constData());
    int status = 0;
    while (waitpid(shell, &status, 0) < 0 && errno == EINTR) {
    }
    const QByteArray shown = drain(master);
    close(master);
    QVERIFY2(WIFEXITED(status), "the shell was killed: the program hung at the prompt");
    const int failure = WEXITSTATUS(status);
    QVERIFY2(failure == 0,
             qPrintable(QString::fromUtf8(failure < int(std::size(Failures)) ? Failures[failure]
                                                                            : "exec failed")
                        + u'\n' + QString::fromUtf8(shown)));
    QVERIFY(shown.contains("Master password: "));
    QVERIFY(shown.contains("Mail\r\n"));
    QVERIFY(!shown.contains("master key"));
}

// The pipe's side of this is in tst_clioutput: there every field comes out exactly.
void TestCliTerminal::fieldsAreEscaped()
{
    QTemporaryDir dir;
    QVERIFY(writeStore(dir.path(),
                       {QStringLiteral("Evil\x1b[2J\u202Eexe.txt\ta\\b\u0085\x7f\u2066c\tpw\t\x1b]8;;x\x07")},
                       Key));
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
    const QByteArray slavePath = ptsname(master);
    QByteArray program = VAULTRINE_CLI_PATH;
    QByteArray show = "show";
    QByteArray site = QStringLiteral("Evil\x1b[2J\u202Eexe.txt").toUtf8();
    QByteArray dirOption = "--dir";
    QByteArray dirPath = dir.path().toLocal8Bit();
    char *const argv[] = {program.data(), show.data(), site.data(), dirOption.data(),
                          dirPath.data(), nullptr};

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0)
        runOnTerminal(master, slavePath.constData(), argv);
    QVERIFY2(waitForEchoOff(master), "the prompt never turned echo off");
    const QByteArray password = Key.toUtf8() + '\n';
    QCOMPARE(write(master, password.constData(), size_t(password.size())), password.size());
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const QByteArray shown = drain(master);
    close(master);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, shown.constData());
    QVERIFY2(shown.contains("Site: Evil\\x1B[2J\\u{202E}exe.txt\r\n"
                            "User name: a\\b\\x85\\x7F\\u{2066}c\r\n"
                            "Address: \\x1B]8;;x\\x07\r\n"),
             shown.constData());
    QVERIFY(!shown.contains('\x1b'));
}

void TestCliTerminal::messagesAreEscaped_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("escaped");
    const QString evil = QStringLiteral("Evil\x1b[2J\u202Eexe");
    QTest::newRow("a site as typed") << QStringList{"show", "Nope\x1b[31m"}
                                     << QByteArray("No entry is named \"Nope\\x1B[31m\"");
    QTest::newRow("a site as stored") << QStringList{"totp", evil}
                                      << QByteArray("The entry \"Evil\\x1B[2J\\u{202E}exe\" has no "
                                                    "one-time password");
    QTest::newRow("a file name") << QStringList{"merge", "/nonexistent/Copy\x1b]8;;x\x07.txt"}
                                 << QByteArray("/nonexistent/Copy\\x1B]8;;x\\x07.txt");
}

// Standard error on a terminal escapes what standard output escapes, while
// standard output goes elsewhere.
void TestCliTerminal::messagesAreEscaped()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, escaped);
    QTemporaryDir dir;
    QVERIFY(writeStore(dir.path(), {QStringLiteral("Evil\x1b[2J\u202Eexe\tme\tEvilPass12\t")}, Key));
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
    const QByteArray slavePath = ptsname(master);
    QList<QByteArray> words = {VAULTRINE_CLI_PATH, "--dir", dir.path().toLocal8Bit()};
    for (const QString &arg : args)
        words << arg.toUtf8();
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int input[2];
    QCOMPARE(pipe(input), 0);

    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0)
        runWithErrorOnTerminal(master, slavePath.constData(), input[0], argv.data());
    close(input[0]);
    const QByteArray password = Key.toUtf8() + '\n';
    QCOMPARE(write(input[1], password.constData(), size_t(password.size())), password.size());
    close(input[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const QByteArray shown = drain(master);
    close(master);
    QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 1, shown.constData());
    QVERIFY2(shown.contains(escaped), shown.constData());
    QVERIFY(!shown.contains('\x1b') && !shown.contains('\x07'));
    QVERIFY(!shown.contains("\u202E"));
}

QTEST_GUILESS_MAIN(TestCliTerminal)
#include "tst_cliterminal.moc"
