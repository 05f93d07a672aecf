#include "transfer/TextDecoding.h"

#include <QTest>

// An export's bytes as text: the encodings that are read, and the files that
// are refused with what they are and where.
class TestTextDecoding : public QObject {
    Q_OBJECT
private slots:
    void decoded_data();
    void decoded();
    void refused_data();
    void refused();
};

namespace {

// Every byte of the literal, NULs included.
template <qsizetype N>
QByteArray raw(const char (&bytes)[N])
{
    return QByteArray(bytes, N - 1);
}

} // namespace

void TestTextDecoding::decoded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("ASCII") << QByteArray("a,b\n") << "a,b\n";
    QTest::newRow("UTF-8 without its mark") << QByteArray("caf\xC3\xA9\n") << "café\n";
    QTest::newRow("UTF-8 with its mark, dropped once")
            << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << "\uFEFFx";
    QTest::newRow("UTF-16 LE with its mark")
            << QByteArray("\xFF\xFE" "c\0\xE9\0", 6) << "cé";
    QTest::newRow("UTF-16 BE with its mark")
            << QByteArray("\xFE\xFF\0c\0\xE9", 6) << "cé";
    QTest::newRow("control characters inside a quoted field, as a note holds them")
            << raw("\"Title\",\"Notes\"\r\n\"a\",\"\x01\0\x1B[0m\x7F\"\"q\"\"\"\r\n")
            << QString::fromUtf8(raw("\"Title\",\"Notes\"\r\n\"a\",\"\x01\0\x1B[0m\x7F\"\"q\"\"\"\r\n"));
    QTest::newRow("UTF-16 with a control character inside quotes")
            << raw("\xFF\xFE\"\0\x01\0\"\0") << "\"\x01\"";
    QTest::newRow("Windows-1252: no multi-byte UTF-8 anywhere")
            << QByteArray("caf\xE9,\x80uro,\x93q\x94\n") << "café,€uro,“q”\n";
}

void TestTextDecoding::decoded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const auto decoded = TextDecoding::Decode(bytes);
    QVERIFY2(decoded, qPrintable(decoded ? QString() : decoded.error().reason));
    QCOMPARE(decoded.value(), text);
}

void TestTextDecoding::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    QTest::newRow("UTF-8 and Windows-1252 mixed: the line of the first bad byte")
            << QByteArray("name,url,username,password\nA,,me,p\xC3\xA9\nB,,me,p\xE9\n")
            << "line 3: this byte is not UTF-8";
    QTest::newRow("a bad byte after the UTF-8 mark")
            << QByteArray("\xEF\xBB\xBFname\n\xE9\n") << "line 2: this byte is not UTF-8";
    QTest::newRow("overlong UTF-8 is not UTF-8")
            << QByteArray("\xC3\xA9\n\xC0\xAF\n") << "line 2: this byte is not UTF-8";
    QTest::newRow("KeePass database")
            << QByteArray("\x03\xD9\xA2\x9A\x67\xFB\x4B\xB5\x01\x00\x04\x00", 12)
            << "this is a KeePass database (.kdbx)";
    QTest::newRow("ZIP archive") << QByteArray("PK\x03\x04\x14\x00", 6)
                                 << "this is a ZIP archive";
    QTest::newRow("other binary") << QByteArray("ab\ncd\0ef", 8)
                                  << "line 2: this is a binary file";
    QTest::newRow("a control character after a closed quote")
            << QByteArray("\"a\"\n\x02\n") << "line 2: this is a binary file";
    QTest::newRow("UTF-16 LE with a control character outside quotes")
            << raw("\xFF\xFE" "a\0\n\0\x01\0") << "line 2: this is a binary file";
    QTest::newRow("UTF-16 BE with NUL")
            << raw("\xFE\xFF\0a\0\0") << "line 1: this is a binary file";
    QTest::newRow("odd UTF-16") << QByteArray("\xFF\xFE" "a\0b", 5) << "the file begins as UTF-16";
}

void TestTextDecoding::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const auto decoded = TextDecoding::Decode(bytes);
    QVERIFY(!decoded);
    QVERIFY2(decoded.error().reason.startsWith(reason), qPrintable(decoded.error().reason));
    if (reason.contains(u"KeePass") || reason.contains(u"binary"))
        QVERIFY(decoded.error().reason.contains(u"keepassxc-cli export --format xml"));
}

QTEST_APPLESS_MAIN(TestTextDecoding)
#include "tst_textdecoding.moc"
