#include "ui/GuiFixture.h"

#include "startup/StartupArgs.h"

#include <QDir>

// The window's --dir: the data folder it names, or a message and status 2;
// --help and --version: a text to print instead of a window.
class TestStartupArgs : public QObject {
    Q_OBJECT
private slots:
    void information_data();
    void information();
    void dataFolder_data();
    void dataFolder();
    void windowReadsTheFolderGiven();
};

void TestStartupArgs::dataFolder_data()
{
    QTest::addColumn<QStringList>("args");     // "DIR" stands for the data folder, "FILE" for a file
    QTest::addColumn<QString>("folder");       // what is chosen, or empty when refused
    QTest::addColumn<QString>("message");      // part of the one message when refused
    QTest::addColumn<int>("status");           // the exit status when refused

    QTest::newRow("none: the program's folder") << QStringList{} << "PROGRAM" << "" << 0;
    QTest::newRow("--dir DIR") << QStringList{"--dir", "DIR"} << "DIR" << "" << 0;
    QTest::newRow("a relative DIR comes back absolute")
            << QStringList{"--dir", "RELATIVE"} << "DIR" << "" << 0;
    QTest::newRow("--dir=DIR") << QStringList{"--dir=DIR"} << "DIR" << "" << 0;
    QTest::newRow("a missing folder") << QStringList{"--dir", "DIR/missing"} << ""
                                      << "DIR/missing does not exist" << 2;
    QTest::newRow("a file") << QStringList{"--dir", "FILE"} << "" << "FILE is a file, not a folder"
                            << 2;
    QTest::newRow("--dir without a folder") << QStringList{"--dir"} << ""
                                            << "Missing value after '--dir'" << 2;
    QTest::newRow("--dir empty") << QStringList{"--dir", ""} << "" << "--dir needs the folder" << 2;
    QTest::newRow("an unknown option") << QStringList{"--colour"} << ""
                                       << "Unknown option 'colour'" << 2;
    QTest::newRow("an argument") << QStringList{"Data.txt"} << ""
                                 << "Unexpected argument 'Data.txt'" << 2;
}

void TestStartupArgs::information_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("starts");   // what the text starts with; empty for none

    QTest::newRow("none") << QStringList{} << "";
    QTest::newRow("--dir DIR") << QStringList{"--dir", "/tmp"} << "";
    QTest::newRow("--help, with a folder that does not exist")
            << QStringList{"--help", "--dir", "/no/such/folder"} << "Usage: vaultrine [--dir DIR]";
    QTest::newRow("-h") << QStringList{"-h"} << "Usage: vaultrine [--dir DIR]";
    QTest::newRow("--version") << QStringList{"--version"} << "vaultrine 1.2\n";
    QTest::newRow("the first asked wins") << QStringList{"--version", "--help"} << "vaultrine 1.2\n";
    QTest::newRow("a folder named --help is a folder")
            << QStringList{"--dir", "--help"} << "";
}

void TestStartupArgs::information()
{
    QFETCH(QStringList, args);
    QFETCH(QString, starts);
    const std::optional<QString> text = StartupArgs::Information(args, "1.2");
    QCOMPARE(bool(text), !starts.isEmpty());
    if (text)
        QVERIFY2(text->startsWith(starts), qPrintable(*text));
}

void TestStartupArgs::dataFolder()
{
    QFETCH(QStringList, args);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    QFETCH(int, status);

    QTemporaryDir program;
    QTemporaryDir data;
    const QString file = data.filePath("Data.txt");
    QVERIFY(writeBytes(file, "x"));
    const auto expand = [&](QString s) {
        return s.replace("PROGRAM", program.path())
                .replace("RELATIVE", QDir::current().relativeFilePath(data.path()))
                .replace("DIR", data.path())
                .replace("FILE", file);
    };
    for (QString &arg : args)
        arg = expand(arg);
    RecordingPlatform platform(program.path());

    const auto chosen = StartupArgs::DataFolder(args, platform);
    if (!folder.isEmpty()) {
        QCOMPARE(chosen, std::optional<QString>(expand(folder)));
        QVERIFY(platform.questions.isEmpty());
        QVERIFY(!platform.ended);
        return;
    }
    QVERIFY(!chosen);
    QCOMPARE(platform.questions.size(), 1);
    QVERIFY2(platform.questions[0].prompt.contains(expand(message)),
             qPrintable(platform.questions[0].prompt));
    QVERIFY2(!platform.questions[0].prompt.contains(u".."), qPrintable(platform.questions[0].prompt));
    QCOMPARE(bool(platform.questions[0].flags & PlatformServices::MB_ICONERROR), status != 0);
    QVERIFY(platform.ended);
    QCOMPARE(platform.exitCode, status);
    QVERIFY(!QFileInfo::exists(data.filePath("missing")));
}

// The window opens the store in the folder given, not beside the program.
void TestStartupArgs::windowReadsTheFolderGiven()
{
    GuiFixture f;
    QTemporaryDir data;
    QVERIFY(writeBytes(data.filePath("Data.Raw.txt"), "Elsewhere|u|p|\r\n"));
    QVERIFY(writeBytes(f.plainFile(), "Beside|u|p|\r\n"));
    Startup startup(f.platform, data.path());
    startup.Run();
    QCOMPARE(startup.State().PassData.Count(), 1);
    QCOMPARE(startup.State().PassData.Item(1).value()->Site, QString("Elsewhere"));
    QCOMPARE(startup.State().DataFile, data.filePath("Data.Raw.txt"));
}

QTEST_MAIN(TestStartupArgs)
#include "tst_startupargs.moc"
