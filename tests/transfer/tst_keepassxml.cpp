#include "transfer/ImportFile.h"
#include "transfer/KeePassXmlReader.h"
#include "transfer/KeePassXmlWriter.h"

#include <QTest>

// KeePass 2 XML: every entry of every group with its notes and one-time
// password (KeePassXC's, KeePass 2's and its plug-ins'), references resolved,
// the recycle bin, history and attachments listed as left out, no entity but
// XML's own, groups nested within bounds; and what the writer writes reads back
// whole, or is refused.
class TestKeePassXml : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void refused_data();
    void refused();
    void writtenReadsBack();
    void writerRefuses_data();
    void writerRefuses();
    void groupLineBecomesGroup();
};

// line, site, user name, password, address, notes, one-time password
using Rows = QList<QStringList>;
Q_DECLARE_METATYPE(Transfer::Record)

namespace {

QString entry(const QString &title, const QString &extra = QString())
{
    return QStringLiteral("<Entry><UUID>AAAAAAAAAAAAAAAAAAAAAA==</UUID>"
                          "<String><Key>Title</Key><Value>%1</Value></String>"
                          "<String><Key>UserName</Key><Value>u</Value></String>"
                          "<String><Key>Password</Key><Value ProtectInMemory=\"True\">p</Value>"
                          "</String>%2</Entry>")
            .arg(title, extra);
}

using KeePassXmlReader::MaxGroupDepth;

// Groups nested levels deep, each opening on a line of its own (the root
// group on line 3), with the innermost content.
QString nested(int levels, const QString &eachGroup, const QString &innermost)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n<KeePassFile><Root>");
    for (int i = 0; i < levels; ++i)
        xml += QStringLiteral("\n<Group>") + eachGroup;
    xml += innermost;
    for (int i = 0; i < levels; ++i)
        xml += QStringLiteral("</Group>");
    return xml + QStringLiteral("</Root></KeePassFile>");
}

QString file(const QString &groups, const QString &recycleBin = QString())
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<KeePassFile><Meta><Generator>x</Generator>"
                          "<RecycleBinUUID>%2</RecycleBinUUID></Meta><Root>"
                          "<Group><Name>Passwords</Name>%1</Group>"
                          "<DeletedObjects/></Root></KeePassFile>")
            .arg(groups, recycleBin.isEmpty() ? QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA==") : recycleBin);
}

QString field(const QString &key, const QString &value)
{
    return QStringLiteral("<String><Key>%1</Key><Value>%2</Value></String>").arg(key, value);
}

// An entry with its own UUID (base64) and fields.
QString entryWith(const QString &uuid, const QString &fields)
{
    return QStringLiteral("<Entry><UUID>%1</UUID>%2</Entry>").arg(uuid, fields);
}

QString uri(const QString &title, const QString &secret, const QString &rest = QString())
{
    return QStringLiteral("otpauth://totp/%1:u?secret=%2").arg(title, secret)
            + (rest.isEmpty() ? QStringLiteral("&period=30&digits=6&algorithm=SHA1") : rest);
}

// The UUID of entry number n as the file writes it, and a reference to its field.
QString uuidOf(int n)
{
    return QString::fromLatin1(QByteArray(16, char(n)).toBase64());
}

QString ref(char wanted, int n)
{
    return QStringLiteral("{REF:%1@I:%2}")
            .arg(QChar::fromLatin1(wanted))
            .arg(QString::fromLatin1(QByteArray(16, char(n)).toHex().toUpper()));
}

// Entries 0 to last titled "E0"... whose passwords each hold the one before
// four times, the first holding first.
QString fanOut(int last, const QString &first)
{
    QString entries = entryWith(uuidOf(0), field("Title", "E0") + field("Password", first));
    for (int n = 1; n <= last; ++n)
        entries += entryWith(uuidOf(n), field("Title", QStringLiteral("E%1").arg(n))
                                                 + field("Password", ref('P', n - 1).repeated(4)));
    return entries;
}

const QString Rfc = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");

Rows rowsOf(const Transfer::ReadResult &read)
{
    Rows rows;
    for (const Transfer::Record &r : read.records)
        rows << QStringList{QString::number(r.line), r.site, r.userName, r.password, r.url,
                            r.notes, r.otp};
    return rows;
}

} // namespace

void TestKeePassXml::read_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QStringList>("leftOut");

    QTest::newRow("the same title in two groups, group paths below the root")
            << file(entry("Mail") + "<Group><Name>Web</Name>" + entry("Mail")
                    + "<Group><Name>Old</Name>" + entry("Forum") + "</Group></Group>")
            << Rows{{"2", "Mail", "u", "p", "", "", ""},
                    {"2", "Mail", "u", "p", "", "Group: Web", ""},
                    {"2", "Forum", "u", "p", "", "Group: Web/Old", ""}}
            << QStringList{};
    QTest::newRow("notes, otp, further fields; history listed")
            << file(entry("Bank",
                          "<String><Key>Notes</Key><Value>line 1\nline 2</Value></String>"
                          "<String><Key>otp</Key><Value>otpauth://totp/B?secret=JBSWY3DPEHPK3PXP"
                          "&amp;digits=8</Value></String>"
                          "<String><Key>URL</Key><Value>https://b.example</Value></String>"
                          "<String><Key>PIN</Key><Value>1234</Value></String>"
                          "<History>" + entry("Old bank") + "</History>"))
            << Rows{{"2", "Bank", "u", "p", "https://b.example", "line 1\nline 2\nPIN: 1234",
                     "otpauth://totp/B?secret=JBSWY3DPEHPK3PXP&digits=8"}}
            << QStringList{"\"Bank\" has 1 older version in its history; history is not imported."};
    QTest::newRow("the predefined entities and character references")
            << file(entry("E", "<String><Key>Notes</Key><Value>&lt;&amp;&gt;&quot;&apos;&#13;"
                               "&#x1F511;</Value></String>"))
            << Rows{{"2", "E", "u", "p", "", "<&>\"'\r\U0001F511", ""}} << QStringList{};
    QTest::newRow("groups nested 256 levels deep, the root the first")
            << nested(MaxGroupDepth, "<Name>g</Name>", entry("Deep"))
            << Rows{{QString::number(MaxGroupDepth + 2), "Deep", "u", "p", "",
                     "Group: " + QStringList(MaxGroupDepth - 1, "g").join(u'/'), ""}}
            << QStringList{};
    QTest::newRow("the recycle bin and the groups in it left out, listed")
            << file(entry("Live") + "<Group><UUID>AQIDBAUGBwgJCgsMDQ4PEA==</UUID>"
                    "<Name>Recycle Bin</Name>" + entry("Gone") + "<Group><UUID>"
                    "AAAAAAAAAAAAAAAAAAAAAQ==</UUID><Name>Old</Name>" + entry("Gone too")
                    + "</Group></Group><Group><Name>Web</Name>" + entry("Kept") + "</Group>",
                    "AQIDBAUGBwgJCgsMDQ4PEA==")
            << Rows{{"2", "Live", "u", "p", "", "", ""},
                    {"2", "Kept", "u", "p", "", "Group: Web", ""}}
            << QStringList{"\"Gone\" is in the recycle bin; deleted entries are not imported.",
                           "\"Gone too\" is in the recycle bin; deleted entries are not imported."};
    QTest::newRow("tags and custom fields before the group; history and attachments listed")
            << file("<Group><Name>Web</Name>"
                    + entry("Mail", field("PIN", "77") + "<Tags>work;mail</Tags>"
                                    "<Binary><Key>scan.pdf</Key><Value Ref=\"0\"/></Binary>"
                                    "<Binary><Key>key.asc</Key><Value Ref=\"1\"/></Binary>"
                                    "<History>" + entry("Mail") + entry("Mail") + "</History>")
                    + "</Group>")
            << Rows{{"2", "Mail", "u", "p", "", "PIN: 77\nTags: work;mail\nGroup: Web", ""}}
            << QStringList{"\"Mail\" has 2 older versions in its history; history is not imported.",
                           "the attachment \"scan.pdf\" of \"Mail\" is not imported; save it from "
                           "the keeper that wrote the file.",
                           "the attachment \"key.asc\" of \"Mail\" is not imported; save it from "
                           "the keeper that wrote the file."};
    QTest::newRow("field references resolved by UUID and by search, further down the file too")
            << file(entryWith("AAAAAAAAAAAAAAAAAAAAAg==",
                              field("Title", "Shop") + field("UserName", "{REF:U@T:main acc}")
                                      + field("Password", "pre-{REF:P@I:000102030405060708090A0B0C0D0E0F}")
                                      + field("URL", "{REF:A@I:FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF}")
                                      + field("Notes", "{REF:N@O:blue}"))
                    + entryWith("AAECAwQFBgcICQoLDA0ODw==",
                                field("Title", "Main account") + field("UserName", "me")
                                        + field("Password", "{REF:T@U:me}!")
                                        + field("Notes", "shared") + field("Colour", "blue")))
            << Rows{{"2", "Shop", "me", "pre-Main account!",
                     "{REF:A@I:FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF}", "shared", ""},
                    {"2", "Main account", "me", "Main account!", "", "shared\nColour: blue", ""}}
            << QStringList{"a reference in the address of \"Shop\" names an entry that is not in "
                           "the file ({REF:A@I:FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF}); it is stored "
                           "as text."};
    const QString self = ref('P', 1);
    QTest::newRow("a field that refers to itself four times, listed once")
            << file(entryWith(uuidOf(1), field("Title", "Loop") + field("UserName", ref('U', 1))
                                                 + field("Password", "x" + self.repeated(4))))
            << Rows{{"2", "Loop", ref('U', 1), "x" + self.repeated(4), "", "", ""}}
            << QStringList{"a reference in the user name of \"Loop\" leads back to itself (" + ref('U', 1)
                                   + "), directly or through other references; it is stored "
                                     "as text.",
                           "a reference in the password of \"Loop\" leads back to itself (" + self
                                   + "), directly or through other references; it is stored "
                                     "as text."};
    QTest::newRow("two entries that refer to each other, a third that refers to one of them")
            << file(entryWith(uuidOf(1), field("Title", "A") + field("Password", ref('P', 2)))
                    + entryWith(uuidOf(2), field("Title", "B") + field("Password", "b" + ref('P', 1)))
                    + entryWith(uuidOf(3), field("Title", "C") + field("UserName", ref('T', 1))
                                                   + field("Password", ref('P', 2))))
            << Rows{{"2", "A", "", ref('P', 2), "", "", ""},
                    {"2", "B", "", "b" + ref('P', 1), "", "", ""},
                    {"2", "C", "A", "b" + ref('P', 1), "", "", ""}}
            << QStringList{"a reference in the password of \"A\" leads back to itself (" + ref('P', 2)
                                   + "), directly or through other references; it is stored "
                                     "as text.",
                           "a reference in the password of \"B\" leads back to itself (" + ref('P', 1)
                                   + "), directly or through other references; it is stored "
                                     "as text."};
    QString chain = entryWith(uuidOf(0), field("Title", "E0") + field("UserName", "end"));
    Rows chained{{"2", "E0", "end", "", "", "", ""}};
    for (int n = 1; n <= 12; ++n) {
        chain += entryWith(uuidOf(n), field("Title", QStringLiteral("E%1").arg(n))
                                              + field("UserName", ref('U', n - 1) + "."));
        chained << QStringList{"2", QStringLiteral("E%1").arg(n),
                               "end" + QString(".").repeated(n), "", "", "", ""};
    }
    QTest::newRow("a chain of 12 references resolves") << file(chain) << chained << QStringList{};
    Rows fanned;
    for (int n = 0; n <= 7; ++n)
        fanned << QStringList{"2", QStringLiteral("E%1").arg(n),
                              "", QString("ab").repeated(1 << (2 * n)), "", "", ""};
    QTest::newRow("each of 8 entries holds the one before four times")
            << file(fanOut(7, "ab")) << fanned << QStringList{};
    // 1,024 characters four times over and over: the eighth entry would add
    // 16 Mi characters, 32 MiB, past the bound with all before it.
    const QString kilo(1024, u'k');
    Rows bounded;
    for (int n = 0; n <= 6; ++n)
        bounded << QStringList{"2", QStringLiteral("E%1").arg(n), "",
                               kilo.repeated(1 << (2 * n)), "", "", ""};
    bounded << QStringList{"2", "E7", "", ref('P', 6).repeated(4), "", "", ""}
            << QStringList{"2", "E8", "", ref('P', 6).repeated(16), "", "", ""};
    QTest::newRow("references that resolve to more than the bound are stored as text")
            << file(fanOut(8, kilo)) << bounded
            << QStringList{"the references in the password of \"E7\" resolve to more text than "
                           "Vaultrine resolves in one file (16 MiB in all); they are stored as "
                           "text."};
    QTest::newRow("one-time passwords of KeePass 2, KeeOtp, KeeTrayTOTP and KeePassXC")
            << file(entry("Base32", field("TimeOtp-Secret-Base32", "JBSW Y3DP EHPK 3PXP")
                                            + field("TimeOtp-Length", "8")
                                            + field("TimeOtp-Period", "60")
                                            + field("TimeOtp-Algorithm", "HMAC-SHA-256"))
                    + entry("Utf8", field("TimeOtp-Secret", "12345678901234567890"))
                    + entry("Hex", field("TimeOtp-Secret-Hex",
                                         "3132333435363738393031323334353637383930"))
                    + entry("Base64", field("TimeOtp-Secret-Base64",
                                            "MTIzNDU2Nzg5MDEyMzQ1Njc4OTA=")
                                              + field("TimeOtp-Algorithm", "HMAC-SHA-512"))
                    + entry("KeeOtp", field("otp", "key=JBSWY3DPEHPK3PXP&amp;size=8&amp;step=60"))
                    + entry("Tray", field("TOTP Seed", "JBSWY3DPEHPK3PXP")
                                            + field("TOTP Settings", "45;7"))
                    + entry("XC", field("otp", "otpauth://totp/XC?secret=JBSWY3DPEHPK3PXP")
                                          + field("TimeOtp-Secret", "other")))
            << Rows{{"2", "Base32", "u", "p", "", "",
                     uri("Base32", "JBSWY3DPEHPK3PXP", "&period=60&digits=8&algorithm=SHA256")},
                    {"2", "Utf8", "u", "p", "", "", uri("Utf8", Rfc)},
                    {"2", "Hex", "u", "p", "", "", uri("Hex", Rfc)},
                    {"2", "Base64", "u", "p", "", "",
                     uri("Base64", Rfc, "&period=30&digits=6&algorithm=SHA512")},
                    {"2", "KeeOtp", "u", "p", "", "",
                     uri("KeeOtp", "JBSWY3DPEHPK3PXP", "&period=60&digits=8&algorithm=SHA1")},
                    {"2", "Tray", "u", "p", "", "",
                     uri("Tray", "JBSWY3DPEHPK3PXP", "&period=45&digits=7&algorithm=SHA1")},
                    {"2", "XC", "u", "p", "", "TimeOtp-Secret: other",
                     "otpauth://totp/XC?secret=JBSWY3DPEHPK3PXP"}}
            << QStringList{};
}

void TestKeePassXml::read()
{
    QFETCH(QString, xml);
    QFETCH(Rows, rows);
    QFETCH(QStringList, leftOut);
    const auto read = KeePassXmlReader::Read(xml);
    QVERIFY2(read, qPrintable(read ? QString() : read.error().reason));
    QCOMPARE(rowsOf(read.value()), rows);
    QStringList reasons;
    for (const Transfer::LeftOut &item : read.value().leftOut)
        reasons << item.reason;
    QCOMPARE(reasons, leftOut);
}

void TestKeePassXml::refused_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("reason");

    QTest::newRow("not KeePass XML") << "<html><body/></html>" << "line 1: the file is XML but not";
    QTest::newRow("cut short") << file(entry("A")).left(200) << "line 2: ";
    QTest::newRow("an entity that expands without bound")
            << QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE KeePassFile ["
                              "<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                              "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                              "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                              "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                              "]><KeePassFile><Root><Group><Name>R</Name>")
                       + entry("E", "<String><Key>Notes</Key><Value>&d;</Value></String>")
                       + "</Group></Root></KeePassFile>"
            << "line 1: ";
    QTest::newRow("an external entity is not loaded")
            << QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE KeePassFile ["
                              "<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                              "<KeePassFile><Root><Group><Name>R</Name>")
                       + entry("E", "<String><Key>Notes</Key><Value>&x;</Value></String>")
                       + "</Group></Root></KeePassFile>"
            << "line 1: ";
    QTest::newRow("an entity declared inside, which would stand in for its reference")
            << QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE KeePassFile [<!ENTITY n \"note\">"
                              "]><KeePassFile><Root><Group><Name>R</Name>")
                       + entry("E", "<String><Key>Notes</Key><Value>&n;</Value></String>")
                       + "</Group></Root></KeePassFile>"
            << "line 1: the file declares the entity n. Vaultrine reads no entity but";
    QTest::newRow("an entity not declared, under a DTD outside the file")
            << QStringLiteral("<?xml version=\"1.0\"?>\n<!DOCTYPE KeePassFile SYSTEM \"k.dtd\">\n"
                              "<KeePassFile><Root><Group><Name>R</Name>\n")
                       + entry("E", "<String><Key>Notes</Key><Value>ab&secret;cd</Value></String>")
                       + "</Group></Root></KeePassFile>"
            << "line 4: the file refers to the entity &secret;, which it does not declare.";
    QTest::newRow("groups nested one level too deep")
            << nested(MaxGroupDepth + 1, "<Name>g</Name>", entry("Deep"))
            << "line 259: the groups nest deeper than 256 levels";
    QTest::newRow("30,000 nested groups, refused at the first too deep")
            << nested(30000, QString(), QString()) << "line 259: the groups nest deeper";
    QTest::newRow("a value still encrypted: the XML inside a database")
            << file(entry("A", "<String><Key>Secret</Key>\n<Value Protected=\"True\">"
                               "q83vASNFZ4k=</Value></String>"))
            << "line 3: the value of \"Secret\" is marked Protected and is still "
               "encrypted: the file is the XML inside a KeePass database, not an export. Import "
               "the .kdbx database itself, or export it as XML";
    QTest::newRow("an entity reference in an element that is skipped")
            << QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE KeePassFile SYSTEM \"k.dtd\">"
                              "<KeePassFile><Meta>\n<Generator>&x;</Generator></Meta>"
                              "</KeePassFile>")
            << "line 2: the file refers to the entity &x;";
}

void TestKeePassXml::refused()
{
    QFETCH(QString, xml);
    QFETCH(QString, reason);
    const auto read = KeePassXmlReader::Read(xml);
    QVERIFY2(!read, qPrintable(read ? rowsOf(read.value()).value(0).join(u'|') : QString()));
    QVERIFY2(read.error().reason.startsWith(reason), qPrintable(read.error().reason));
}

void TestKeePassXml::writtenReadsBack()
{
    const QString tooDeep = "Group: " + QStringList(MaxGroupDepth, "g").join(u'/');
    const QList<Transfer::Record> records{
            {"Tricky <&> \"quotes\"", "ü@ß.de", "p<w>&'\"", "https://x.example/?a=1&b=2",
             "two\nlines\tand a tab", "otpauth://totp/X?secret=JBSWY3DPEHPK3PXP", 0},
            {"Plain", "", "", "", "", "", 0},
            {"Line ends", "u\r", "\rp\r\n", "", "CR LF\r\nlone CR\rLF\n\r\n\r", "", 0},
            {"Deeper than groups go", "", "", "", tooDeep, "", 0},
            {"Everything XML holds", "\u0085\u00A0", "\uFFFD\U0010FFFF", "", "\uE000\uD7FF", "", 0},
    };
    const auto written = KeePassXmlWriter::Write(records);
    QVERIFY2(written, qPrintable(written ? QString() : written.error().reason));
    const auto read = ImportFile::Read(written.value().toUtf8());
    QVERIFY2(read, qPrintable(read ? QString() : read.error().reason));
    QCOMPARE(read.value().records.size(), records.size());
    for (qsizetype i = 0; i < records.size(); ++i)
        QVERIFY2(read.value().records[i].SameFields(records[i]), qPrintable(records[i].site));
}

// What XML 1.0 cannot hold is refused with the entry and the field, never
// dropped: nothing is written.
void TestKeePassXml::writerRefuses_data()
{
    QTest::addColumn<Transfer::Record>("record");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a control character in the notes")
            << Transfer::Record{"Bank", "u", "p", "", "a\x01z", "", 0}
            << "The entry \"Bank\" cannot be exported: the control character U+0001 stands in "
               "its notes, and KeePass XML cannot hold it.";
    QTest::newRow("NUL in the site") << Transfer::Record{QString::fromUtf8("A\0B", 3), "", "", "", "", "", 0}
                                     << "the control character U+0000 stands in its site,";
    QTest::newRow("escape in the password")
            << Transfer::Record{"E", "", "\x1B[0m", "", "", "", 0}
            << "the control character U+001B stands in its password,";
    QTest::newRow("U+FFFE in the user name") << Transfer::Record{"F", "\uFFFE", "", "", "", "", 0}
                                             << "the character U+FFFE stands in its user name,";
    QTest::newRow("U+FFFF in the address") << Transfer::Record{"F", "", "", "x\uFFFF", "", "", 0}
                                           << "the character U+FFFF stands in its address,";
    QTest::newRow("a lone surrogate in the one-time password")
            << Transfer::Record{"S", "", "", "", "", QString(QChar(0xD83D)) + "x", 0}
            << "the lone surrogate U+D83D (half of a character) stands in its one-time "
               "password,";
}

void TestKeePassXml::writerRefuses()
{
    QFETCH(Transfer::Record, record);
    QFETCH(QString, reason);
    const auto written = KeePassXmlWriter::Write({{"Fine", "", "", "", "", "", 0}, record});
    QVERIFY(!written);
    QVERIFY2(written.error().reason.contains(reason), qPrintable(written.error().reason));
}

// A group path that an import appended to the notes is a group again on the
// way out, so that a KeePassXC database comes back with its notes unchanged.
void TestKeePassXml::groupLineBecomesGroup()
{
    const QList<Transfer::Record> records{
            {"Mail", "alice", "p", "", "line 1\nGroup: Web/Old", "", 0},
            {"Mail (bob)", "bob", "p", "", "Group: Mail", "", 0},
            {"Top", "", "p", "", "Group: is only text here\nmore", "", 0},
    };
    const QString xml = KeePassXmlWriter::Write(records).value();
    QCOMPARE(xml.count(u"<Name>"), 4);
    const auto read = KeePassXmlReader::Read(xml);
    QVERIFY(read);
    QStringList notes;
    for (const Transfer::Record &r : read.value().records)
        notes << r.site + u'=' + r.notes;
    QCOMPARE(notes, (QStringList{"Top=Group: is only text here\nmore",
                                 "Mail=line 1\nGroup: Web/Old", "Mail (bob)=Group: Mail"}));
}

QTEST_APPLESS_MAIN(TestKeePassXml)
#include "tst_keepassxml.moc"
