/*
 * Data-driven Qt tests for DataFileText cover splitting decoded text into lines, decoding bytes to
 * text, reading plain files by lines, errors for unreadable paths, the fast CR counter and the
 * ASCII line walker. Each `_data` slot fills a table, and QTest runs the matching slot once per
 * row, with QFETCH pulling that row's columns. Several tests check one path against another
 * instead of against fixed output: LinesOf against SplitLines of Decode, ForEachAsciiLine against
 * LinesOf, and CountLineEnds against QByteArray::count.
 */
#include "store/DataFileText.h"

#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// QTEST_APPLESS_MAIN at the end runs these private slots without creating an application object.
class TestDataFileText : public QObject {
    Q_OBJECT
private slots:
    void splitLines_data();
    void splitLines();
    void plainLines_data();
    void plainLines();
    void decode_data();
    void decode();
    void unreadable_data();
    void unreadable();
    void countLineEnds_data();
    void countLineEnds();
    void asciiLinesAreLinesOf_data();
    void asciiLinesAreLinesOf();
    void asciiLinesStopWhenAsked();
};

void TestDataFileText::splitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // Only CR LF and a lone CR end a line, and a final line end adds no empty line after it.
    QTest::newRow("CR LF, last ended") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("CR LF, last open") << "a\r\nb" << QStringList{"a", "b"};
    QTest::newRow("lone CR") << "a\rb\r" << QStringList{"a", "b"};
    // A lone LF is not a line end here: it stays inside the text of the line it sits in.
    QTest::newRow("lone LF stays") << "a\nb\r\nc" << QStringList{"a\nb", "c"};
    // With no CR anywhere, the whole text, LFs and the last one included, comes back as a single
    // line.
    QTest::newRow("LF only file is one line") << "a\nb\n" << QStringList{"a\nb\n"};
    QTest::newRow("blank line kept") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
    QTest::newRow("trailing blank lines") << "a\r\n\r\n\r\n" << QStringList{"a", "", ""};
    // Traced: the first CR ends "a", the CR LF that follows ends an empty line, and "b" is the
    // open last line.
    QTest::newRow("CR CR LF") << "a\r\r\nb" << QStringList{"a", "", "b"};
    // Empty text gives no lines, while a single CR LF gives one empty line.
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("only a line end") << "\r\n" << QStringList{""};
}

void TestDataFileText::splitLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(DataFileText::SplitLines(text), lines);
}

void TestDataFileText::plainLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // With no CR in the bytes, PlainLinesOf splits on LF instead, and a final LF adds no empty
    // line.
    QTest::newRow("LF, last ended") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("LF, last open") << QByteArray("a\nb") << QStringList{"a", "b"};
    QTest::newRow("LF, blank line kept") << QByteArray("a\n\nb\n\n") << QStringList{"a", "", "b", ""};
    QTest::newRow("LF, utf-8") << QByteArray("caf\xC3\xA9\n\xE2\x82\xAC\n")
                               << QStringList{QString::fromUtf8("café"), QString::fromUtf8("€")};
    // Bytes that are not valid UTF-8 are read as windows-1252, so the single-byte forms give the
    // same text as the UTF-8 row above.
    QTest::newRow("LF, windows-1252") << QByteArray("caf\xE9\n\x80")
                                      << QStringList{QString::fromUtf8("café"), QString::fromUtf8("€")};
    QTest::newRow("LF, BOM dropped") << QByteArray("\xEF\xBB\xBF" "a\nb\n") << QStringList{"a", "b"};
    // One CR anywhere and the file is read as every data file is.
    QTest::newRow("CR LF, lone LF stays") << QByteArray("a\nb\r\nc") << QStringList{"a\nb", "c"};
    // One trailing CR is enough to switch to data-file splitting: the LF stays inside "a\nb", and
    // the CR ends that line without an empty line after it.
    QTest::newRow("a single CR at the end") << QByteArray("a\nb\r") << QStringList{"a\nb"};
    QTest::newRow("lone CR, LF stays") << QByteArray("a\rb\nc") << QStringList{"a", "b\nc"};
    QTest::newRow("CR, utf-8") << QByteArray("\xE2\x82\xAC\na\r\nb")
                               << QStringList{QString::fromUtf8("€\na"), "b"};
    QTest::newRow("empty") << QByteArray() << QStringList{};
    QTest::newRow("only an LF") << QByteArray("\n") << QStringList{""};
}

void TestDataFileText::plainLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    // Each row is checked three ways: on the bytes, through a real file, and against the Data.txt
    // rule below.
    QCOMPARE(DataFileText::PlainLinesOf(bytes), lines);
    // The temporary folder and the file in it go away when dir leaves scope at the end of each
    // row.
    QTemporaryDir dir;
    const QString path = dir.filePath("Data.Raw.txt");
    QVERIFY(writeBytes(path, bytes));
    QCOMPARE(DataFileText::ReadPlainLines(path).value(), lines);
    // Data.txt keeps every lone LF in its line, CR or not.
    QCOMPARE(DataFileText::LinesOf(bytes), DataFileText::SplitLines(DataFileText::Decode(bytes)));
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
    // Only one leading BOM is stripped, so the second one survives as U+FEFF at the start of the
    // text.
    QTest::newRow("only the first BOM dropped")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a") << QString(QChar(0xFEFF)) + "a";
    // 0xC3 followed by '(' is not a valid UTF-8 sequence, so each byte becomes one windows-1252
    // character.
    QTest::newRow("invalid utf-8 is windows-1252")
            << QByteArray("\xC3\x28") << QString::fromUtf8("Ã(");
    // The BOM is still dropped when the rest of the bytes must be read as windows-1252.
    QTest::newRow("BOM before windows-1252")
            << QByteArray("\xEF\xBB\xBF" "caf\xE9 \x80") << QString::fromUtf8("café €");
    // The length is passed explicitly because the char-pointer forms would stop at the zero byte.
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
    // Each kind makes the read fail a different way: nothing at the path, a folder under the
    // file's name, or a file with every permission bit cleared.
    if (kind == "folder")
        QVERIFY(QDir(dir.path()).mkdir("Data.txt"));
    if (kind == "nopermission") {
        // Permission bits do not stop root from reading, so this row could not fail and is
        // skipped.
        if (geteuid() == 0)
            QSKIP("root reads every file");
        QVERIFY(writeBytes(path, "x"));
        QFile(path).setPermissions(QFileDevice::Permissions());
    }
    const auto lines = DataFileText::ReadLines(path);
    QVERIFY(!lines.ok());
    QCOMPARE(lines.error().kind, ErrorKind::Unreadable);
    // The reason must name the path, so the message tells the user which file could not be read.
    QVERIFY(lines.error().reason.contains(path));
}

void TestDataFileText::countLineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no CR") << QByteArray("abcdefghijklmnopqrstuvwxyz0123456789");
    // A CR at every place of three words, so on both sides of each boundary.
    for (int at = 0; at < 24; ++at) {
        // 24 bytes are three eight-byte words, so moving the CR through every index puts it at
        // each word's first and last byte.
        QByteArray bytes(24, 'a');
        bytes[at] = '\r';
        QTest::addRow("CR at %d", at) << bytes;
    }
    // From 1 to 17 CRs: runs shorter than a word, exactly one or two words, and one byte past two
    // words.
    for (int n = 1; n <= 17; ++n)
        QTest::addRow("%d CRs only", n) << QByteArray(n, '\r');
    QTest::newRow("CR LF pairs") << QByteArray("a\r\nb\r\nc\r\n\r\n\r\nlast line");
    // Bytes one bit away from a CR, and a CR with its high bit set.
    QTest::newRow("near misses") << QByteArray("\x8D\x0C\x0E\x0F\x2D\x4D\x8D\x09\x05\x1D\x8D");
    // The length is given because the bytes hold a zero byte, which would end a plain C string
    // early.
    QTest::newRow("0x8D and 0x0D mixed")
            << QByteArray("\x8D\r\x8D\r\r\x8D\x8D\r\x0D\x8D\xFF\x00\r\x80\x7F\r\x8D", 17);
    // All 256 byte values, twice over, make a 512-byte row.
    QTest::newRow("all bytes") << [] {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all += char(b);
        return all + all;
    }();
}

// Counted a word at a time, the CRs must be exactly the plain count, wherever
// the eight-byte words begin.
void TestDataFileText::countLineEnds()
{
    QFETCH(QByteArray, bytes);
    // Seven padding bytes on each side let the slice below start the same data at each of eight
    // offsets, from shift 0 ("1234567" then the bytes) to shift 7 (the bytes then "7654321").
    const QByteArray padded = "1234567" + bytes + "7654321";
    for (qsizetype shift = 0; shift < 8; ++shift) {
        // The view spans the data plus seven padding bytes; the padding holds no CR, so
        // view.count('\r') is still the expected count.
        const QByteArrayView view = QByteArrayView(padded).sliced(shift, bytes.size() + 7);
        QCOMPARE(DataFileText::CountLineEnds(view), qsizetype(view.count('\r')));
    }
    QCOMPARE(DataFileText::CountLineEnds(bytes), qsizetype(bytes.count('\r')));
}

void TestDataFileText::asciiLinesAreLinesOf_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CR LF, last ended") << QByteArray("a\r\nb\r\n");
    QTest::newRow("CR LF, last open") << QByteArray("a\r\nb");
    QTest::newRow("lone CR") << QByteArray("a\rb\r");
    QTest::newRow("lone LF stays") << QByteArray("a\nb\r\nc\n");
    QTest::newRow("LF only") << QByteArray("a\nb\n");
    QTest::newRow("blank lines") << QByteArray("\r\n\r\na\r\n\r\n\r\nb\r\n\r\n");
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\nb");
    QTest::newRow("LF CR") << QByteArray("a\n\rb\n\r");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("only a line end") << QByteArray("\r\n");
    QTest::newRow("only a CR") << QByteArray("\r");
    QTest::newRow("NUL kept") << QByteArray("a\0b\r\nc", 6);
}

void TestDataFileText::asciiLinesAreLinesOf()
{
    QFETCH(QByteArray, bytes);
    QStringList lines;
    QList<qsizetype> indexes;
    // The callback receives each line's index and its bytes, and returning true asks for the next
    // line.
    DataFileText::ForEachAsciiLine(bytes, [&](qsizetype index, QByteArrayView text) {
        indexes << index;
        // fromLatin1 maps each byte to one character, which matches LinesOf for these ASCII rows,
        // the NUL row included.
        lines << QString::fromLatin1(text);
        return true;
    });
    QCOMPARE(lines, DataFileText::LinesOf(bytes));
    // Indexes must come in order 0, 1, 2, with none skipped or repeated.
    for (qsizetype i = 0; i < indexes.size(); ++i)
        QCOMPARE(indexes[i], i);
    // Lines are ended only by CRs, so there can be at most one more line than CRs: "a\r\nb" has
    // one CR and two lines.
    QVERIFY(DataFileText::CountLineEnds(bytes) + 1 >= lines.size());
}

void TestDataFileText::asciiLinesStopWhenAsked()
{
    QStringList lines;
    DataFileText::ForEachAsciiLine("a\r\nb\r\nc\r\nd", [&](qsizetype index, QByteArrayView text) {
        lines << QString::fromLatin1(text);
        // The callback returns false at index 1, so "b" is still delivered but the walk stops
        // before "c".
        return index < 1;
    });
    // The extra parentheses keep the comma inside the braced list from splitting the QCOMPARE
    // macro arguments.
    QCOMPARE(lines, (QStringList{"a", "b"}));
}

QTEST_APPLESS_MAIN(TestDataFileText)
#include "tst_datafiletext.moc"
