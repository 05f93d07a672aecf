#include "CliRunner.h"

#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

// The exports that are not a CSV file with a header, imported through the
// real vaultrine-cli into a new store: the entries it holds afterwards, what
// is listed as left out, and the exit status; a header-less file is refused
// without --format, naming it.
namespace {

const QString Key = QStringLiteral("master key");
const QString T = QStringLiteral("JBSWY3DPEHPK3PXP");
using Entries = QList<QStringList>;

QByteArray twoKeyLines()
{
    return (Key + u'\n' + Key + u'\n').toUtf8();
}

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(FIXTURES "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A 1PUX archive holding the fixture's export.data, written by libzip.
QByteArray onePux(const QString &dir)
{
    const QString path = dir + QStringLiteral("/export.1pux");
    const QByteArray data = fixture(QStringLiteral("onepassword-export.data"));
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return {};
    zip_source_t *source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
    if (zip_file_add(archive, "export.data", source, 0) < 0)
        zip_source_free(source);
    if (zip_close(archive) != 0)
        return {};
    return readBytes(path);
}

} // namespace

class TestCliImportFormats : public QObject {
    Q_OBJECT
private slots:
    void imports_data();
    void imports();
    void refusedWritesNothing_data();
    void refusedWritesNothing();
};

void TestCliImportFormats::imports_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QStringList>("said");

    QTest::newRow("Keeper with --format keeper: a card left out, exit 4")
            << "keeper.csv" << QStringList{"--format", "keeper"} << 4
            << Entries{{"Twitter", "me@example.com", "123456", "https://twitter.com",
                        "These are some notes\nAPI Key: 5555\nGroup: Personal/Social",
                        "otpauth://totp/Keeper:me@example.com?secret=" + T + "&issuer=Keeper"},
                       {"Bank", "jdoe", "pa,ss\"w", "https://bank.example",
                        "two\nlines\nGroup: Personal/Family", ""}}
            << QStringList{"Left out, line 4: \"Visa\" is a record of type bankCard; Vaultrine "
                           "keeps logins and notes only.",
                           "Imported 2 entries from the Keeper export; 1 item left out, listed "
                           "above."};
    QTest::newRow("Dashlane's older file with --format dashlane-legacy")
            << "dashlane-legacy.csv" << QStringList{"--format", "dashlane-legacy"} << 4
            << Entries{{"Example", "me", "pw", "example.com", "", ""},
                       {"Forum", "fan", "p,w", "https://forum.example", "a \"quoted\" note", ""}}
            << QStringList{"Left out, line 3: the row has 6 fields"};
    QTest::newRow("Bitwarden JSON: items without a line are listed by title, what went into the "
                  "notes said")
            << "bitwarden.json" << QStringList{} << 4
            << Entries{{"Twitter", "me@example.com", "pw1", "https://twitter.com",
                        "personal account\nURL: https://x.com\nNickname: birdy\n"
                        "Recovery code: R3C0-V3RY\nVerified: true\n"
                        "login-field: (linked to the user name)\nGroup: Social",
                        T},
                       {"Wifi code", "", "", "", "The code is 1234", ""},
                       {"GitLab", "dev", "p\"w,2", "https://gitlab.example", "Group: Work/Dev",
                        "otpauth://totp/GitLab:dev?secret=" + T + "&issuer=GitLab"}}
            << QStringList{"Left out: the password history of \"Twitter\" (2 earlier passwords) "
                           "is not kept.",
                           "Left out: \"Visa\" is a card; Vaultrine keeps logins and notes only.",
                           "Stored in the notes under a label, having no field of their own: "
                           "URL (1 entry), Nickname (1 entry), Recovery code (1 entry), "
                           "Verified (1 entry), login-field (1 entry), Group (2 entries).",
                           "Imported 3 entries from the Bitwarden JSON export; 5 items left out"};
    QTest::newRow("1PUX: archived and trashed items are not made live")
            << "1pux" << QStringList{} << 4
            << Entries{{"Example", "wendy@example.com", "p@ss\"word",
                        "https://www.example.com/login",
                        "my main login\nURL: https://m.example.com\nremember: ✓\nPIN: 4321\n"
                        "recovery email: backup@example.com\nTags: web, main\nGroup: Personal",
                        "otpauth://totp/Example:wendy?secret=" + T + "&issuer=Example"},
                       {"Router admin", "", "just-a-password", "", "Group: Personal", ""},
                       {"Door", "", "", "", "door code 42\nGroup: Personal", ""}}
            << QStringList{"Left out: \"Old shop\" is archived; it is not made a live entry.",
                           "Left out: \"Deleted site\" is in the trash; it is not made a live "
                           "entry.",
                           "Imported 3 entries from the 1Password 1PUX export; 7 items left out"};
    QTest::newRow("Zoho Vault: everything stored, exit 0")
            << "zohovault.csv" << QStringList{} << 0
            << Entries{{"GitHub", "octo", "pa:ss", "https://github.com",
                        "My notes\nDescription: Code hosting\nRecovery: abc-def\nGroup: Work", ""},
                       {"Server", "root", "toor", "", "Type: Unix", ""}}
            << QStringList{"Imported 2 entries from the Zoho Vault export."};
}

void TestCliImportFormats::imports()
{
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(Entries, entries);
    QFETCH(QStringList, said);
    QTemporaryDir dir;
    const QString path = dir.filePath("export");
    QVERIFY(writeBytes(path, file == u"1pux" ? onePux(dir.path()) : fixture(file)));
    const CliResult run = runCli(dir.path(),
                                 QStringList{"import", "--compatible"} + options + QStringList{path},
                                 twoKeyLines());
    QVERIFY2(run.status == status, qPrintable(QString::number(run.status) + u' ' + run.err));
    QCOMPARE(storedFields(dir.path(), Key), entries);
    for (const QString &line : said)
        QVERIFY2(run.err.contains(line), qPrintable(run.err));
}

void TestCliImportFormats::refusedWritesNothing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");

    QTest::newRow("a header-less file without --format names the option")
            << "keeper.csv" << QStringList{} << 1
            << "A file without a header names its layout: import Keeper's export with --format "
               "keeper, and Dashlane's older export with --format dashlane-legacy";
    QTest::newRow("an unknown layout is wrong usage")
            << "keeper.csv" << QStringList{"--format", "lastpass"} << 2
            << "--format takes keeper or dashlane-legacy, not \"lastpass\".";
    QTest::newRow("an encrypted Bitwarden export says how to make a readable one")
            << "bitwarden-encrypted.json" << QStringList{} << 1
            << "this is an encrypted Bitwarden export, which only Bitwarden can open. Export "
               "again with the file format \".json\" (not \".json (Encrypted)\")";
}

void TestCliImportFormats::refusedWritesNothing()
{
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString path = dir.filePath("export");
    QVERIFY(writeBytes(path, fixture(file)));
    const CliResult run = runCli(dir.path(), QStringList{"import"} + options + QStringList{path},
                                 twoKeyLines());
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(said), qPrintable(run.err));
    QVERIFY(!QFile::exists(dir.filePath("Data.txt")));
}

QTEST_GUILESS_MAIN(TestCliImportFormats)
#include "tst_cliimportformats.moc"
