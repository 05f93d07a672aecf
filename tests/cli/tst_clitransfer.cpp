#include "CliRunner.h"

#include "TestFiles.h"
#include "startup/SharedState.h"
#include "store/StoreKey.h"

#include <QTemporaryDir>
#include <QTest>

// Export and import through the real vaultrine-cli: what an export writes
// comes back exactly, a character the format cannot hold is refused before
// anything is written, and importing the same file twice adds nothing.
namespace {

const QString Key = QStringLiteral("master key");
using Entries = QList<QStringList>;

QByteArray keyLine()
{
    return Key.toUtf8() + '\n';
}

// A compatible store of entries given as site, user name, password, address,
// notes and one-time password.
bool writeEntries(const QString &dir, const Entries &entries)
{
    PassCol col;
    for (const QStringList &f : entries)
        if (!col.Add(PassItem{f[0], f[1], f[2], f[3], {}, f[4], f[5]}))
            return false;
    const auto key = StoreKey::Create(StoreFormat::Compatible, Key);
    return key && SharedState(dir).WriteEncryptedFile(col, key.value()).ok();
}

const QString Totp = QStringLiteral("otpauth://totp/Bank:alice?secret=JBSWY3DPEHPK3PXP");

} // namespace

class TestCliTransfer : public QObject {
    Q_OBJECT
private slots:
    void exportImportsBackExactly_data();
    void exportImportsBackExactly();
    void exportRefusesWhatTheFormatCannotHold_data();
    void exportRefusesWhatTheFormatCannotHold();
    void importingTwiceAddsNothing_data();
    void importingTwiceAddsNothing();
    void importSaysWhatItStoredAndLeftOut_data();
    void importSaysWhatItStoredAndLeftOut();
};

void TestCliTransfer::exportImportsBackExactly_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<Entries>("entries");

    const Entries lineEnds{
            {"Line ends", "u", "p\r\nq", "", "CR LF\r\nlone CR\rLF\n\r\n\r", ""},
            {"Bank", "alice", "pw", "https://bank.example", "", Totp},
    };
    QTest::newRow("KeePass XML: CR LF and a lone CR") << "keepass-xml" << lineEnds;
    QTest::newRow("CSV: CR LF and a lone CR") << "csv" << lineEnds;
    QTest::newRow("CSV: control characters in notes and password")
            << "csv"
            << Entries{{"Controls", "u", "p\x01q", "", "bell \x07 esc \x1B[1m del \x7F nul " + QString(QChar(0)) + " end",
                        ""},
                       {"Quoted", "", "", "", "\"\x02\"\x03\"", ""}};
}

void TestCliTransfer::exportImportsBackExactly()
{
    QFETCH(QString, format);
    QFETCH(Entries, entries);
    QTemporaryDir from;
    QVERIFY(writeEntries(from.path(), entries));
    const CliResult exported = runCli(from.path(), {"export", "--format", format}, keyLine());
    QVERIFY2(exported.status == 0, qPrintable(exported.err));

    QTemporaryDir to;
    const QString file = to.filePath("export");
    QVERIFY(writeBytes(file, exported.out.toUtf8()));
    const CliResult imported = runCli(to.path(), {"import", "--compatible", file}, keyLine() + keyLine());
    QVERIFY2(imported.status == 0, qPrintable(imported.err));
    QCOMPARE(storedFields(to.path(), Key), entries);
}

void TestCliTransfer::exportRefusesWhatTheFormatCannotHold_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("entry");
    QTest::addColumn<QString>("err");

    QTest::newRow("a control character in the notes, as KeePass XML")
            << "keepass-xml" << QStringList{"Bank", "u", "p", "", "a\x01z", ""}
            << "The entry \"Bank\" cannot be exported: the control character U+0001 stands in its "
               "notes, and KeePass XML cannot hold it. Change the notes and export again. Nothing "
               "has been written.";
    QTest::newRow("U+FFFE in the user name, as KeePass XML")
            << "keepass-xml" << QStringList{"Shop", "\uFFFE", "p", "", "", ""}
            << "the character U+FFFE stands in its user name";
    QTest::newRow("U+FFFF in the password, as KeePass XML")
            << "keepass-xml" << QStringList{"Shop", "", "p\uFFFF", "", "", ""}
            << "the character U+FFFF stands in its password";
}

void TestCliTransfer::exportRefusesWhatTheFormatCannotHold()
{
    QFETCH(QString, format);
    QFETCH(QStringList, entry);
    QFETCH(QString, err);
    QTemporaryDir dir;
    QVERIFY(writeEntries(dir.path(), {{"Fine", "", "pw", "", "", ""}, entry}));
    const CliResult r = runCli(dir.path(), {"export", "--format", format}, keyLine());
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QString());
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
}

void TestCliTransfer::importingTwiceAddsNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("added");

    QTest::newRow("CSV: second accounts, a row twice, a counter-based one-time password")
            << QByteArray("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\"\r\n"
                          "\"\",\"Mail\",\"a\",\"1\",\"\",\"\",\"\"\r\n"
                          "\"\",\"Mail\",\"b\",\"2\",\"\",\"\",\"\"\r\n"
                          "\"\",\"MAIL\",\"b\",\"3\",\"\",\"\",\"\"\r\n"
                          "\"\",\"Shop\",\"\",\"4\",\"\",\"\",\"\"\r\n"
                          "\"\",\"shop\",\"\",\"4\",\"\",\"\",\"\"\r\n"
                          "\"\",\"Bank\",\"me\",\"5\",\"\",\"n\",\"otpauth://hotp/B?secret=JBSWY3DP\"\r\n"
                          "\"\",\"\",\"\",\"6\",\"https://www.example.org/\",\"\",\"\"\r\n")
            << 7 << 6;
    QTest::newRow("KeePass XML: the same title in two groups")
            << QByteArray("<?xml version=\"1.0\"?><KeePassFile><Root><Group><Name>R</Name>"
                          "<Entry><String><Key>Title</Key><Value>Bank</Value></String>"
                          "<String><Key>Password</Key><Value>x</Value></String></Entry>"
                          "<Group><Name>Old</Name>"
                          "<Entry><String><Key>Title</Key><Value>Bank</Value></String>"
                          "<String><Key>Password</Key><Value>y</Value></String></Entry>"
                          "</Group></Group></Root></KeePassFile>")
            << 2 << 2;
}

// The store already holds an entry of each name, so that every row is renamed
// on the way in.
void TestCliTransfer::importingTwiceAddsNothing()
{
    QFETCH(QByteArray, file);
    QFETCH(int, rows);
    QFETCH(int, added);
    QTemporaryDir dir;
    QVERIFY(writeEntries(dir.path(), {{"mail", "", "", "", "", ""}, {"Shop", "", "", "", "", ""},
                                      {"Bank", "", "", "", "", ""},
                                      {"www.example.org", "", "", "", "", ""}}));
    const QString path = dir.filePath("export");
    QVERIFY(writeBytes(path, file));
    const CliResult first = runCli(dir.path(), {"import", path}, keyLine());
    QVERIFY2(first.status == 0, qPrintable(first.err));
    const Entries afterFirst = storedFields(dir.path(), Key);
    QCOMPARE(afterFirst.size(), 4 + added);
    const QByteArray stored = readBytes(dir.filePath("Data.txt"));

    const CliResult second = runCli(dir.path(), {"import", path}, keyLine());
    QVERIFY2(second.status == 0, qPrintable(second.err));
    QVERIFY2(second.err.contains(QStringLiteral("; %1 already in the store.").arg(rows)),
             qPrintable(second.err));
    QVERIFY2(!second.err.contains("Renamed"), qPrintable(second.err));
    QCOMPARE(readBytes(dir.filePath("Data.txt")), stored);
}

// The exit status is 0 only when everything of the file is in the store; what
// went into the notes for want of a field is said, what was left out listed.
void TestCliTransfer::importSaysWhatItStoredAndLeftOut_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("status");
    QTest::addColumn<Entries>("stored");
    QTest::addColumn<QStringList>("err");

    QTest::newRow("Apple Passwords: the OTPAuth column is the one-time password")
            << QByteArray("Title,URL,Username,Password,Notes,OTPAuth\n"
                          "Bank,https://bank.example,alice,pw,,") + Totp.toUtf8() + "\n"
            << 0 << Entries{{"Bank", "alice", "pw", "https://bank.example", "", Totp}}
            << QStringList{"Imported 1 entry from the Apple Passwords export."};
    QTest::newRow("a counter-based one-time password kept in the notes is said")
            << QByteArray("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\"\r\n"
                          "\"Root/Web\",\"Mail\",\"me\",\"pw\",\"\",\"\",\"otpauth://hotp/M?secret=JBSWY3DP\"\r\n")
            << 0
            << Entries{{"Mail", "me", "pw", "", "One-time password: otpauth://hotp/M?secret=JBSWY3DP\nGroup: Web", ""}}
            << QStringList{"Stored in the notes under a label, having no field of their own: "
                           "Group (1 entry), One-time password (1 entry)."};
    QTest::newRow("Bitwarden JSON: a counter-based one-time password goes above the group line")
            << QByteArray(R"({"encrypted": false, "folders": [{"id": "f", "name": "Web"}],
                             "items": [{"type": 1, "name": "Mail", "folderId": "f",
                                        "login": {"username": "me", "password": "pw",
                                                  "totp": "otpauth://hotp/M?secret=JBSWY3DP"}}]})")
            << 0
            << Entries{{"Mail", "me", "pw", "",
                        "One-time password: otpauth://hotp/M?secret=JBSWY3DP\nGroup: Web", ""}}
            << QStringList{"Stored in the notes under a label, having no field of their own: "
                           "Group (1 entry), One-time password (1 entry)."};
    QTest::newRow("KeePass XML: a history version listed, exit 4")
            << QByteArray("<?xml version=\"1.0\"?><KeePassFile><Root><Group><Name>R</Name>\n"
                          "<Entry><String><Key>Title</Key><Value>Bank</Value></String>"
                          "<String><Key>Password</Key><Value>x</Value></String>"
                          "<History><Entry/></History></Entry>"
                          "</Group></Root></KeePassFile>")
            << 4 << Entries{{"Bank", "", "x", "", "", ""}}
            << QStringList{"Left out, line 2: \"Bank\" has 1 older version in its history; history "
                           "is not imported.",
                           "Imported 1 entry from the KeePass XML export; 1 item left out, listed "
                           "above."};
    QTest::newRow("NordPass without a type column: a card listed, exit 4")
            << QByteArray("name,url,username,password,note,cardholdername,cardnumber,cvc,"
                          "expirydate,zipcode,folder\n"
                          "Shop,https://shop.example,me,pw,,,,,,,\n"
                          "Visa,,,,,Jo,4111111111111111,123,12/30,,\n")
            << 4 << Entries{{"Shop", "me", "pw", "https://shop.example", "", ""}}
            << QStringList{"Left out, line 3: \"Visa\" is a card; Vaultrine keeps logins and notes "
                           "only."};
    QTest::newRow("a column no layout reads kept in the notes under its header, said, exit 0")
            << QByteArray("name,url,username,password,note,security question\n"
                          "Bank,https://bank.example,me,pw,,first pet\n")
            << 0
            << Entries{{"Bank", "me", "pw", "https://bank.example", "security question: first pet", ""}}
            << QStringList{"Stored in the notes under a label, having no field of their own: "
                           "security question (1 entry).",
                           "Imported 1 entry from the browser export."};
    const QString self = QStringLiteral("{REF:P@I:000102030405060708090A0B0C0D0E0F}");
    QTest::newRow("KeePass XML: a password that refers to itself stored as text, listed once")
            << QByteArray("<?xml version=\"1.0\"?><KeePassFile><Root><Group><Name>R</Name>\n"
                          "<Entry><UUID>AAECAwQFBgcICQoLDA0ODw==</UUID>"
                          "<String><Key>Title</Key><Value>Loop</Value></String>"
                          "<String><Key>Password</Key><Value>")
                       + self.repeated(4).toUtf8()
                       + "</Value></String></Entry></Group></Root></KeePassFile>"
            << 4 << Entries{{"Loop", "", self.repeated(4), "", "", ""}}
            << QStringList{"Left out, line 2: a reference in the password of \"Loop\" leads back "
                                   "to itself (" + self + "), directly or through other "
                                                         "references; it is stored as text.",
                           "Imported 1 entry from the KeePass XML export; 1 item left out, listed "
                           "above."};
}

void TestCliTransfer::importSaysWhatItStoredAndLeftOut()
{
    QFETCH(QByteArray, file);
    QFETCH(int, status);
    QFETCH(Entries, stored);
    QFETCH(QStringList, err);
    QTemporaryDir dir;
    const QString path = dir.filePath("export");
    QVERIFY(writeBytes(path, file));
    const CliResult r = runCli(dir.path(), {"import", "--compatible", path}, keyLine() + keyLine());
    QVERIFY2(r.status == status, qPrintable(r.err));
    QCOMPARE(storedFields(dir.path(), Key), stored);
    for (const QString &line : err)
        QVERIFY2(r.err.contains(line), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TestCliTransfer)
#include "tst_clitransfer.moc"
