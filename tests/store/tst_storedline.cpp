#include "store/StoredLine.h"
#include "store/StoredLineBytes.h"

#include <QFile>
#include <QTest>

using RecordLine::Fields;
Q_DECLARE_METATYPE(RecordLine::Fields)
Q_DECLARE_METATYPE(StoreFormat)
Q_DECLARE_METATYPE(PassItem)

namespace {

// The six fields of an entry, for comparing two.
QStringList six(const PassItem &item)
{
    return {item.Site, item.UserName, item.PassWord, item.URL, item.Notes, item.Otp};
}

PassItem entry(const Fields &f, const QString &notes = {}, const QString &otp = {})
{
    return PassItem{f.Site, f.UserName, f.PassWord, f.URL, QString(), notes, otp};
}

} // namespace

class TestStoredLine : public QObject {
    Q_OBJECT
private slots:
    void cipherOnlyEntriesStoredPlainly();
    void roundTrip_data();
    void roundTrip();
    void extendedLineShape();
    void foreignLinesReadByRecordRule_data();
    void foreignLinesReadByRecordRule();
    void newFieldsRoundTrip_data();
    void newFieldsRoundTrip();
    void foreignNotesLinesReadByRecordRule_data();
    void foreignNotesLinesReadByRecordRule();
    void workedExample();
    void limits_data();
    void limits();
    void tooLongNamesEveryEntry();
    void lineFromEntryInPlace_data();
    void lineFromEntryInPlace();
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
    // Without notes or one-time password the whole entry is stored as before.
    QCOMPARE(StoredLine::FromItem(entry(fields)), stored);
    QCOMPARE(StoredLine::Length(entry(fields)), stored.size());
    QCOMPARE(six(StoredLine::ToItem(stored)), six(entry(fields)));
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

void TestStoredLine::newFieldsRoundTrip_data()
{
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("otp");
    const Fields plain{"Bank", "alice", "s3cret", "https://bank.example/"};
    const QString uri = "otpauth://totp/Bank:alice@bank.example?secret=JBSWY3DPEHPK3PXP&issuer=Bank";
    QTest::newRow("notes only") << plain << "PIN 1234" << QString();
    QTest::newRow("bare secret only") << plain << QString() << "JBSWY3DPEHPK3PXP";
    QTest::newRow("URI and notes") << plain << "a note" << uri;
    QTest::newRow("LF, CR LF and lone CR in notes") << plain << "one\ntwo\r\nthree\rfour\n" << uri;
    QTest::newRow("notes of bars and markers") << plain << "|=X2|=X1||" << QString();
    QTest::newRow("notes beyond the alphabet") << plain << QString::fromUtf8("Ünïcødé 密码 🔑\t€")
                                               << QString();
    QTest::newRow("fields needing the extension")
            << Fields{"Mail", "me@x.org", "p|w", "u"} << "note" << QString();
    QTest::newRow("four empty fields") << Fields{"", "", "", ""} << "only notes" << QString();
    QTest::newRow("notes starting with U+FEFF") << plain << QString(QChar(0xFEFF)) + "x" << QString();
}

void TestStoredLine::newFieldsRoundTrip()
{
    QFETCH(Fields, fields);
    QFETCH(QString, notes);
    QFETCH(QString, otp);
    const PassItem item = entry(fields, notes, otp);
    const QString stored = StoredLine::FromItem(item);
    QCOMPARE(StoredLine::Length(item), stored.size());
    QCOMPARE(six(StoredLine::ToItem(stored)), six(item));
    QCOMPARE(StoredLine::ToFields(stored), fields);
    QVERIFY(!stored.contains(u'\r') && !stored.contains(u'\n'));
    for (QChar c : stored)
        QVERIFY(c.unicode() < 0x80);
    // Eleven pieces: a reader that knows only =X1 (nine) or keeps four pieces
    // reads the approximations, the same four sane fields as ever.
    QCOMPARE(stored.split(u'|').size(), 11);
    QCOMPARE(RecordLine::Split(stored), RecordLine::Split(StoredLine::FromFields(fields)));
}

void TestStoredLine::foreignNotesLinesReadByRecordRule_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("no notes nor one-time password") << "a|b|c|d|=X2|61|62|63|64||";
    QTest::newRow("ten pieces") << "a|b|c|d|=X2|61|62|63|64|6E";
    QTest::newRow("twelve pieces") << "a|b|c|d|=X2|61|62|63|64|6E||";
    QTest::newRow("lower-case hex in notes") << "a|b|c|d|=X2|61|62|63|64|6e|";
    QTest::newRow("invalid utf-8 in notes") << "a|b|c|d|=X2|61|62|63|64|C328|";
    QTest::newRow("approximation disagrees") << "z|b|c|d|=X2|61|62|63|64|6E|";
    QTest::newRow("=X1 marker with eleven pieces") << "a|b|c|d|=X1|61|62|63|64|6E|";
}

void TestStoredLine::foreignNotesLinesReadByRecordRule()
{
    QFETCH(QString, line);
    const PassItem read = StoredLine::ToItem(line);
    QCOMPARE(six(read), six(entry(RecordLine::Split(line))));
}

void TestStoredLine::workedExample()
{
    const PassItem item = entry({"Bank", "ann@x.org", "s3cret", "bank.example"}, "PIN 1234\nAsk for Ann",
                                "JBSWY3DPEHPK3PXP");
    const QString expected = "Bank|ann x.org|s3cret|bank.example|=X2|42616E6B|616E6E40782E6F7267|"
                             "733363726574|62616E6B2E6578616D706C65|50494E20313233340A41736B20666F7220416E6E|"
                             "4A425357593344504548504B33505850";
    QCOMPARE(StoredLine::FromItem(item), expected);
    QCOMPARE(StoredLine::FromFields(RecordLine::Split(expected)),
             QString("Bank|ann x.org|s3cret|bank.example"));
    QCOMPARE(StoredLine::FromItem(entry({"Bank", "ann@x.org", "s3cret", "bank.example"})),
             QString("Bank|ann x.org|s3cret|bank.example|=X1|42616E6B|616E6E40782E6F7267|"
                     "733363726574|62616E6B2E6578616D706C65"));
    QFile format(QStringLiteral(FORMAT_MD_PATH));
    QVERIFY(format.open(QIODevice::ReadOnly));
    const QString doc = QString::fromUtf8(format.readAll()).remove(u'\n');
    QVERIFY2(doc.contains(expected), "docs/FORMAT.md shows another line for the worked example");
}

void TestStoredLine::limits_data()
{
    QTest::addColumn<StoreFormat>("format");
    QTest::addColumn<QString>("site");
    QTest::addColumn<int>("notes");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("taken");
    // site of length S and N notes characters: 3S + 13 + 2N characters.
    QTest::newRow("compatible, 4095") << StoreFormat::Compatible << "ss" << 2038 << 4095 << true;
    QTest::newRow("compatible, 4096") << StoreFormat::Compatible << "s" << 2040 << 4096 << false;
    QTest::newRow("sealed, 65535") << StoreFormat::Sealed << "ss" << 32758 << 65535 << true;
    QTest::newRow("sealed, 65536") << StoreFormat::Sealed << "s" << 32760 << 65536 << false;
}

void TestStoredLine::limits()
{
    QFETCH(StoreFormat, format);
    QFETCH(QString, site);
    QFETCH(int, notes);
    QFETCH(int, length);
    QFETCH(bool, taken);
    const PassItem item = entry({site, "", "", ""}, QString(notes, u'n'));
    QCOMPARE(StoredLine::FromItem(item).size(), length);
    const auto checked = StoredLine::Checked(item, format);
    QCOMPARE(checked.ok(), taken);
    // The writers' way, from the entry in place, draws the same line.
    PassCol entries;
    QVERIFY(entries.Add(item).ok());
    QByteArray line = "before";
    QCOMPARE(StoredLine::Fill(line, entries.At(1), format), taken);
    QCOMPARE(line, taken ? StoredLine::FromItem(item).toLatin1() : QByteArray("before"));
    if (taken)
        return;
    QCOMPARE(checked.error().kind, ErrorKind::TooLong);
    QVERIFY(checked.error().reason.contains('"' + site + '"'));
    if (format == StoreFormat::Compatible) {
        QVERIFY(checked.error().reason.contains("under 4096 characters"));
        QVERIFY(checked.error().reason.contains("Strong encryption"));
    } else {
        QVERIFY(checked.error().reason.contains("65535 bytes"));
    }
}

void TestStoredLine::tooLongNamesEveryEntry()
{
    PassCol entries;
    entries.Add(entry({"Brief", "u", "p", ""}, "a short note"));
    entries.Add(entry({"Long one", "u", "p", ""}, QString(3000, u'x')));
    entries.Add(entry({"Long two", "u", "p", ""}, QString(2100, u'y')));
    const auto refused = StoredLine::TooLong(entries, StoreFormat::Compatible);
    QVERIFY(refused);
    QVERIFY(refused->reason.contains("\"Long one\""));
    QVERIFY(refused->reason.contains("\"Long two\""));
    QVERIFY(!refused->reason.contains("Brief"));
    QVERIFY(!StoredLine::TooLong(entries, StoreFormat::Sealed));
}

// The stored line built from an entry's UTF-8 in place is the one built from
// its item, character for character: plain, extended and with notes, for text
// the cipher carries, text it does not, and text outside the 16-bit range.
void TestStoredLine::lineFromEntryInPlace_data()
{
    QTest::addColumn<PassItem>("item");
    const auto row = [](const char *name, const Fields &f, const QString &notes = {},
                        const QString &otp = {}) { QTest::newRow(name) << entry(f, notes, otp); };
    row("plain", {"Mail", "joe", "Pw1xY", "https://mail.example.com/a?b=c&d=e"});
    row("empty fields", {"Site", "", "", ""});
    row("a separator", {"Site", "a|b", "p", ""});
    row("characters the cipher lacks", {"Site", "joe@example.org", "p-1_Ab3!", "u"});
    row("Latin-1", {"Café", "Jürgen", "pässwörd", "https://café.example"});
    row("three-byte UTF-8", {"日本", "ユーザー", "€uro", ""});
    row("outside the 16-bit range", {"Site 😀", "𝒳", "p😀😀", "u"});
    row("a leading byte-order mark", {QString(QChar(0xFEFF)) + "Site", "u", "p", ""});
    row("control characters", {QString("a") + QChar(0) + "b", "\t", "\r\n", "\x7f"});
    row("notes", {"Site", "u", "p", ""}, "line one\nline two, 😀 and é");
    row("one-time password only", {"Site", "u", "p", ""}, {}, "otpauth://totp/x?secret=ABC");
    row("notes on a plain entry with a separator", {"S|te", "u", "p", "x"}, "n");
}

void TestStoredLine::lineFromEntryInPlace()
{
    QFETCH(PassItem, item);
    PassCol entries;
    QVERIFY(entries.Add(item).ok());
    QByteArray line(8000, 'x');
    QVERIFY(StoredLine::Fill(line, entries.At(1), StoreFormat::Sealed));
    QCOMPARE(QString::fromLatin1(line), StoredLine::FromItem(item));
}

QTEST_APPLESS_MAIN(TestStoredLine)
#include "tst_storedline.moc"
