#include "transfer/CsvReader.h"
#include "transfer/CsvWriter.h"
#include "transfer/ImportFile.h"

#include <QTest>

// The CSV reader's rows and line numbers, and the writer read back: every
// character a note may hold, or a refusal naming the entry.
class TestCsv : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void writerRoundTrip();
    void exportReadsBackThroughImport();
    void exportRefusesALoneSurrogate();
};

using Rows = QList<QStringList>;
using Lines = QList<qsizetype>;

void TestCsv::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Lines>("lines");

    QTest::newRow("CR LF, LF and lone CR end rows")
            << "a,b\r\nc,d\ne,f\rg,h" << Rows{{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g", "h"}}
            << Lines{1, 2, 3, 4};
    QTest::newRow("empty lines skipped, still counted")
            << "a\r\n\r\n\nb\r\n" << Rows{{"a"}, {"b"}} << Lines{1, 4};
    QTest::newRow("quoted separators and doubled quotes")
            << "\"x,y\",\"say \"\"hi\"\"\",\"\"" << Rows{{"x,y", "say \"hi\"", ""}} << Lines{1};
    QTest::newRow("line breaks inside quotes kept, counted once each")
            << "\"1\r\n2\n3\r4\",z\r\nnext" << Rows{{"1\r\n2\n3\r4", "z"}, {"next"}} << Lines{1, 5};
    QTest::newRow("empty fields") << ",,\r\n\"\"" << Rows{{"", "", ""}, {""}} << Lines{1, 2};
    QTest::newRow("spaces belong to the field") << " a , b " << Rows{{" a ", " b "}} << Lines{1};
}

void TestCsv::parse()
{
    QFETCH(QString, text);
    QFETCH(Rows, rows);
    QFETCH(Lines, lines);
    const auto parsed = CsvReader::Parse(text);
    QVERIFY(parsed.ok());
    Rows gotRows;
    Lines gotLines;
    for (const CsvReader::Row &row : parsed.value()) {
        gotRows << row.fields;
        gotLines << row.lineNumber;
    }
    QCOMPARE(gotRows, rows);
    QCOMPARE(gotLines, lines);
}

void TestCsv::writerRoundTrip()
{
    const Rows rows = {{"plain", "with,comma", "with \"quotes\"", "two\r\nlines", "lone\rcr"},
                       {"", " spaced ", "\u00FC\u20AC\U0001F511", "|", "\"\""}};
    QString text;
    for (const QStringList &row : rows)
        text += CsvWriter::Row(row);
    QCOMPARE(CsvWriter::Row({"a", "b\"c"}), QString("\"a\",\"b\"\"c\"\r\n"));
    const auto parsed = CsvReader::Parse(text);
    QVERIFY(parsed.ok());
    Rows back;
    for (const CsvReader::Row &row : parsed.value())
        back << row.fields;
    QCOMPARE(back, rows);
}

// The whole export, read as an import reads a file: control characters in a
// quoted field are text, not the mark of a binary file.
void TestCsv::exportReadsBackThroughImport()
{
    const QList<Transfer::Record> records{
            {"Controls", "u\x01", "p\x1B[0m", "", "nul " + QString(QChar(0)) + " bell \x07\r\n\x7F", "",
             0},
            {"Quotes", "\"", "", "", "\"\x02\"\"\x03", "JBSWY3DPEHPK3PXP", 0},
    };
    const auto written = CsvWriter::Records(records);
    QVERIFY(written);
    const auto read = ImportFile::Read(written.value().toUtf8());
    QVERIFY2(read, qPrintable(read ? QString() : read.error().reason));
    QCOMPARE(read.value().records.size(), records.size());
    for (qsizetype i = 0; i < records.size(); ++i)
        QVERIFY2(read.value().records[i].SameFields(records[i]), qPrintable(records[i].site));
}

// UTF-8 cannot carry half of a surrogate pair: refused, never replaced.
void TestCsv::exportRefusesALoneSurrogate()
{
    const auto written = CsvWriter::Records(
            {{"Fine", "", "", "", "\U0001F511", "", 0},
             {"Half", "", "", "", QStringLiteral("key ") + QChar(0xDD11), "", 0}});
    QVERIFY(!written);
    QCOMPARE(written.error().reason,
             QString("The entry \"Half\" cannot be exported: the lone surrogate U+DD11 (half of a "
                     "character) stands in its notes, and a UTF-8 file cannot hold it. Change the "
                     "notes and export again."));
}

QTEST_APPLESS_MAIN(TestCsv)
#include "tst_csv.moc"
