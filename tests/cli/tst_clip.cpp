#include "CliRunner.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// vaultrine-cli clip and its clipboard helper, run as whole processes. The
// helper is found beside vaultrine-cli, so the cases that replace it or leave
// it out run a copy of vaultrine-cli from a folder of their own.
namespace {

const QString Key = QStringLiteral("master key");
const QStringList Entries = {
    QStringLiteral("Mail\tme@x.org\tp|w@Mail-1\thttps://mail.example.org"),
    QStringLiteral("Blank\t\tBlankPass7\t"),
};
const QString ProgramName = QStringLiteral("vaultrine-cli");
const QString HelperName = QStringLiteral("vaultrine-clip");

CliResult run(const QString &program, const QString &dir, QStringList args, const QByteArray &input,
              const QProcessEnvironment &env)
{
    args << QStringLiteral("--dir") << dir;
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForStarted();
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

bool writeScript(const QString &path, const QByteArray &text)
{
    return writeBytes(path, text)
            && QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                   | QFileDevice::ExeOwner);
}

// A stand-in helper that follows the helper's protocol and writes what it was
// given (its arguments, environment and standard input) into folder.
bool writeRecordingHelper(const QString &path, const QString &folder)
{
    return writeScript(path, QStringLiteral("#!/bin/sh\n"
                                            "printf '%s\\n' \"$0\" \"$@\" > '%1/args'\n"
                                            "cat /proc/$$/environ > '%1/environ'\n"
                                            "printf 'ready\\n'\n"
                                            "cat > '%1/stdin'\n"
                                            "printf 'copied\\n'\n")
                                     .arg(folder)
                                     .toUtf8());
}

// An X display number that no server listens on.
QString unusedDisplay()
{
    for (int n = 400;; ++n)
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
            && !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return QStringLiteral(":%1").arg(n);
}

QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        env.remove(name);
    return env;
}

} // namespace

class TestClip : public QObject {
    Q_OBJECT
private slots:
    void init();
    void refusedBeforePassword_data();
    void refusedBeforePassword();
    void copies_data();
    void copies();
    void valueTravelsOnStandardInputOnly_data();
    void valueTravelsOnStandardInputOnly();
    void commandLineLinksNoWindowSystem();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString dir() const { return m_dir->path(); }
};

void TestClip::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(writeStore(dir(), Entries, Key));
}

// Nothing to copy to: one line that says why, exit 1, and no password asked
// for (standard input is empty, so asking would end in a complaint about it).
void TestClip::refusedBeforePassword_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("err");

    QTest::newRow("no display") << "no display" << "No display is available";
    QTest::newRow("unreachable X display") << "unreachable" << "The display cannot be reached";
    QTest::newRow("helper missing, one on PATH") << "no helper" << "vaultrine-clip is missing";
}

void TestClip::refusedBeforePassword()
{
    QFETCH(QString, setup);
    QFETCH(QString, err);
    QProcessEnvironment env = withoutDisplay();
    QString program = QStringLiteral(VAULTRINE_CLI_PATH);
    QTemporaryDir programDir;
    if (setup == u"unreachable")
        env.insert(QStringLiteral("DISPLAY"), unusedDisplay());
    if (setup == u"no helper") {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program = programDir.filePath(ProgramName);
        QVERIFY(QFile::copy(QStringLiteral(VAULTRINE_CLI_PATH), program));
        const QString onPath = programDir.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(onPath));
        QVERIFY(writeRecordingHelper(onPath + u'/' + HelperName, onPath));
        env.insert(QStringLiteral("PATH"), onPath + u':' + env.value(QStringLiteral("PATH")));
    }

    const CliResult r = run(program, dir(), {"clip", "Mail"}, QByteArray(), env);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    QVERIFY2(r.err.endsWith(u'\n') && r.err.count(u'\n') == 1, qPrintable(r.err));
    QVERIFY2(!r.err.contains("standard input"), qPrintable(r.err));
    if (setup == u"unreachable")
        QVERIFY2(r.err.contains(env.value(QStringLiteral("DISPLAY"))), qPrintable(r.err));
}

// The real helper on the offscreen platform: a copy, and the refusals that
// come after the password, which leave the helper without a value.
void TestClip::copies_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");

    const QByteArray key = Key.toUtf8() + '\n';
    QTest::newRow("password") << QStringList{"clip", "mail", "--seconds", "1"} << key << 0
                              << "The password of \"Mail\" is on the clipboard; it is cleared in 1 second.";
    QTest::newRow("empty field refused")
            << QStringList{"clip", "Blank", "--field", "username"} << key << 1
            << "The username of \"Blank\" is empty, so there is nothing to copy";
    QTest::newRow("empty address refused") << QStringList{"clip", "Blank", "--field", "url"} << key
                                           << 1 << "The url of \"Blank\" is empty";
    QTest::newRow("unknown site") << QStringList{"clip", "Nope"} << key << 1 << "No entry is named";
    QTest::newRow("wrong password") << QStringList{"clip", "Mail"} << QByteArray("wrong\n") << 1
                                    << "Your password is invalid!";
}

void TestClip::copies()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, err);
    QProcessEnvironment env = withoutDisplay();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const CliResult r = run(QStringLiteral(VAULTRINE_CLI_PATH), dir(), args, input, env);
    QCOMPARE(r.status, status);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    for (const char *password : {"p|w@Mail-1", "BlankPass7"})
        QVERIFY(!r.err.contains(password));
}

// The value reaches the helper on its standard input and nowhere else: not in
// its arguments, not in its environment.
void TestClip::valueTravelsOnStandardInputOnly_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("value");

    QTest::newRow("password") << QStringList{"clip", "Mail"} << QByteArray("p|w@Mail-1");
    QTest::newRow("address") << QStringList{"clip", "Mail", "--field", "url", "--seconds", "5"}
                             << QByteArray("https://mail.example.org");
}

void TestClip::valueTravelsOnStandardInputOnly()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, value);
    QTemporaryDir programDir;
    const QString program = programDir.filePath(ProgramName);
    QVERIFY(QFile::copy(QStringLiteral(VAULTRINE_CLI_PATH), program));
    QTemporaryDir record;
    QVERIFY(writeRecordingHelper(programDir.filePath(HelperName), record.path()));

    const CliResult r = run(program, dir(), args, Key.toUtf8() + '\n',
                            QProcessEnvironment::systemEnvironment());
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(readBytes(record.filePath("stdin")), value);
    const QByteArray arguments = readBytes(record.filePath("args"));
    const QByteArray environment = readBytes(record.filePath("environ"));
    QVERIFY2(arguments.startsWith(programDir.filePath(HelperName).toUtf8() + "\n--seconds\n"),
             arguments.constData());
    QVERIFY(!environment.isEmpty());
    QVERIFY(!arguments.contains(value));
    QVERIFY(!environment.contains(value));
}

// Only the helper loads the window system; the command line needs QtCore.
void TestClip::commandLineLinksNoWindowSystem()
{
    const auto needed = [](const QString &binary) {
        QProcess readelf;
        readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), binary});
        readelf.waitForFinished();
        QStringList libraries;
        static const QRegularExpression entry(QStringLiteral(R"(\(NEEDED\)\s+Shared library: \[(.+)\])"));
        for (const auto &m : entry.globalMatch(QString::fromLocal8Bit(readelf.readAllStandardOutput())))
            libraries << m.captured(1);
        return libraries;
    };
    const QStringList cli = needed(QStringLiteral(VAULTRINE_CLI_PATH));
    const QStringList helper = needed(QFileInfo(QStringLiteral(VAULTRINE_CLI_PATH)).dir().filePath(HelperName));
    QVERIFY2(!cli.filter(QStringLiteral("libQt6Core")).isEmpty(), qPrintable(cli.join(u' ')));
    for (const char *library : {"libQt6Gui", "libQt6Widgets", "libX11", "libxcb", "libGL"})
        QVERIFY2(cli.filter(QLatin1String(library)).isEmpty(), qPrintable(cli.join(u' ')));
    QVERIFY2(!helper.filter(QStringLiteral("libQt6Gui")).isEmpty(), qPrintable(helper.join(u' ')));
}

QTEST_GUILESS_MAIN(TestClip)
#include "tst_clip.moc"
