#include "store/DataReader.h"

#include "TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

class TestPlainReader : public QObject {
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void repeatedSiteReportedNotLoaded();
    void overlongLineReportedNotLoaded();
    void reportNeverShowsPassword();
    void reportPromisesOnlyWhatHappens_data();
    void reportPromisesOnlyWhatHappens();
    void missingFileIsError();
};

void TestPlainReader::reads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("rawLines");
    QTest::newRow("CR LF after last") << QByteArray("a|b|c|d\r\ne|f|g|h\r\n")
                                      << QStringList{"a|b|c|d", "e|f|g|h"};
    QTest::newRow("no line end after last") << QByteArray("a|b|c|d\r\ne|f|g|h")
                                            << QStringList{"a|b|c|d", "e|f|g|h"};
    QTest::newRow("lone CR") << QByteArray("a|b|c|d\re|f|g|h\r") << QStringList{"a|b|c|d", "e|f|g|h"};
    QTest::newRow("more than four pieces") << QByteArray("a|b|c|d|e|f") << QStringList{"a|b|c|d"};
    // "A@B|u|p|x" as the encrypted file would store it; a plain line keeps
    // its first four pieces whatever follows.
    QTest::newRow("extension-like pieces ignored")
            << QByteArray("A B|u|p|x|=X1|414042|75|70|78") << QStringList{"A B|u|p|x"};
    QTest::newRow("empty pieces") << QByteArray("a|||") << QStringList{"a|||"};
    QTest::newRow("fewer than four") << QByteArray("a|b\r\nc") << QStringList{"a|b||", "c|||"};
    QTest::newRow("blank lines skipped") << QByteArray("\r\na|b|c|d\r\n\r\n\r\n")
                                         << QStringList{"a|b|c|d"};
    QTest::newRow("windows-1252") << QByteArray("caf\xE9|u|\x80|x")
                                  << QStringList{QString::fromUtf8("café|u|€|x")};
    QTest::newRow("utf-8") << QByteArray("caf\xC3\xA9|u|\xE2\x82\xAC|x")
                           << QStringList{QString::fromUtf8("café|u|€|x")};
    QTest::newRow("utf-8 BOM") << QByteArray("\xEF\xBB\xBF" "a|b|c|d") << QStringList{"a|b|c|d"};
    QTest::newRow("LF ends a line in a file without CR")
            << QByteArray("a|b|c|d\ne|f|g|h\n") << QStringList{"a|b|c|d", "e|f|g|h"};
    QTest::newRow("LF, no line end after last")
            << QByteArray("a|b|c|d\ne|f|g|h") << QStringList{"a|b|c|d", "e|f|g|h"};
    QTest::newRow("LF, blank lines skipped")
            << QByteArray("\na|b|c|d\n\n\ne|f|g|h\n\n") << QStringList{"a|b|c|d", "e|f|g|h"};
    QTest::newRow("LF, utf-8") << QByteArray("caf\xC3\xA9|u|\xE2\x82\xAC|x\nb|v|p|y\n")
                               << QStringList{QString::fromUtf8("café|u|€|x"), "b|v|p|y"};
    QTest::newRow("LF stays in line in a file with a CR")
            << QByteArray("a|b\nx|c|d\r\n") << QStringList{"a|b\nx|c|d"};
    QTest::newRow("spaces kept") << QByteArray(" a | b|c |d ") << QStringList{" a | b|c |d "};
}

void TestPlainReader::reads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, rawLines);
    QTemporaryDir dir;
    const QString path = dir.filePath("Data.Raw.txt");
    QVERIFY(writeBytes(path, bytes));
    const auto loaded = DataReader::ReadPlainFile(path);
    QVERIFY(loaded.ok());
    QStringList got;
    for (const auto &item : loaded.value().entries)
        got << item->RawData();
    QCOMPARE(got, rawLines);
    QVERIFY(loaded.value().skipped.isEmpty());
    QVERIFY(!loaded.value().digestChecked);
}

void TestPlainReader::repeatedSiteReportedNotLoaded()
{
    const LoadedStore store = DataReader::LoadPlainLines({"Bank|a|1|x", "Mail|b|2|y", "BANK|c|3|z"});
    QCOMPARE(store.entries.Count(), 2);
    QCOMPARE(store.entries.Item("bank").value()->UserName, QString("a"));
    QCOMPARE(store.skipped.size(), 1);
    QCOMPARE(store.skipped[0].lineNumber, 3);
    QCOMPARE(store.skipped[0].site, QString("BANK"));
}

void TestPlainReader::overlongLineReportedNotLoaded()
{
    const QString longLine = "Long|u|" + QString(5000, u'p') + "|x";
    const LoadedStore store = DataReader::LoadPlainLines({"a|b|c|d", longLine});
    QCOMPARE(store.entries.Count(), 1);
    QCOMPARE(store.skipped.size(), 1);
    QVERIFY(store.skipped[0].reason.contains("4096"));
}

void TestPlainReader::reportNeverShowsPassword()
{
    const LoadedStore store = DataReader::LoadPlainLines({"Bank|a|secretpw1|x", "bank|b|secretpw2|y"});
    const QString report = DescribeSkipped(store.skipped, SkippedFrom::PlainFile);
    QVERIFY(report.contains("Line 2"));
    QVERIFY(report.contains("bank"));
    QVERIFY(!report.contains("secretpw"));
    QVERIFY(DescribeSkipped({}, SkippedFrom::PlainFile).isEmpty());
}

void TestPlainReader::reportPromisesOnlyWhatHappens_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("promisesBackup");
    QTest::newRow("plain file, never rewritten") << int(SkippedFrom::PlainFile) << "Data.Raw.txt" << false;
    QTest::newRow("encrypted file, backed up") << int(SkippedFrom::EncryptedFile) << "Data.txt" << true;
}

void TestPlainReader::reportPromisesOnlyWhatHappens()
{
    QFETCH(int, from);
    QFETCH(QString, file);
    QFETCH(bool, promisesBackup);
    const QString report = DescribeSkipped({{3, "a reason.", "Bank"}}, SkippedFrom(from));
    QVERIFY(report.startsWith("1 line of " + file + " could not be loaded:"));
    QCOMPARE(report.contains("backup"), promisesBackup);
    QCOMPARE(report.contains("never rewrites"), !promisesBackup);
}

void TestPlainReader::missingFileIsError()
{
    QTemporaryDir dir;
    const auto loaded = DataReader::ReadPlainFile(dir.filePath("Data.Raw.txt"));
    QVERIFY(!loaded.ok());
    QCOMPARE(loaded.error().kind, ErrorKind::Unreadable);
}

QTEST_APPLESS_MAIN(TestPlainReader)
#include "tst_plainreader.moc"
