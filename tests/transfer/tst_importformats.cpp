#include "transfer/ImportFile.h"
#include "transfer/KeePassXmlReader.h"
#include "transfer/KeePassXmlWriter.h"
#include "transfer/OnePux.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

// The exports that are not a CSV file with a header: Bitwarden's and
// Enpass's JSON, 1Password's 1PUX archive, Keeper's and Dashlane's older
// header-less CSV, and Zoho Vault's CSV with its secrets in one cell; each read
// from a small fixture written from the product's documented format, every
// field of every record and every item left out compared exactly, and the
// records exported as KeePass XML and read back.
class TestImportFormats : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void refused_data();
    void refused();
    void archiveLimits_data();
    void archiveLimits();
};

// line, site, user name, password, address, notes, one-time password, and the
// labels under which the notes took what the record has no field for
using Rows = QList<QStringList>;
// "LINE: REASON", line 0 for an item of a JSON file
using Reasons = QStringList;
using Members = QList<std::pair<QString, QByteArray>>;

namespace {

const QString T = QStringLiteral("JBSWY3DPEHPK3PXP");

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(FIXTURES "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A ZIP archive of the members, each deflated, written by libzip.
QByteArray zipOf(const Members &members)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return {};
    for (const auto &[name, data] : members) {
        zip_source_t *source = zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, 0);
        if (index < 0)
            zip_source_free(source);
        else
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive) != 0)
        return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The archive with the unpacked size its local and central headers give for
// the first member set to size, as a crafted archive would claim.
QByteArray claimingSize(QByteArray zip, quint32 size)
{
    const auto put = [&](qsizetype at) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char((size >> (8 * i)) & 0xFF);
    };
    put(zip.indexOf("PK\x03\x04") + 22);
    put(zip.indexOf("PK\x01\x02") + 24);
    return zip;
}

Rows rowsOf(const Transfer::ReadResult &read)
{
    Rows rows;
    for (const Transfer::Record &r : read.records)
        rows << QStringList{QString::number(r.line), r.site, r.userName, r.password, r.url,
                            r.notes, r.otp, r.inNotes.join(QStringLiteral(", "))};
    return rows;
}

Reasons reasonsOf(const Transfer::ReadResult &read)
{
    Reasons reasons;
    for (const Transfer::LeftOut &item : read.leftOut)
        reasons << QStringLiteral("%1: %2").arg(item.line).arg(item.reason);
    return reasons;
}

QString notKept(const QString &title, const QString &kind)
{
    return QStringLiteral("0: \"%1\" is %2; Vaultrine keeps logins and notes only.").arg(title, kind);
}

} // namespace

void TestImportFormats::read_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("product");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<Reasons>("leftOut");

    QTest::newRow("Bitwarden JSON: every address, custom fields, folders; cards, identities, "
                  "keys, passkeys and history listed")
            << fixture("bitwarden.json") << "" << "Bitwarden JSON"
            << Rows{{"0", "Twitter", "me@example.com", "pw1", "https://twitter.com",
                     "personal account\nURL: https://x.com\nNickname: birdy\n"
                     "Recovery code: R3C0-V3RY\nVerified: true\n"
                     "login-field: (linked to the user name)\nGroup: Social",
                     T, "URL, Nickname, Recovery code, Verified, login-field, Group"},
                    {"0", "Wifi code", "", "", "", "The code is 1234", "", ""},
                    {"0", "GitLab", "dev", "p\"w,2", "https://gitlab.example", "Group: Work/Dev",
                     "otpauth://totp/GitLab:dev?secret=" + T + "&issuer=GitLab", "Group"}}
            << Reasons{"0: the password history of \"Twitter\" (2 earlier passwords) is not kept.",
                       "0: the passkey of \"GitLab\" is not kept; sign in with its password, or "
                       "make a new passkey.",
                       notKept("Visa", "a card"), notKept("Me", "an identity"),
                       notKept("Server key", "an SSH key")};
    QTest::newRow("Bitwarden organization JSON: collections are the group")
            << fixture("bitwarden-org.json") << "" << "Bitwarden JSON"
            << Rows{{"0", "Build server", "ci", "ci-pw", "https://ci.example",
                     "ci only\nToken: t0k3n\nGroup: Engineering, Ops/On call", "", "Token, Group"},
                    {"0", "Runbook", "", "", "", "restart the queue first\nGroup: Ops/On call", "",
                     "Group"}}
            << Reasons{"0: the password history of \"Build server\" (1 earlier password) is not "
                       "kept."};
    QTest::newRow("Bitwarden organization CSV: collections, no folder or favorite")
            << fixture("bitwarden-org.csv") << "" << "Bitwarden"
            << Rows{{"2", "Build server", "ci", "ci-pw", "https://ci.example",
                     "ci only\nURL: https://ci2.example\nFields: Token: t0k3n\nGroup: Engineering",
                     T, "URL, Fields, Group"},
                    {"3", "Runbook", "", "", "", "restart the queue first\nGroup: Ops/On call", "",
                     "Group"}}
            << Reasons{"4: \"Corporate card\" is of type card; Vaultrine keeps logins and notes "
                       "only."};
    QTest::newRow("Enpass JSON: typed fields, folder path; card, trash, archive, attachment "
                  "listed")
            << fixture("enpass.json") << "" << "Enpass JSON"
            << Rows{{"0", "Guy's site", "guy", "3\\9q,Fb", "https://guy.example",
                     "note text\nE-mail: guy@example.com\nAnswer: blue\nGroup: Business/Mail", T,
                     "E-mail, Answer, Group"},
                    {"0", "Mail only", "only@example.com", "pw2", "", "", "", ""},
                    {"0", "just a secure note", "", "", "", "super secret content", "", ""}}
            << Reasons{"0: the file \"backup-codes.txt\" attached to \"Guy's site\" is not kept.",
                       notKept("Visa", "a credit card"),
                       "0: \"Deleted login\" is in the trash; it is not made a live entry.",
                       "0: \"Old forum\" is archived; it is not made a live entry."};
    QTest::newRow("1Password 1PUX: sections, one-time password, tags, vault; archived, trashed, "
                  "card, document, identity, file and history listed")
            << zipOf({{"export.attributes",
                       R"({"version": 3, "description": "1Password Unencrypted Export", "createdAt": 1619466052})"},
                      {"export.data", fixture("onepassword-export.data")},
                      {"files/d1__passport.pdf", "%PDF-1.4"}})
            << "" << "1Password 1PUX"
            << Rows{{"0", "Example", "wendy@example.com", "p@ss\"word",
                     "https://www.example.com/login",
                     "my main login\nURL: https://m.example.com\nremember: ✓\nPIN: 4321\n"
                     "recovery email: backup@example.com\nTags: web, main\nGroup: Personal",
                     "otpauth://totp/Example:wendy?secret=" + T + "&issuer=Example",
                     "URL, remember, PIN, recovery email, Tags, Group"},
                    {"0", "Router admin", "", "just-a-password", "", "Group: Personal", "", "Group"},
                    {"0", "Door", "", "", "", "door code 42\nGroup: Personal", "", "Group"}}
            << Reasons{"0: the file \"recovery.pdf\" attached to \"Example\" is not kept.",
                       "0: the password history of \"Example\" (3 earlier passwords) is not kept.",
                       "0: \"Old shop\" is archived; it is not made a live entry.",
                       "0: \"Deleted site\" is in the trash; it is not made a live entry.",
                       notKept("Visa", "a credit card"), notKept("Passport scan", "a document"),
                       notKept("Wendy", "an identity")};
    QTest::newRow("Keeper CSV: folders, shared folder, custom fields, TFC:Keeper; a card left out")
            << fixture("keeper.csv") << "keeper" << "Keeper"
            << Rows{{"1", "Twitter", "me@example.com", "123456", "https://twitter.com",
                     "These are some notes\nAPI Key: 5555\nGroup: Personal/Social",
                     "otpauth://totp/Keeper:me@example.com?secret=" + T + "&issuer=Keeper",
                     "API Key, Group"},
                    {"2", "Bank", "jdoe", "pa,ss\"w", "https://bank.example",
                     "two\nlines\nGroup: Personal/Family", "", "Group"}}
            << Reasons{"4: \"Visa\" is a record of type bankCard; Vaultrine keeps logins and "
                       "notes only."};
    QTest::newRow("Dashlane's older CSV: five fields a login, other rows left out")
            << fixture("dashlane-legacy.csv") << "dashlane-legacy" << "Dashlane (older)"
            << Rows{{"1", "Example", "me", "pw", "example.com", "", "", ""},
                    {"2", "Forum", "fan", "p,w", "https://forum.example", "a \"quoted\" note", "",
                     ""}}
            << Reasons{"3: the row has 6 fields, and a login of Dashlane's older export has 5 "
                       "(title, website, login, password, note); the other kinds of item it "
                       "writes are not read."};
    QTest::newRow("Zoho Vault CSV: the secret's lines, custom data, chamber")
            << fixture("zohovault.csv") << "" << "Zoho Vault"
            << Rows{{"2", "GitHub", "octo", "pa:ss", "https://github.com",
                     "My notes\nDescription: Code hosting\nRecovery: abc-def\nGroup: Work", "",
                     "Description, Recovery, Group"},
                    {"5", "Server", "root", "toor", "", "Type: Unix", "", "Type"}}
            << Reasons{};
    QTest::newRow("Zoho Vault CSV: a secret's line without a name is a field")
            << QByteArray("Password Name,SecretData\nNas,\"User Name:admin\n :4711\"\n") << ""
            << "Zoho Vault" << Rows{{"2", "Nas", "admin", "", "", "Field: 4711", "", "Field"}}
            << Reasons{};
    QTest::newRow("1Password 1PUX: fields without a name are fields")
            << zipOf({{"export.data",
                       R"({"accounts": [{"vaults": [{"attrs": {"name": "V"}, "items": [
                           {"overview": {"title": "Nas"},
                            "details": {"loginFields": [{"value": "pin 1"}],
                                        "sections": [{"fields": [{"value": {"string": "2"}}]}]}}
                       ]}]}]})"}})
            << "" << "1Password 1PUX"
            << Rows{{"0", "Nas", "", "", "", "Field: pin 1\nField: 2\nGroup: V", "", "Field, Group"}}
            << Reasons{};
}

void TestImportFormats::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, layout);
    QFETCH(QString, product);
    QFETCH(Rows, rows);
    QFETCH(Reasons, leftOut);
    QVERIFY(!bytes.isEmpty());
    const auto read = ImportFile::Read(bytes, layout);
    QVERIFY2(read, qPrintable(read ? QString() : read.error().reason));
    QCOMPARE(read.value().product, product);
    QCOMPARE(rowsOf(read.value()), rows);
    QCOMPARE(reasonsOf(read.value()), leftOut);

    // The group line is the last of the notes, so an export as KeePass XML puts
    // the entry into its group, and reading that back gives the same notes.
    const auto xml = KeePassXmlWriter::Write(read.value().records);
    QVERIFY2(xml, qPrintable(xml ? QString() : xml.error().reason));
    const auto back = KeePassXmlReader::Read(xml.value());
    QVERIFY2(back, qPrintable(back ? QString() : back.error().reason));
    QCOMPARE(back.value().records.size(), read.value().records.size());
    for (const Transfer::Record &r : read.value().records) {
        const auto again = std::find_if(back.value().records.cbegin(), back.value().records.cend(),
                                        [&](const Transfer::Record &b) { return b.site == r.site; });
        QVERIFY2(again != back.value().records.cend(), qPrintable(r.site));
        QVERIFY2(again->SameFields(r), qPrintable(r.site + u'\n' + again->notes));
        const bool grouped = r.notes.contains(QStringLiteral("Group: "));
        QVERIFY2(again->inNotes.contains(QStringLiteral("Group")) == grouped, qPrintable(r.site));
    }
}

void TestImportFormats::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("reason");

    const QByteArray data = fixture("onepassword-export.data");
    QTest::newRow("encrypted Bitwarden export: how to make one that can be read")
            << fixture("bitwarden-encrypted.json") << ""
            << "this is an encrypted Bitwarden export, which only Bitwarden can open. Export "
               "again with the file format \".json\" (not \".json (Encrypted)\"): in Bitwarden, "
               "Tools > Export vault, or bw export --format json.";
    QTest::newRow("JSON of another product is named as JSON")
            << QByteArray(R"({"version": "1.0", "entries": []})") << ""
            << "the file is JSON, but not one of the JSON exports Vaultrine reads";
    QTest::newRow("damaged JSON: the line of the fault")
            << QByteArray("{\"encrypted\": false,\n \"items\": [\n {\"type\": }\n]}") << ""
            << "line 3: the file is JSON with a fault here";
    QTest::newRow("ZIP without export.data is named as an archive")
            << zipOf({{"credentials.csv", "username,password\n"}}) << ""
            << "this is a ZIP archive, but not a 1Password export (.1pux): it holds no "
               "export.data.";
    QTest::newRow("member climbing out with ..")
            << zipOf({{"export.data", data}, {"files/../../evil.sh", "x"}}) << ""
            << "the archive holds the member \"files/../../evil.sh\", whose path is absolute or "
               "climbs out of its folder";
    QTest::newRow("member with an absolute path")
            << zipOf({{"/etc/cron.d/evil", "x"}, {"export.data", data}}) << ""
            << "the archive holds the member \"/etc/cron.d/evil\"";
    QTest::newRow("member that unpacks to more than 100 times its size")
            << zipOf({{"export.data", QByteArray(1024 * 1024, '\0')}}) << ""
            << "the archive's member \"export.data\" unpacks to more than 100 times its packed "
               "size";
    QTest::newRow("directory claiming a member of 300 MiB")
            << claimingSize(zipOf({{"export.data", data}}), 300u * 1024 * 1024) << ""
            << "the archive's member \"export.data\" unpacks to 300 MiB, more than the 256 MiB";
    QTest::newRow("directory understating a member's size")
            << claimingSize(zipOf({{"export.data", data}}), 1000) << ""
            << "the archive's member \"export.data\" does not unpack to the size its directory gives";
    QTest::newRow("a file without a header names --format")
            << fixture("keeper.csv") << ""
            << "line 1: the header is not one a known export writes.";
    QTest::newRow("--format on a JSON file")
            << fixture("bitwarden.json") << "dashlane-legacy"
            << "the file is JSON, not a CSV file without a header: import it without --format.";
    QTest::newRow("--format on a file with a header")
            << fixture("bitwarden-org.csv") << "keeper"
            << "line 1: the file begins with the header of a Bitwarden export, so it names its "
               "own layout: import it without --format.";
}

void TestImportFormats::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, layout);
    QFETCH(QString, reason);
    QVERIFY(!bytes.isEmpty());
    const auto read = ImportFile::Read(bytes, layout);
    QVERIFY2(!read, "read, not refused");
    QVERIFY2(read.error().reason.startsWith(reason), qPrintable(read.error().reason));
    if (reason.contains(u"header is not"))
        QVERIFY2(read.error().reason.contains(u"--format keeper")
                         && read.error().reason.contains(u"--format dashlane-legacy"),
                 qPrintable(read.error().reason));
}

void TestImportFormats::archiveLimits_data()
{
    QTest::addColumn<Members>("members");
    QTest::addColumn<QString>("reason");

    const QByteArray hundred(100, 'a');
    QTest::newRow("within the limits") << Members{{"export.data", R"({"accounts": []})"}}
                                       << QString();
    QTest::newRow("a member past the limit")
            << Members{{"export.data", R"({"accounts": []})"}, {"files/big", hundred + 'b'}}
            << "the archive's member \"files/big\" unpacks to";
    QTest::newRow("members past the total together")
            << Members{{"export.data", R"({"accounts": []})"}, {"files/a", hundred},
                       {"files/b", hundred}}
            << "the archive's members unpack to more than";
}

// The limits scaled down, so that the total is tested without writing a
// quarter of a gibibyte.
void TestImportFormats::archiveLimits()
{
    QFETCH(Members, members);
    QFETCH(QString, reason);
    const ZipArchive::Limits limits{100, 150, 100};
    const auto read = OnePux::Read(zipOf(members), limits);
    if (reason.isEmpty()) {
        QVERIFY2(read, qPrintable(read ? QString() : read.error().reason));
        return;
    }
    QVERIFY(!read);
    QVERIFY2(read.error().reason.startsWith(reason), qPrintable(read.error().reason));
}

QTEST_APPLESS_MAIN(TestImportFormats)
#include "tst_importformats.moc"
