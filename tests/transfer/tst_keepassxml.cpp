#include "transfer/ImportFile.h"
#include "transfer/KeePassXmlReader.h"
#include "transfer/KeePassXmlWriter.h"

#include <QTest>

// KeePass 2 XML: every entry of every group with its notes and one-time
// password, history left aside, entities kept in bounds; and what the writer
// writes reads back whole.
class TestKeePassXml : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void refused_data();
    void refused();
    void writtenReadsBack();
    void groupLineBecomesGroup();
};

// line, site, user name, password, address, notes, one-time password
using Rows = QList<QStringList>;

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

QString file(const QString &groups)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                          "<KeePassFile><Meta><Generator>x</Generator></Meta><Root>"
                          "<Group><Name>Passwords</Name>%1</Group>"
                          "<DeletedObjects/></Root></KeePassFile>")
            .arg(groups);
}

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

    QTest::newRow("the same title in two groups, group paths below the root")
            << file(entry("Mail") + "<Group><Name>Web</Name>" + entry("Mail")
                    + "<Group><Name>Old</Name>" + entry("Forum") + "</Group></Group>")
            << Rows{{"2", "Mail", "u", "p", "", "", ""},
                    {"2", "Mail", "u", "p", "", "Group: Web", ""},
                    {"2", "Forum", "u", "p", "", "Group: Web/Old", ""}};
    QTest::newRow("notes, otp, further fields; history not imported")
            << file(entry("Bank",
                          "<String><Key>Notes</Key><Value>line 1\nline 2</Value></String>"
                          "<String><Key>otp</Key><Value>otpauth://totp/B?secret=JBSWY3DPEHPK3PXP"
                          "&amp;digits=8</Value></String>"
                          "<String><Key>URL</Key><Value>https://b.example</Value></String>"
                          "<String><Key>PIN</Key><Value>1234</Value></String>"
                          "<History>" + entry("Old bank") + "</History>"))
            << Rows{{"2", "Bank", "u", "p", "https://b.example", "line 1\nline 2\nPIN: 1234",
                     "otpauth://totp/B?secret=JBSWY3DPEHPK3PXP&digits=8"}};
    QTest::newRow("an entity declared inside stays within its limit")
            << QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE KeePassFile [<!ENTITY n \"note\">"
                              "]><KeePassFile><Root><Group><Name>R</Name>")
                       + entry("E", "<String><Key>Notes</Key><Value>&n;</Value></String>")
                       + "</Group></Root></KeePassFile>"
            << Rows{{"1", "E", "u", "p", "", "note", ""}};
}

void TestKeePassXml::read()
{
    QFETCH(QString, xml);
    QFETCH(Rows, rows);
    const auto read = KeePassXmlReader::Read(xml);
    QVERIFY2(read, qPrintable(read ? QString() : read.error().reason));
    QCOMPARE(rowsOf(read.value()), rows);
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
    const QList<Transfer::Record> records{
            {"Tricky <&> \"quotes\"", "ü@ß.de", "p<w>&'\"", "https://x.example/?a=1&b=2",
             "two\nlines\tand a tab", "otpauth://totp/X?secret=JBSWY3DPEHPK3PXP", 0},
            {"Plain", "", "", "", "", "", 0},
    };
    const auto read = ImportFile::Read(KeePassXmlWriter::Write(records).toUtf8());
    QVERIFY2(read, qPrintable(read ? QString() : read.error().reason));
    QCOMPARE(read.value().records.size(), records.size());
    for (qsizetype i = 0; i < records.size(); ++i)
        QVERIFY2(read.value().records[i].SameFields(records[i]), qPrintable(records[i].site));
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
    const QString xml = KeePassXmlWriter::Write(records);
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
