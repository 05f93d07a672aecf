#include "store/StoredLine.h"

#include <QTest>

using RecordLine::Fields;
Q_DECLARE_METATYPE(RecordLine::Fields)

class TestStoredLine : public QObject {
    Q_OBJECT
private slots:
    void cipherOnlyEntriesStoredPlainly();
    void roundTrip_data();
    void roundTrip();
    void extendedLineShape();
    void foreignLinesReadByRecordRule_data();
    void foreignLinesReadByRecordRule();
};

void TestStoredLine::cipherOnlyEntriesStoredPlainly()
{
    const Fields f{"Bank", "alice", "s3cret", "https://bank.example/?a=1&b=2"};
    QVERIFY(!StoredLine::NeedsExtension(f));
    QCOMPARE(StoredLine::FromFields(f), RecordLine::Join(f));
}

void TestStoredLine::roundTrip_data()
{
    QTest::addColumn<Fields>("fields");
    const QStringList specials = {"@", "-", "_", "!", "#", "%", "é", "€", "ß", "中",
                                  QString::fromUtf8("🔑"), "|", "\t", "\n", "\r"};
    for (const QString &s : specials)
        QTest::addRow("%s", qPrintable(s.toUtf8().toHex()))
                << Fields{"site" + s, s + "user", "p" + s + "w", "u" + s};
    QTest::newRow("spaces at ends") << Fields{" site ", "  u", "p  ", " "};
    QTest::newRow("empty fields with one special") << Fields{"", "", "@", ""};
    QTest::newRow("all empty") << Fields{"", "", "", ""};
    QTest::newRow("field starting with U+FEFF") << Fields{"s", "", QString(QChar(0xFEFF)), ""};
    QTest::newRow("looks like a marker") << Fields{"a|=X1|", "b", "c", "d"};
}

void TestStoredLine::roundTrip()
{
    QFETCH(Fields, fields);
    const QString stored = StoredLine::FromFields(fields);
    QCOMPARE(StoredLine::Length(fields), stored.size());
    QVERIFY(!stored.contains(u'\r') && !stored.contains(u'\n'));
    QCOMPARE(StoredLine::ToFields(stored), fields);
}

void TestStoredLine::extendedLineShape()
{
    const QString stored = StoredLine::FromFields({"Mail", "me@x.org", "p|w", "u"});
    QCOMPARE(stored, QString("Mail|me x.org|p w|u|=X1|4D61696C|6D6540782E6F7267|707C77|75"));
    // A reader that keeps four pieces still sees sane fields.
    QCOMPARE(RecordLine::Split(stored), (Fields{"Mail", "me x.org", "p w", "u"}));
}

void TestStoredLine::foreignLinesReadByRecordRule_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("four pieces") << "a|b|c|d";
    QTest::newRow("marker but too few pieces") << "a|b|c|d|=X1|61|62|63";
    QTest::newRow("wrong marker") << "a|b|c|d|=X2|61|62|63|64";
    QTest::newRow("lower-case hex") << "a b|b|c|d|=X1|617c62|62|63|64";
    QTest::newRow("odd hex") << "a|b|c|d|=X1|6|62|63|64";
    QTest::newRow("approximation disagrees") << "zz|b|c|d|=X1|40|62|63|64";
    QTest::newRow("needs no extension") << "a|b|c|d|=X1|61|62|63|64";
    QTest::newRow("invalid utf-8") << "  |b|c|d|=X1|C328|62|63|64";
    QTest::newRow("a tenth piece") << " |b|c|d|=X1|40|62|63|64|";
    QTest::newRow("approximation of another length") << "  |b|c|d|=X1|40|62|63|64";
}

void TestStoredLine::foreignLinesReadByRecordRule()
{
    QFETCH(QString, line);
    QCOMPARE(StoredLine::ToFields(line), RecordLine::Split(line));
}

QTEST_APPLESS_MAIN(TestStoredLine)
#include "tst_storedline.moc"
