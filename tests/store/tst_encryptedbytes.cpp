/*
 * Checks that DataReader::LoadEncryptedBytes matches DataReader::LoadEncryptedLines over
 * DataFileText::LinesOf for the same bytes, and that HoldsRecords agrees on both forms. Real files
 * are built from PassCol collections with EncryptedWriter, and hand-enciphered lines are added
 * with PassEncrypt. withLines then edits them line by line to add blank lines, odd line ends,
 * non-ASCII bytes and damaged digests. described flattens each load result, error or entries,
 * skipped lines and flags, into strings so one QCOMPARE shows any difference.
 */
#include "crypto/PassEncrypt.h"
#include "store/DataFileText.h"
#include "store/DataReader.h"
#include "store/EncryptedWriter.h"

#include "SampleEntries.h"

#include <QTest>

#include <functional>

// The encrypted data file read from its bytes (an ASCII file a line at a time,
// two record lines deciphered at once) must load exactly what reading it as
// lines loads, for every file, well-formed or not.

namespace {

const QString Key = "master key";

QByteArray fileOf(const PassCol &col, const QString &key = Key)
{
    // value() is used directly, so a collection that BuildFile refuses would end the test run
    // there.
    return EncryptedWriter::BuildFile(col, key).value();
}

QByteArray enciphered(const QString &storedLine, const QString &key = Key)
{
    // One stored line enciphered with the same cipher the writer uses, ready to append to a file
    // as a record line.
    return PassEncrypt::Standard().EncryptText(storedLine, key).value().toLatin1();
}

// The file with its lines (the check digest first) changed.
QByteArray withLines(const QByteArray &file, const std::function<void(QList<QByteArray> &)> &change)
{
    // After the split, index 0 is the check digest and 1 onward are record lines; any trailing CR
    // is chopped so the edits see bare text.
    QList<QByteArray> lines = file.split('\n');
    for (QByteArray &line : lines)
        line.chop(line.endsWith('\r') ? 1 : 0);
    change(lines);
    // Lines are rejoined with CR LF; no line end follows the last line unless change appended an
    // empty line.
    return lines.join("\r\n");
}

// Entries, with notes and one-time passwords, whose fields the cipher cannot
// all carry, and some with "|" inside a field: lines of every stored form, a
// plain one after an extended one.
PassCol extendedEntries()
{
    PassCol col;
    // A U+FEFF character inside fields must come back intact, unlike the byte-order mark at the
    // start of a file.
    const QString bom(QChar(0xFEFF));
    for (const PassItem &item :
         {PassItem{"Plain", "ann", "pw 1", "https://x.example/?a=1&b=2", {}, {}, {}},
          PassItem{QString::fromUtf8("Café"), QString::fromUtf8("usér"), "p|w", "", {}, {}, {}},
          PassItem{"Notes", "u", "p", "", {}, "line 1\nline 2", "JBFHX9CSUMMI2IFV"},
          PassItem{"Plain after notes", "u", "p", "", {}, {}, {}},
          PassItem{QString::fromUtf8("中文"), QString::fromUtf8("\U0001F600"), "|", "|||", {},
                   {}, {}},
          PassItem{bom + "mark", bom, "p", "", {}, bom + "note", {}},
          PassItem{"Otp only", "", "", "", {}, {}, "otpauth://totp/x?secret=JBFHX9CSUMMI2IFV"},
          PassItem{"Last plain", "z", "z", "z", {}, {}, {}}})
        col.Add(item);
    return col;
}

// Everything a load gives, as lines to compare: the error, or each entry's
// seven fields, each skipped line, and the flags.
QStringList described(const Result<LoadedStore> &loaded)
{
    if (!loaded.ok())
        return {QStringLiteral("error %1: %2").arg(int(loaded.error().kind)).arg(loaded.error().reason)};
    const LoadedStore &store = loaded.value();
    QStringList out;
    for (const auto &item : store.entries)
        out << QStringList{item->Site, item->UserName, item->PassWord, item->URL, item->Key,
                           item->Notes, item->Otp}
                        .join(u'\x1f');
    for (const SkippedLine &skipped : store.skipped)
        out << QStringLiteral("skipped line %1 (%2): %3")
                        .arg(skipped.lineNumber)
                        .arg(skipped.site, skipped.reason);
    out << QStringLiteral("digest checked %1, first run %2")
                    .arg(store.digestChecked)
                    .arg(store.firstRun);
    return out;
}

QString describedHolds(const Result<bool> &holds)
{
    return holds.ok() ? QString::number(holds.value())
                      : QStringLiteral("error %1").arg(int(holds.error().kind));
}

} // namespace

class TestEncryptedBytes : public QObject {
    Q_OBJECT
private slots:
    void bytesLoadAsLines_data();
    void bytesLoadAsLines();
    void extendedEntriesComeBack();
};

void TestEncryptedBytes::bytesLoadAsLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("key");
    // Both odd and even record counts are built, because the byte reader deciphers record lines
    // two at a time.
    const QByteArray five = fileOf(sample(5));
    const QByteArray four = fileOf(sample(4));

    QTest::newRow("odd number of record lines") << five << Key;
    QTest::newRow("even number of record lines") << four << Key;
    QTest::newRow("single record line") << fileOf(sample(1)) << Key;
    QTest::newRow("two record lines") << fileOf(sample(2)) << Key;
    QTest::newRow("many record lines") << fileOf(sample(101)) << Key;
    QTest::newRow("extended lines, notes and one-time passwords") << fileOf(extendedEntries()) << Key;
    QTest::newRow("key beyond the table") << fileOf(sample(3), QString::fromUtf8("é中 key"))
                                          << QString::fromUtf8("é中 key");

    // The later index is inserted first, so the two earlier insertions do not shift where the
    // first blank lands.
    QTest::newRow("blank lines between records")
            << withLines(five, [](QList<QByteArray> &l) {
                   l.insert(4, QByteArray());
                   l.insert(2, QByteArray());
                   l.insert(2, QByteArray());
               })
            << Key;
    QTest::newRow("blank line before the first record")
            << withLines(four, [](QList<QByteArray> &l) { l.insert(1, QByteArray()); }) << Key;
    // One blank line at index 3 shifts the following record lines out of their usual pairs.
    QTest::newRow("blank lines make the pairs odd")
            << withLines(four, [](QList<QByteArray> &l) { l.insert(3, QByteArray()); }) << Key;
    QTest::newRow("trailing line ends") << five + "\r\n\r\n\r\n" << Key;
    QTest::newRow("odd records, trailing line end") << five + "\r\n" << Key;
    QTest::newRow("CR-only line ends") << QByteArray(five).replace("\r\n", "\r") << Key;
    QTest::newRow("CR CR LF line ends") << QByteArray(five).replace("\r\n", "\r\r\n") << Key;
    // Only the CR LF after the 16-character digest becomes a lone CR.
    QTest::newRow("mixed line ends") << QByteArray(five).replace(16, 2, "\r") << Key;
    // The lone LF stays inside the record line's text, so that line no longer deciphers as
    // written.
    QTest::newRow("lone LF inside a later line")
            << withLines(five, [](QList<QByteArray> &l) { l[3].insert(4, '\n'); }) << Key;
    QTest::newRow("lone LF inside the first record line")
            << withLines(five, [](QList<QByteArray> &l) { l[1].insert(2, '\n'); }) << Key;
    // With no CR left, the whole file is read as one line.
    QTest::newRow("LF-only line ends") << QByteArray(five).replace("\r\n", "\n") << Key;

    QTest::newRow("UTF-8 byte-order mark") << "\xEF\xBB\xBF" + five << Key;
    // A byte above 0x7F means the file is no longer plain ASCII.
    QTest::newRow("windows-1252 byte in a later line")
            << withLines(five, [](QList<QByteArray> &l) { l[4][3] = '\xE9'; }) << Key;
    QTest::newRow("UTF-8 sequence in a later line")
            << withLines(five, [](QList<QByteArray> &l) { l[5].append("\xC3\xA9"); })
            << Key;
    QTest::newRow("non-ASCII byte in the check digest")
            << withLines(five, [](QList<QByteArray> &l) { l[0][0] = '\xC9'; }) << Key;

    QTest::newRow("wrong password, odd") << five << "other key";
    QTest::newRow("wrong password, even") << four << "other key";
    QTest::newRow("wrong password, single line") << fileOf(sample(1)) << "other key";
    QTest::newRow("first record line altered")
            << withLines(four, [](QList<QByteArray> &l) { l[1][3] ^= 1; }) << Key;
    QTest::newRow("second record line altered")
            << withLines(four, [](QList<QByteArray> &l) { l[2][3] ^= 1; }) << Key;
    // Only the 16-character digest is lower-cased; the record lines are unchanged.
    QTest::newRow("check digest in lower case") << five.left(16).toLower() + five.mid(16) << Key;
    QTest::newRow("blank first line") << "\r\n" + five << Key;
    // mid(18) drops the digest and its CR LF, so the first line is not a digest.
    QTest::newRow("no check digest") << "not a digest\r\n" + five.mid(18) << Key;
    QTest::newRow("empty key") << five << QString();
    QTest::newRow("empty key, non-ASCII file") << "\xEF\xBB\xBF" + five << QString();

    // left(16) keeps the digest alone, with no record lines.
    QTest::newRow("header only") << five.left(16) << Key;
    QTest::newRow("header and line ends only") << five.left(16) + "\r\n\r\n" << Key;
    QTest::newRow("header only, empty key") << five.left(16) << QString();
    QTest::newRow("bad header only") << QByteArray("this is not a digest") << Key;
    QTest::newRow("bad header, line ends only") << QByteArray("nope\r\n\r\n") << Key;
    QTest::newRow("empty file") << QByteArray() << Key;
    QTest::newRow("only a line end") << QByteArray("\r\n") << Key;
    QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF") << Key;

    // Appended sites that differ only in letter case repeat existing sites, which gives skipped
    // lines to compare.
    QTest::newRow("same site in another letter case")
            << five + "\r\n" + enciphered("SITE2|x|y|z") + "\r\n" + enciphered("site5|a|b|c")
            << Key;
    QTest::newRow("same site, even record lines")
            << four + "\r\n" + enciphered("SITE1|x|y|z") << Key;
    // A compatible stored line must stay under 4096 characters.
    const QString longLine = "Long|u|" + QString(4095 - 8, u'a') + "|";
    // "Long|u|" is 7 characters, then 4087 'a's and a final '|': 4095 characters, one under the
    // limit.
    QTest::newRow("record line at the limit") << four + "\r\n" + enciphered(longLine) << Key;
    QTest::newRow("record line one past the limit")
            << four + "\r\n" + enciphered(longLine + "b") + "\r\n" + enciphered("After|u|p|") << Key;
    QTest::newRow("record line far too long")
            << five + "\r\n" + enciphered("Huge|" + QString(20000, u'x')) << Key;
    // A hand-built extended line of 1500 characters plus 3000 hex digits, far past the limit.
    QTest::newRow("extended line too long")
            << four + "\r\n"
                    + enciphered("Ext| |" + QString(1500, u'x') + "||=X1|457874|C3A9|"
                                 + QString::fromLatin1(QByteArray(1500, 'x').toHex().toUpper())
                                 + "|")
            << Key;
    // An empty stored line and a one-field line, neither of which has the fields of an entry.
    QTest::newRow("line of no fields") << five + "\r\n" + enciphered("") + "\r\n" + enciphered("x")
                                       << Key;
}

void TestEncryptedBytes::bytesLoadAsLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, key);
    // Reading by lines is the reference that the byte reader must match exactly.
    const QStringList lines = DataFileText::LinesOf(bytes);
    const QStringList expected = described(DataReader::LoadEncryptedLines(lines, key));
    QCOMPARE(described(DataReader::LoadEncryptedBytes(bytes, key)), expected);
    QCOMPARE(describedHolds(DataReader::HoldsRecords(bytes)),
             describedHolds(DataReader::HoldsRecords(lines)));
}

// Read from bytes, stored lines of every form give back the entries written,
// a plain line after an extended one included.
void TestEncryptedBytes::extendedEntriesComeBack()
{
    const PassCol written = extendedEntries();
    const auto loaded = DataReader::LoadEncryptedBytes(fileOf(written), Key);
    QVERIFY(loaded.ok());
    QVERIFY(loaded.value().skipped.isEmpty());
    const PassCol &read = loaded.value().entries;
    QCOMPARE(read.Count(), written.Count());
    // Items are numbered from 1, so the loop runs from 1 to Count inclusive.
    for (qsizetype i = 1; i <= written.Count(); ++i) {
        const auto a = written.Item(i).value();
        const auto b = read.Item(i).value();
        QCOMPARE((QStringList{b->Site, b->UserName, b->PassWord, b->URL, b->Key, b->Notes, b->Otp}),
                 (QStringList{a->Site, a->UserName, a->PassWord, a->URL, a->Key, a->Notes, a->Otp}));
    }
}

QTEST_APPLESS_MAIN(TestEncryptedBytes)
#include "tst_encryptedbytes.moc"
