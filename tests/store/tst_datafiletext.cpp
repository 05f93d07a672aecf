#include "store/DataFileText.h"

#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestDataFileText : public QObject {
    Q_OBJECT
private slots:
    void splitLines_data();
    void splitLines();
    void decode_data();
    void decode();
    void unreadable_data();
    void unreadable();
};

void TestDataFileText::splitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF, last ended") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("CR LF, last open") << "a\r\nb" << QStringList{"a", "b"};
    QTest::newRow("lone CR") << "a\rb\r" << QStringList{"a", "b"};
    QTest::newRow("lone LF stays") << "a\nb\r\nc" << QStringList{"a\nb", "c"};
    QTest::newRow("LF only file is one line") << "a\nb\n" << QStringList{"a\nb\n"};
    QTest::newRow("blank line kept") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
    QTest::newRow("trailing blank lines") << "a\r\n\r\n\r\n" << QStringList{"a", "", ""};
    QTest::newRow("CR CR LF") << "a\r\r\nb" << QStringList{"a", "", "b"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("only a line end") << "\r\n" << QStringList{""};
}

void TestDataFileText::splitLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(DataFileText::SplitLines(text), lines);
}

void TestDataFileText::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("a|b") << "a|b";
    QTest::newRow("windows-1252 e acute and euro")
            << QByteArray("caf\xE9 \x80") << QString::fromUtf8("café €");
    QTest::newRow("utf-8") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC") << QString::fromUtf8("café €");
    QTest::newRow("utf-8 BOM dropped") << QByteArray("\xEF\xBB\xBF" "abc") << "abc";
    QTest::newRow("only the first BOM dropped")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a") << QString(QChar(0xFEFF)) + "a";
    QTest::newRow("invalid utf-8 is windows-1252")
            << QByteArray("\xC3\x28") << QString::fromUtf8("Ã(");
    QTest::newRow("NUL kept") << QByteArray("a\0b", 3) << QString::fromLatin1("a\0b", 3);
}

void TestDataFileText::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(DataFileText::Decode(bytes), text);
}

void TestDataFileText::unreadable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("folder") << "folder";
    QTest::newRow("no permission") << "nopermission";
}

void TestDataFileText::unreadable()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("Data.txt");
    if (kind == "folder")
        QVERIFY(QDir(dir.path()).mkdir("Data.txt"));
    if (kind == "nopermission") {
        if (geteuid() == 0)
            QSKIP("root reads every file");
        QVERIFY(writeBytes(path, "x"));
        QFile(path).setPermissions(QFileDevice::Permissions());
    }
    const auto lines = DataFileText::ReadLines(path);
    QVERIFY(!lines.ok());
    QCOMPARE(lines.error().kind, ErrorKind::Unreadable);
    QVERIFY(lines.error().reason.contains(path));
}

QTEST_APPLESS_MAIN(TestDataFileText)
#include "tst_datafiletext.moc"
