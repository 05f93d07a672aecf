#include "CliRunner.h"

#include "TestFiles.h"
#include "crypto/KdfParams.h"
#include "crypto/Totp.h"
#include "startup/SharedState.h"
#include "store/StoreKey.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

// Notes and one-time passwords through the real vaultrine-cli: show, search,
// totp, add and edit, the limits of each format, passwd and check.
namespace {

const QString Key = QStringLiteral("master key");
const QString Uri = QStringLiteral("otpauth://totp/Bank:alice?secret=JBSWY3DPEHPK3PXP&issuer=Bank");
const QString BankNotes = QStringLiteral("line one\nline two\r\nthree");

QByteArray lines(const QStringList &values)
{
    return (values.join(u'\n') + u'\n').toUtf8();
}

// The six fields of the entry under site, joined by tabs; "<none>" without one.
QString entryOf(const QString &dir, const QString &site)
{
    const auto opened = StoreFile::Open(dir + QStringLiteral("/Data.txt"), Key);
    if (!opened)
        return QStringLiteral("<unreadable>");
    const auto item = opened.value().store.entries.Item(site);
    if (!item)
        return QStringLiteral("<none>");
    const PassItem &e = *item.value();
    return QStringList{e.Site, e.UserName, e.PassWord, e.URL, e.Notes, e.Otp}.join(u'\t');
}

} // namespace

class TestCliNotes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void reading_data();
    void reading();
    void totpPrintsTheCurrentCode();
    void writing_data();
    void writing();
    void editKeepsTheFieldsItDoesNotChange();
    void limitOfEachFormat_data();
    void limitOfEachFormat();
    void passwdToCompatibleNamesTooLongEntries();
    void checkNamesHiddenFields_data();
    void checkNamesHiddenFields();

private:
    void writeSample(StoreFormat format);
    QString dir() const { return m_dir->path(); }
    QString dataFile() const { return m_dir->filePath(QStringLiteral("Data.txt")); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCliNotes::initTestCase()
{
    // Sealed stores at the lowest limits, so that opening one stays quick.
    KdfParams::SetDefaultLimitsForTests(KdfParams::MinOps, KdfParams::MinMem);
}

void TestCliNotes::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    writeSample(StoreFormat::Compatible);
}

void TestCliNotes::writeSample(StoreFormat format)
{
    PassCol col;
    col.Add(PassItem{"Bank", "alice", "q8=Tz4.vKm2BankPass99Wr7", "https://bank.example.com/login", {}, BankNotes, Uri});
    col.Add(PassItem{"Wiki", "bob", "Hx9?pL3:nB6=sD", "wiki.local", {}, {}, {}});
    col.Add(PassItem{"Shop", "carol", "V2m.Qe8ShopPass77Jt5?Zk", "", {}, "loyalty card 42", {}});
    const auto key = StoreKey::Create(format, Key);
    QVERIFY(key.ok());
    QVERIFY(SharedState(dir()).WriteEncryptedFile(col, key.value()).ok());
}

void TestCliNotes::reading_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out");

    QTest::newRow("show masks the one-time password, notes last")
            << QStringList{"show", "bank"}
            << "Site: Bank\nUser name: alice\nAddress: https://bank.example.com/login\n"
               "Password: PROTECTED\notp: PROTECTED\nNotes:\n  line one\n  line two\n  three\n";
    QTest::newRow("show --show-password")
            << QStringList{"show", "Bank", "--show-password"}
            << "Site: Bank\nUser name: alice\nAddress: https://bank.example.com/login\n"
               "Password: q8=Tz4.vKm2BankPass99Wr7\notp: " + Uri + "\nNotes:\n  line one\n  line two\n  three\n";
    QTest::newRow("show without notes or one-time password, as before")
            << QStringList{"show", "Wiki"}
            << "Site: Wiki\nUser name: bob\nAddress: wiki.local\nPassword: PROTECTED\n";
    QTest::newRow("--field otp") << QStringList{"show", "Bank", "--field", "otp"} << Uri + "\n";
    QTest::newRow("--field notes, exactly")
            << QStringList{"show", "Bank", "--field", "notes"} << BankNotes + "\n";
    QTest::newRow("search matches notes") << QStringList{"search", "LINE TWO"} << "Bank\n";
    QTest::newRow("search matches notes and fields") << QStringList{"search", "o"}
                                                     << "Bank\nWiki\nShop\n";
}

void TestCliNotes::reading()
{
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    const QByteArray before = readBytes(dataFile());
    const CliResult r = runCli(dir(), args, lines({Key}));
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(r.out, out);
    QCOMPARE(readBytes(dataFile()), before);
}

void TestCliNotes::totpPrintsTheCurrentCode()
{
    const Totp totp = Totp::Parse(Uri).value();
    const qint64 start = QDateTime::currentSecsSinceEpoch();
    const CliResult r = runCli(dir(), {"totp", "bank"}, lines({Key}));
    const qint64 end = QDateTime::currentSecsSinceEpoch();
    QVERIFY2(r.status == 0, qPrintable(r.err));
    const QStringList codes = {totp.CodeAt(start) + "\n", totp.CodeAt(end) + "\n"};
    QVERIFY2(codes.contains(r.out), qPrintable(r.out));

    const CliResult none = runCli(dir(), {"totp", "Wiki"}, lines({Key}));
    QCOMPARE(none.status, 1);
    QVERIFY2(none.err.contains("no one-time password"), qPrintable(none.err));
    QVERIFY(none.out.isEmpty());
}

void TestCliNotes::writing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("notesFile");  // written to notes.txt when not empty
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("entry");  // the six fields by tabs afterwards
    QTest::addColumn<QString>("err");    // part of standard error

    const QString bank = "Bank\talice\tq8=Tz4.vKm2BankPass99Wr7\thttps://bank.example.com/login\t" + BankNotes
            + "\t" + Uri;
    QTest::newRow("add --notes --otp")
            << QStringList{"add", "New", "--notes", "a note", "--otp"}
            << lines({Key, "NewPass1", "JBSWY3DPEHPK3PXP"}) << QByteArray() << 0 << "New"
            << "New\t\tNewPass1\t\ta note\tJBSWY3DPEHPK3PXP" << "";
    QTest::newRow("add: notes from standard input after every password line")
            << QStringList{"add", "New", "--notes-file", "-", "--otp", "--url", "u"}
            << lines({Key, "NewPass1", Uri, "first | line", "", "last"}) << QByteArray() << 0 << "New"
            << "New\t\tNewPass1\tu\tfirst | line\n\nlast\t" + Uri << "";
    QTest::newRow("add --generate: notes right after the master password")
            << QStringList{"add", "New", "--generate", "--notes-file", "-"}
            << lines({Key, "only notes"}) << QByteArray() << 0 << "New" << "*only notes*" << "";
    QTest::newRow("edit --notes-file FILE, CR LF kept, last line end dropped")
            << QStringList{"edit", "bank", "--notes-file", "notes.txt"} << lines({Key})
            << QByteArray("Ünïcødé\r\nsecond\r\n") << 0 << "Bank"
            << "Bank\talice\tq8=Tz4.vKm2BankPass99Wr7\thttps://bank.example.com/login\tÜnïcødé\r\nsecond\t" + Uri
            << "";
    QTest::newRow("edit --notes \"\" removes the notes")
            << QStringList{"edit", "Bank", "--notes", ""} << lines({Key}) << QByteArray() << 0
            << "Bank" << "Bank\talice\tq8=Tz4.vKm2BankPass99Wr7\thttps://bank.example.com/login\t\t" + Uri << "";
    QTest::newRow("edit --otp with an empty answer removes it")
            << QStringList{"edit", "Bank", "--otp"} << lines({Key, ""}) << QByteArray() << 0
            << "Bank" << "Bank\talice\tq8=Tz4.vKm2BankPass99Wr7\thttps://bank.example.com/login\t" + BankNotes + "\t"
            << "";
    QTest::newRow("edit --password --otp: the one-time password after the new password")
            << QStringList{"edit", "Wiki", "--password", "--otp"}
            << lines({Key, "NewWiki12", "GEZDGNBVGY3TQOJQ"}) << QByteArray() << 0 << "Wiki"
            << "Wiki\tbob\tNewWiki12\twiki.local\t\tGEZDGNBVGY3TQOJQ" << "";

    const auto refused = [&](const char *name, const QString &otp, const QString &err) {
        QTest::newRow(name) << QStringList{"edit", "Bank", "--otp"} << lines({Key, otp})
                            << QByteArray() << 1 << "Bank" << bank << err;
    };
    refused("counter-based URI refused", "otpauth://hotp/X?secret=JBSWY3DPEHPK3PXP&counter=1",
            "counter-based");
    refused("secret not base32 refused", "not base32!", "base32");
    refused("algorithm MD5 refused", "otpauth://totp/X?secret=JBSWY3DPEHPK3PXP&algorithm=MD5",
            "MD5");
    refused("nine digits refused", "otpauth://totp/X?secret=JBSWY3DPEHPK3PXP&digits=9", "digits");
    QTest::newRow("--notes and --notes-file together")
            << QStringList{"add", "New", "--notes", "a", "--notes-file", "-"} << lines({Key})
            << QByteArray() << 2 << "New" << "<none>" << "exclude each other";
    QTest::newRow("notes that are not UTF-8")
            << QStringList{"edit", "Bank", "--notes-file", "notes.txt"} << lines({Key})
            << QByteArray("caf\xE9\n") << 1 << "Bank" << bank << "not UTF-8";
    QTest::newRow("standard input ends before the one-time password")
            << QStringList{"add", "New", "--otp"} << lines({Key, "NewPass1"}) << QByteArray() << 1
            << "New" << "<none>" << "standard input ended";
}

void TestCliNotes::writing()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, notesFile);
    QFETCH(int, status);
    QFETCH(QString, site);
    QFETCH(QString, entry);
    QFETCH(QString, err);
    if (!notesFile.isEmpty()) {
        const QString path = m_dir->filePath("notes.txt");
        QVERIFY(writeBytes(path, notesFile));
        args.replace(args.indexOf("notes.txt"), path);
    }
    const QByteArray before = readBytes(dataFile());
    const CliResult r = runCli(dir(), args, input);
    QVERIFY2(r.status == status, qPrintable(r.err));
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    if (entry.startsWith(u'*'))
        QVERIFY2(entryOf(dir(), site).contains(entry.mid(1).chopped(1)), qPrintable(entryOf(dir(), site)));
    else
        QCOMPARE(entryOf(dir(), site), entry);
    if (status != 0)
        QCOMPARE(readBytes(dataFile()), before);
}

void TestCliNotes::editKeepsTheFieldsItDoesNotChange()
{
    const CliResult r = runCli(dir(), {"edit", "Wiki", "--username", "robert"}, lines({Key}));
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(entryOf(dir(), "Bank"),
             "Bank\talice\tq8=Tz4.vKm2BankPass99Wr7\thttps://bank.example.com/login\t" + BankNotes + "\t" + Uri);
    QCOMPARE(entryOf(dir(), "Shop"), QString("Shop\tcarol\tV2m.Qe8ShopPass77Jt5?Zk\t\tloyalty card 42\t"));
    const CliResult renamed = runCli(dir(), {"edit", "Bank", "--site", "Bank 2"}, lines({Key}));
    QVERIFY2(renamed.status == 0, qPrintable(renamed.err));
    QCOMPARE(entryOf(dir(), "Bank 2"),
             "Bank 2\talice\tq8=Tz4.vKm2BankPass99Wr7\thttps://bank.example.com/login\t" + BankNotes + "\t" + Uri);
}

void TestCliNotes::limitOfEachFormat_data()
{
    QTest::addColumn<StoreFormat>("format");
    QTest::addColumn<int>("notes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");
    // The entry's line takes 37 characters and two for each notes character.
    QTest::newRow("compatible takes 4095") << StoreFormat::Compatible << 2029 << 0 << "";
    QTest::newRow("compatible refuses 4097 and suggests strong encryption")
            << StoreFormat::Compatible << 2030 << 1 << "under 4096 characters";
    QTest::newRow("sealed takes what compatible refuses") << StoreFormat::Sealed << 2030 << 0 << "";
    QTest::newRow("sealed refuses over 65535 bytes") << StoreFormat::Sealed << 32800 << 1
                                                      << "65535 bytes";
}

void TestCliNotes::limitOfEachFormat()
{
    QFETCH(StoreFormat, format);
    QFETCH(int, notes);
    QFETCH(int, status);
    QFETCH(QString, err);
    writeSample(format);
    const QByteArray before = readBytes(dataFile());
    const CliResult r = runCli(dir(), {"add", "Long", "--notes-file", "-"},
                               lines({Key, "New1", QString(notes, u'n')}));
    QVERIFY2(r.status == status, qPrintable(r.err));
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    if (status == 0) {
        QCOMPARE(entryOf(dir(), "Long").section(u'\t', 4, 4).size(), notes);
        return;
    }
    QVERIFY(r.err.contains("\"Long\""));
    if (format == StoreFormat::Compatible)
        QVERIFY(r.err.contains("Strong encryption"));
    QCOMPARE(readBytes(dataFile()), before);
}

void TestCliNotes::passwdToCompatibleNamesTooLongEntries()
{
    PassCol col;
    col.Add(PassItem{"Brief", "u", "BriefPass1", "", {}, "fine", {}});
    col.Add(PassItem{"Essay", "u", "EssayPass1", "", {}, QString(3000, u'e'), {}});
    col.Add(PassItem{"Novel", "u", "NovelPass1", "", {}, QString(5000, u'n'), {}});
    const auto key = StoreKey::Create(StoreFormat::Sealed, Key);
    QVERIFY(key.ok());
    QVERIFY(SharedState(dir()).WriteEncryptedFile(col, key.value()).ok());
    const QByteArray before = readBytes(dataFile());
    // Refused before the new master password is asked for: input holds none.
    const CliResult r = runCli(dir(), {"passwd", "--compatible"}, lines({Key}));
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("\"Essay\"") && r.err.contains("\"Novel\""), qPrintable(r.err));
    QVERIFY(!r.err.contains("Brief"));
    QVERIFY(r.err.contains("Nothing has been changed"));
    QCOMPARE(readBytes(dataFile()), before);
}

void TestCliNotes::checkNamesHiddenFields_data()
{
    QTest::addColumn<StoreFormat>("format");
    QTest::addColumn<QStringList>("named");
    QTest::newRow("compatible") << StoreFormat::Compatible
                                << QStringList{"Entry \"Bank\": older readers and earlier versions "
                                               "of Vaultrine cannot see its notes and one-time "
                                               "password",
                                               "Entry \"Shop\": older readers and earlier versions "
                                               "of Vaultrine cannot see its notes,"};
    QTest::newRow("sealed") << StoreFormat::Sealed << QStringList();
}

void TestCliNotes::checkNamesHiddenFields()
{
    QFETCH(StoreFormat, format);
    QFETCH(QStringList, named);
    writeSample(format);
    const CliResult r = runCli(dir(), {"check"}, lines({Key}));
    QCOMPARE(r.status, named.isEmpty() ? 0 : 3);
    for (const QString &finding : named)
        QVERIFY2(r.out.contains(finding), qPrintable(r.out));
    QCOMPARE(r.out.count("cannot see its"), named.size());
    QVERIFY(!r.out.contains("Wiki\": older"));
}

QTEST_GUILESS_MAIN(TestCliNotes)
#include "tst_clinotes.moc"
