#include "CliRunner.h"

#include "TestFiles.h"
#include "crypto/KdfParams.h"
#include "startup/SharedState.h"
#include "store/DataReader.h"
#include "store/EncryptedWriter.h"
#include "store/StoreKey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

const QString Key = QStringLiteral("master key");

// A small store: one entry that needs the extended format, one cipher-only.
const QStringList Sample = {
    QStringLiteral("Mail\tme@x.org\tp|w@Mail-1\thttps://mail.example.org"),
    QStringLiteral("Bank\talice\tBankPass99\thttps://bank.example.com/login"),
    QStringLiteral("Wiki\tbob\tWikiWord.42\twiki.local"),
};
const QStringList SamplePasswords = {QStringLiteral("p|w@Mail-1"), QStringLiteral("BankPass99"),
                                     QStringLiteral("WikiWord.42")};

QByteArray keyLine(const QString &key = Key)
{
    return key.toUtf8() + '\n';
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT
private slots:
    void init();
    void commands_data();
    void commands();
    void writingCommands_data();
    void writingCommands();
    void firstStoreAsksNewMasterPassword_data();
    void firstStoreAsksNewMasterPassword();
    void newCompatibleKeyThatCountsNothingRefused();
    void linkToMissingStoreRefusedBeforeAnyPassword();
    void noStoreIsNoEmptyStore_data();
    void noStoreIsNoEmptyStore();
    void relativeLinkInLinkedFolder();
    void passwdChangesMasterPassword();
    void plainMode();
    void passwdFromPlainWillNotReplaceUnasked();
    void passwdChoosesTheFormat();
    void failedWriteChangesNothing();
    void import_data();
    void import();
    void badCsvRefusedWithLine_data();
    void badCsvRefusedWithLine();
    void exportThenImportKeepsEveryCharacter();
    void check_data();
    void check();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString dir() const { return m_dir->path(); }
    QString dataFile() const { return m_dir->filePath(QStringLiteral("Data.txt")); }
};

void TestCli::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(writeStore(dir(), Sample, Key));
}

// Commands that must not write: output, status, and the file left as it was.
void TestCli::commands_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");   // exact standard output
    QTest::addColumn<QString>("err");   // part of standard error
    QTest::addColumn<bool>("reveals");  // a password may appear in the output

    const QByteArray key = keyLine();
    QTest::newRow("list") << QStringList{"list"} << key << 0 << "Mail\nBank\nWiki\n" << "" << false;
    QTest::newRow("show masks the password")
            << QStringList{"show", "mail"} << key << 0
            << "Site: Mail\nUser name: me@x.org\nAddress: https://mail.example.org\nPassword: PROTECTED\n"
            << "" << false;
    QTest::newRow("show --show-password")
            << QStringList{"show", "BANK", "--show-password"} << key << 0
            << "Site: Bank\nUser name: alice\nAddress: https://bank.example.com/login\nPassword: BankPass99\n"
            << "" << true;
    QTest::newRow("show --field password")
            << QStringList{"show", "Mail", "--field", "password"} << key << 0 << "p|w@Mail-1\n" << ""
            << true;
    QTest::newRow("show --field username")
            << QStringList{"show", "Mail", "--field", "username"} << key << 0 << "me@x.org\n" << ""
            << false;
    QTest::newRow("search ignores case")
            << QStringList{"search", "EXAMPLE"} << key << 0 << "Mail\nBank\n" << "" << false;
    QTest::newRow("search user name") << QStringList{"search", "bo"} << key << 0 << "Wiki\n" << ""
                                      << false;
    QTest::newRow("global --help") << QStringList{"--help"} << QByteArray() << 0 << "*"
                                   << "" << false;
    QTest::newRow("command --help") << QStringList{"edit", "--help"} << QByteArray() << 0 << "*"
                                    << "" << false;
    QTest::newRow("generate --length 7") << QStringList{"generate", "--length", "7"} << QByteArray()
                                         << 2 << "" << "8 to 128" << false;
    QTest::newRow("generate --length 129") << QStringList{"generate", "--length", "129"}
                                           << QByteArray() << 2 << "" << "8 to 128" << false;

    QTest::newRow("wrong password") << QStringList{"list"} << QByteArray("wrong\n") << 1 << ""
                                    << "Your password is invalid!" << false;
    QTest::newRow("empty password") << QStringList{"list"} << QByteArray("\n") << 1 << ""
                                    << "empty" << false;
    QTest::newRow("no password") << QStringList{"list"} << QByteArray() << 1 << ""
                                 << "standard input ended" << false;
    QTest::newRow("unknown site") << QStringList{"show", "Nope"} << key << 1 << ""
                                  << "No entry is named \"Nope\"" << false;
    QTest::newRow("unknown field") << QStringList{"show", "Mail", "--field", "colour"} << key << 2
                                   << "" << "--field takes" << false;
    QTest::newRow("duplicate site") << QStringList{"add", "MAIL"} << key + "new pw\n" << 1 << ""
                                    << "already exists" << false;
    QTest::newRow("rename onto another site")
            << QStringList{"edit", "Mail", "--site", "bank"} << key << 1 << "" << "already exists"
            << false;
    QTest::newRow("edit unknown site") << QStringList{"edit", "Nope", "--url", "x"} << key << 1
                                       << "" << "No entry is named" << false;
    QTest::newRow("edit without a change") << QStringList{"edit", "Mail"} << key << 2 << ""
                                           << "nothing to change" << false;
    QTest::newRow("edit --password with --generate")
            << QStringList{"edit", "Mail", "--password", "--generate"} << key << 2 << ""
            << "exclude each other" << false;
    QTest::newRow("a password on the command line is no option")
            << QStringList{"add", "New", "--password", "secret"} << key << 2 << ""
            << "Unknown option" << false;
    QTest::newRow("--length without --generate")
            << QStringList{"add", "New", "--length", "12"} << key << 2 << "" << "--generate" << false;
    QTest::newRow("--no-lookalikes without --generate")
            << QStringList{"edit", "Mail", "--no-lookalikes"} << key << 2 << ""
            << "--no-lookalikes goes with --generate" << false;
    QTest::newRow("empty entry password") << QStringList{"add", "New"} << key + "\n" << 1 << ""
                                          << "empty" << false;
    QTest::newRow("rm without a terminal needs --yes") << QStringList{"rm", "Mail"} << key << 2
                                                       << "" << "--yes" << false;
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << key << 2 << ""
                                     << "not a command" << false;
    QTest::newRow("no command") << QStringList{} << key << 2 << "" << "command is needed" << false;
    QTest::newRow("missing argument") << QStringList{"show"} << key << 2 << "" << "SITE" << false;
    QTest::newRow("extra argument") << QStringList{"show", "Mail", "Bank"} << key << 2 << ""
                                    << "unexpected argument 'Bank'" << false;
    QTest::newRow("missing folder") << QStringList{"list", "--dir", "/nonexistent/vaultrine"} << key
                                    << 2 << "" << "does not exist" << false;
    QTest::newRow("import of a missing file") << QStringList{"import", "/nonexistent.csv"} << key
                                              << 1 << "" << "cannot be read" << false;
}

void TestCli::commands()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(bool, reveals);

    const QByteArray before = readBytes(dataFile());
    const CliResult r = runCli(dir(), args, input);
    QCOMPARE(r.status, status);
    if (out != u"*")
        QCOMPARE(r.out, out);
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    if (status != 0)
        QCOMPARE(r.err.count(u'\n'), 1);
    QCOMPARE(readBytes(dataFile()), before);
    if (!reveals)
        for (const QString &password : SamplePasswords)
            QVERIFY(!r.out.contains(password) && !r.err.contains(password));
}

void TestCli::writingCommands_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("entries"); // "?N" as a password: generated, N characters

    const QByteArray key = keyLine();
    QTest::newRow("add") << QStringList{"add", "Shop", "--username", "me", "--url", "shop.example"}
                         << key + "Shop pw é\n"
                         << (Sample + QStringList{"Shop\tme\tShop pw é\tshop.example"});
    QTest::newRow("add --generate")
            << QStringList{"add", "Shop", "--generate"} << key
            << (Sample + QStringList{"Shop\t\t?24\t"});
    QTest::newRow("add --generate --length 40")
            << QStringList{"add", "Shop", "--generate", "--length", "40"} << key
            << (Sample + QStringList{"Shop\t\t?40\t"});
    QTest::newRow("add --generate --no-lookalikes")
            << QStringList{"add", "Shop", "--generate", "--no-lookalikes"} << key
            << (Sample + QStringList{"Shop\t\t?24\t"});
    QTest::newRow("edit keeps the place and the other fields")
            << QStringList{"edit", "mail", "--site", "Post", "--username", "you"} << key
            << QStringList{"Post\tyou\tp|w@Mail-1\thttps://mail.example.org", Sample[1], Sample[2]};
    QTest::newRow("edit the site's letter case")
            << QStringList{"edit", "Bank", "--site", "BANK"} << key
            << QStringList{Sample[0], "BANK\talice\tBankPass99\thttps://bank.example.com/login",
                           Sample[2]};
    QTest::newRow("edit --password") << QStringList{"edit", "Wiki", "--password"}
                                     << key + "new|word\n"
                                     << QStringList{Sample[0], Sample[1], "Wiki\tbob\tnew|word\twiki.local"};
    QTest::newRow("edit --generate") << QStringList{"edit", "Wiki", "--generate", "--length", "8"}
                                     << key
                                     << QStringList{Sample[0], Sample[1], "Wiki\tbob\t?8\twiki.local"};
    QTest::newRow("rm --yes") << QStringList{"rm", "BANK", "--yes"} << key
                              << QStringList{Sample[0], Sample[2]};
}

void TestCli::writingCommands()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(QStringList, entries);

    const CliResult r = runCli(dir(), args, input);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(r.out, QString());
    const QStringList stored = storedEntries(dir(), Key);
    QCOMPARE(stored.size(), entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QStringList want = entries[i].split(u'\t');
        QStringList got = stored[i].split(u'\t');
        if (want[2].startsWith(u'?')) {
            QCOMPARE(got[2].size(), want[2].mid(1).toInt());
            if (args.contains("--no-lookalikes"))
                for (QChar c : QStringLiteral("Il1O0"))
                    QVERIFY2(!got[2].contains(c), qPrintable(got[2]));
            QVERIFY(!r.err.contains(got[2]));
            got[2] = want[2];
        }
        QCOMPARE(got, want);
    }
    QCOMPARE(QFile::permissions(dataFile()),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                     | QFileDevice::WriteUser);
}

void TestCli::linkToMissingStoreRefusedBeforeAnyPassword()
{
    QTemporaryDir dir;
    QVERIFY(QFile::link(dir.filePath("synced/Data.txt"), dir.filePath("Data.txt")));
    const CliResult r = runCli(dir.path(), {"add", "First"}, "new key\nfirst pw\n");
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("which does not exist"), qPrintable(r.err));
    QVERIFY(!r.err.contains("password", Qt::CaseInsensitive));
    QVERIFY(QFileInfo(dir.filePath("Data.txt")).isSymLink());
}

// A folder without a store (a mistyped --dir) and a link to a missing file (a
// sync folder not mounted) never read as an empty store.
void TestCli::noStoreIsNoEmptyStore_data()
{
    QTest::addColumn<bool>("dangling");
    QTest::addColumn<QStringList>("args");
    const QList<QStringList> reading = {
            {"list"}, {"ls"}, {"show", "Mail"}, {"search", "a"}, {"totp", "Mail"},
            {"edit", "Mail", "--url", "x"}, {"rm", "Mail", "--yes"},
            {"check"}, {"export", "--format", "csv"}, {"merge", "COPY"}};
    for (const QStringList &args : reading) {
        QTest::addRow("no store: %s", qPrintable(args.join(u' '))) << false << args;
        QTest::addRow("link to a missing file: %s", qPrintable(args.join(u' '))) << true << args;
    }
    for (const QStringList &args : QList<QStringList>{{"add", "New"}, {"import", "CSV"}, {"passwd"}})
        QTest::addRow("link to a missing file: %s", qPrintable(args.join(u' '))) << true << args;
}

void TestCli::noStoreIsNoEmptyStore()
{
    QFETCH(bool, dangling);
    QFETCH(QStringList, args);
    QTemporaryDir tmp;
    const QString folder = QFileInfo(tmp.path()).canonicalFilePath();
    const QString missing = folder + "/synced/Data.txt";
    if (dangling)
        QVERIFY(QFile::link(missing, folder + "/Data.txt"));
    QTemporaryDir elsewhere;
    QVERIFY(writeStore(elsewhere.path(), Sample, Key));
    args.replaceInStrings("COPY", elsewhere.filePath("Data.txt"));
    QVERIFY(writeBytes(elsewhere.filePath("a.csv"), "name,url,username,password\r\nShop,,me,pw\r\n"));
    args.replaceInStrings("CSV", elsewhere.filePath("a.csv"));
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

    const CliResult r = runCli(folder, args, keyLine() + "new key\nnew pw\n");
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QString());
    if (dangling)
        QVERIFY2(r.err.startsWith("vaultrine-cli: Data.txt is a link to " + missing
                                  + ", which does not exist (is its folder mounted?)."),
                 qPrintable(r.err));
    else
        QCOMPARE(r.err, "vaultrine-cli: no store in " + folder + ": `add` or `import` creates one\n");
    QVERIFY(!r.err.contains("password", Qt::CaseInsensitive));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
    QCOMPARE(QFileInfo(folder + "/Data.txt").isSymLink(), dangling);
    QCOMPARE(storedEntries(elsewhere.path(), Key), Sample);
}

// real/vault/Data.txt -> ../Data.txt, reached through alias -> real/vault:
// every command works on real/Data.txt and what lies beside it, never on the
// decoys where alias/../Data.txt, joined as a string, would land.
void TestCli::relativeLinkInLinkedFolder()
{
    QTemporaryDir tmp;
    const QString root = QFileInfo(tmp.path()).canonicalFilePath();
    QVERIFY(QDir(root).mkpath("real/vault"));
    QVERIFY(writeStore(root + "/real", Sample, Key));
    QCOMPARE(::symlink("../Data.txt", QFile::encodeName(root + "/real/vault/Data.txt").constData()), 0);
    QCOMPARE(::symlink("real/vault", QFile::encodeName(root + "/alias").constData()), 0);
    const QString copyName = "Data.sync-conflict-20240101-120000-ABCDEFG.txt";
    QVERIFY(writeStore(root, {"Decoy\tu\tDecoyPass7\t"}, Key));
    QVERIFY(QFile::copy(root + "/Data.txt", root + "/" + copyName));
    QVERIFY(QFile::copy(root + "/Data.txt", root + "/Data.txt.bak"));
    QTemporaryDir other;
    QVERIFY(writeStore(other.path(), Sample + QStringList{"Extra\tu\tExtraPass8\t"}, Key));
    QVERIFY(QFile::copy(other.filePath("Data.txt"), root + "/real/" + copyName));
    const QString alias = root + "/alias";
    QMap<QString, QByteArray> decoys;
    for (const QString &name : {QString("Data.txt"), copyName, QString("Data.txt.bak")})
        decoys[name] = readBytes(root + "/" + name);

    const CliResult check = runCli(alias, {"check"}, keyLine());
    QVERIFY2(check.out.contains("merge '" + root + "/real/" + copyName + "'"), qPrintable(check.out));
    QVERIFY2(!check.out.contains("Data.txt.bak") && !check.out.contains(root + "/" + copyName),
             qPrintable(check.out));

    const CliResult add = runCli(alias, {"add", "Shop"}, keyLine() + "Shop pw\n");
    QVERIFY2(add.status == 0, qPrintable(add.err));
    QCOMPARE(storedEntries(root + "/real", Key), Sample + QStringList{"Shop\t\tShop pw\t"});
    QVERIFY(QFileInfo(root + "/real/vault/Data.txt").isSymLink());
    const CliResult merge = runCli(alias, {"merge", root + "/real/" + copyName}, keyLine());
    QVERIFY2(merge.status == 0, qPrintable(merge.err));
    QCOMPARE(storedEntries(root + "/real", Key).size(), Sample.size() + 2);
    QVERIFY(QFileInfo::exists(root + "/real/Data.txt.bak"));
    QVERIFY(!QFileInfo::exists(root + "/real/" + copyName));
    for (auto it = decoys.cbegin(); it != decoys.cend(); ++it)
        QCOMPARE(readBytes(root + "/" + it.key()), it.value());
    QCOMPARE(QDir(root).entryList(QDir::Files), QStringList(decoys.keys()));
}

void TestCli::newCompatibleKeyThatCountsNothingRefused()
{
    QTemporaryDir empty;
    const CliResult r = runCli(empty.path(), {"add", "First", "--compatible"},
                               "!@#$%^*()_+-~\nfirst pw\n");
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("None of these characters counts for the compatible format"),
             qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(empty.filePath("Data.txt")));
}

void TestCli::firstStoreAsksNewMasterPassword_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QByteArray>("newKey");
    QTest::addColumn<bool>("sealed");
    QTest::addColumn<QString>("said");
    QTest::newRow("sealed by default") << QStringList{"add", "First"} << QByteArray("new key")
                                       << true << QString();
    QTest::newRow("compatible when asked")
            << QStringList{"add", "First", "--compatible"} << QByteArray("new.key")
            << false << QString();
    QTest::newRow("compatible, some characters do not count")
            << QStringList{"add", "First", "--compatible"} << QByteArray("new k\xc3\xa9y!")
            << false << "vaultrine-cli: 5 of 8 characters count for the compatible format.";
}

void TestCli::firstStoreAsksNewMasterPassword()
{
    QFETCH(QStringList, command);
    QFETCH(QByteArray, newKey);
    QFETCH(bool, sealed);
    QFETCH(QString, said);
    QTemporaryDir empty;
    const CliResult r = runCli(empty.path(), command, newKey + "\nfirst pw\n");
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(r.err.trimmed(), said);
    QCOMPARE(storedFormat(empty.path()), sealed ? StoreFormat::Sealed : StoreFormat::Compatible);
    QCOMPARE(storedEntries(empty.path(), QString::fromUtf8(newKey)),
             QStringList{"First\t\tfirst pw\t"});
    const QString wrong = runCli(empty.path(), {"list"}, "other\n").err;
    QVERIFY2(wrong.startsWith(u"vaultrine-cli: Your password is invalid!"), qPrintable(wrong));
    QTemporaryDir none;
    const CliResult list = runCli(none.path(), {"list"}, QByteArray());
    QCOMPARE(list.status, 1);
    QCOMPARE(list.out, QString());
}

void TestCli::passwdChangesMasterPassword()
{
    const CliResult r = runCli(dir(), {"passwd"}, keyLine() + "second key\n");
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(storedEntries(dir(), "second key"), Sample);
    QCOMPARE(runCli(dir(), {"list"}, keyLine()).status, 1);
    const QByteArray before = readBytes(dataFile());
    QCOMPARE(runCli(dir(), {"passwd"}, "second key\n\n").status, 1);
    QCOMPARE(readBytes(dataFile()), before);
}

void TestCli::plainMode()
{
    QTemporaryDir plain;
    QVERIFY(writeBytes(plain.filePath("Data.Raw.txt"), "Mail|me|pw1|mail.example\r\nBank|al|pw2|\r\n"));
    const CliResult list = runCli(plain.path(), {"list"}, QByteArray());
    QCOMPARE(list.status, 0);
    QCOMPARE(list.out, QString("Mail\nBank\n"));

    const CliResult add = runCli(plain.path(), {"add", "New"}, "key\npw\n");
    QCOMPARE(add.status, 1);
    QVERIFY(add.err.contains("passwd"));
    QVERIFY(!QFile::exists(plain.filePath("Data.txt")));

    const CliResult passwd = runCli(plain.path(), {"passwd"}, "plain key\n");
    QVERIFY2(passwd.status == 0, qPrintable(passwd.err));
    QVERIFY(passwd.err.contains("Data.Raw.txt is kept"));
    QVERIFY(QFile::exists(plain.filePath("Data.Raw.txt")));
    QCOMPARE(storedEntries(plain.path(), "plain key"),
             (QStringList{"Mail\tme\tpw1\tmail.example", "Bank\tal\tpw2\t"}));
}

void TestCli::passwdFromPlainWillNotReplaceUnasked()
{
    QVERIFY(writeBytes(m_dir->filePath("Data.Raw.txt"), "Other|u|p|\r\n"));
    const QByteArray before = readBytes(dataFile());
    const CliResult refused = runCli(dir(), {"passwd"}, "k2\n");
    QCOMPARE(refused.status, 1);
    QVERIFY(refused.err.contains("--yes"));
    QCOMPARE(readBytes(dataFile()), before);
    QCOMPARE(runCli(dir(), {"passwd", "--yes"}, "k2\n").status, 0);
    QCOMPARE(storedEntries(dir(), "k2"), QStringList{"Other\tu\tp\t"});
    // What Data.txt held was never shown: it is kept.
    QCOMPARE(readBytes(dataFile() + ".bak"), before);
}

void TestCli::passwdChoosesTheFormat()
{
    // The shipped limits: each step derives a key of 256 MiB.
    const auto firstLine = [this] { return readBytes(dataFile()).left(18); };
    const CliResult sealed = runCli(dir(), {"passwd", "--sealed"}, keyLine() + "sealed key\n");
    QVERIFY2(sealed.status == 0, qPrintable(sealed.err));
    QCOMPARE(firstLine(), QByteArray("VAULTRINE-SEALED 1"));
    const CliResult kept = runCli(dir(), {"passwd"}, "sealed key\nnew sealed key\n");
    QVERIFY2(kept.status == 0, qPrintable(kept.err));
    QCOMPARE(firstLine(), QByteArray("VAULTRINE-SEALED 1"));
    const CliResult listed = runCli(dir(), {"list"}, "new sealed key\n");
    QCOMPARE(listed.out, QString("Mail\nBank\nWiki\n"));
    const CliResult check = runCli(dir(), {"check"}, "new sealed key\n");
    QVERIFY(!check.out.contains("compatible format"));
    const CliResult back = runCli(dir(), {"passwd", "--compatible"}, "new sealed key\nback\n");
    QVERIFY2(back.status == 0, qPrintable(back.err));
    QCOMPARE(storedEntries(dir(), "back"), Sample);
    QCOMPARE(runCli(dir(), {"passwd", "--sealed", "--compatible"}, "back\nx\n").status, 2);
}

void TestCli::failedWriteChangesNothing()
{
    const QByteArray before = readBytes(dataFile());
    ReadOnlyFolder readOnly(dir());
    QVERIFY(readOnly.ok());
    const CliResult r = runCli(dir(), {"rm", "Mail", "--yes"}, keyLine());
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains("could not be written") && r.err.contains("Nothing has been changed"),
             qPrintable(r.err));
    QCOMPARE(readBytes(dataFile()), before);
}

void TestCli::import_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("status");

    QTest::newRow("name,url,username,password")
            << QByteArray("name,url,username,password\r\n"
                          "Shop,https://shop.example,me,\"pw,with \"\"quotes\"\"\"\r\n")
            << QStringList{"Shop\tme\tpw,with \"quotes\"\thttps://shop.example"}
            << "Imported 1 entry from the browser export." << 0;
    QTest::newRow("a note is kept with its entry")
            << QByteArray("\xEF\xBB\xBFname,url,username,password,note\n"
                          "Caf\xC3\xA9,cafe.example,\"two\nlines\",pw,\"a note\"\n")
            << QStringList{"Café\ttwo\nlines\tpw\tcafe.example"}
            << "Imported 1" << 0;
    QTest::newRow("url,username,password: the site from the host")
            << QByteArray("url,username,password,httpRealm,formActionOrigin,guid\n"
                          "https://login.shop.example/path,me,pw1,,https://x,{1}\n")
            << QStringList{"login.shop.example\tme\tpw1\thttps://login.shop.example/path"}
            << "Imported 1" << 0;
    QTest::newRow("Group,Title,...")
            << QByteArray("\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"\r\n"
                          "\"\",\"Forum\",\"fan\",\"pw2\",\"forum.example\",\"\"\r\n")
            << QStringList{"Forum\tfan\tpw2\tforum.example"} << "Imported 1" << 0;
    QTest::newRow("second accounts renamed, an equal row stored once")
            << QByteArray("name,url,username,password\n"
                          "mail,x,intruder,overwritten\n"
                          "Shop,,a,1\n"
                          "SHOP,,b,2\n"
                          "Shop,,a,1\n")
            << QStringList{"mail (intruder)\tintruder\toverwritten\tx", "Shop\ta\t1\t",
                           "SHOP (b)\tb\t2\t"}
            << "vaultrine-cli: Renamed: mail -> mail (intruder)\n"
               "vaultrine-cli: Renamed: SHOP -> SHOP (b)\n"
               "vaultrine-cli: Imported 3 entries from the browser export; 1 already in the store."
            << 0;
    QTest::newRow("bad rows listed with their lines, the others imported: exit 4")
            << QByteArray("name,url,username,password\nA,u,n\nB,,n," + QByteArray(4100, 'p')
                          + "\nC,u,n,p\n")
            << QStringList{"C\tn\tp\tu"}
            << "vaultrine-cli: Left out, line 2: the row has 3 fields and the header 4.\n"
               "vaultrine-cli: Left out, line 3: The entry \"B\" takes 4105 characters when stored, and the "
               "compatible format's limit is a stored line under 4096 characters."
            << 4;
    QTest::newRow("one row of one field left out: the counts in the singular")
            << QByteArray("name,url,username,password\nA\nC,u,n,p\n") << QStringList{"C\tn\tp\tu"}
            << "vaultrine-cli: Left out, line 2: the row has 1 field and the header 4.\n"
               "vaultrine-cli: Imported 1 entry from the browser export; 1 item left out, listed "
               "above."
            << 4;
    QTest::newRow("every item left out: nothing written, exit 1")
            << QByteArray("name,url,username,password\nA,,n," + QByteArray(4100, 'p') + "\n")
            << QStringList{} << "Left out, line 2: The entry \"A\" takes" << 1;
    QTest::newRow("neither name nor address: the user name")
            << QByteArray("name,url,username,password\n,,n,p\n") << QStringList{"n\tn\tp\t"}
            << "Imported 1" << 0;
    QTest::newRow("KeePass XML")
            << QByteArray("<?xml version=\"1.0\"?><KeePassFile><Root><Group><Name>R</Name>"
                          "<Entry><String><Key>Title</Key><Value>Bank</Value></String>"
                          "<String><Key>UserName</Key><Value>bob</Value></String>"
                          "<String><Key>Password</Key><Value>x&amp;y</Value></String>"
                          "</Entry></Group></Root></KeePassFile>")
            << QStringList{"Bank (bob)\tbob\tx&y\t"}
            << "vaultrine-cli: Renamed: Bank -> Bank (bob)\n"
               "vaultrine-cli: Imported 1 entry from the KeePass XML export."
            << 0;
}

void TestCli::import()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, added);
    QFETCH(QString, err);
    QFETCH(int, status);
    const QString path = m_dir->filePath("export.csv");
    QVERIFY(writeBytes(path, file));
    const QByteArray before = readBytes(dataFile());
    const CliResult r = runCli(dir(), {"import", path}, keyLine());
    QVERIFY2(r.status == status, qPrintable(r.err));
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    QCOMPARE(storedEntries(dir(), Key), Sample + added);
    if (added.isEmpty())
        QCOMPARE(readBytes(dataFile()), before);
}

void TestCli::badCsvRefusedWithLine_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("err");

    QTest::newRow("unknown header") << QByteArray("a,b,c\n1,2,3\n") << "line 1: the header";
    QTest::newRow("Dashlane's old headerless file")
            << QByteArray("\"Example\",\"example.com\",\"me\",\"pw\",\"\"\n") << "credentials.csv";
    QTest::newRow("empty file") << QByteArray() << "line 1: the file is empty";
    QTest::newRow("unclosed quote")
            << QByteArray("name,url,username,password\nA,u,n,p\nB,u,n,\"open\nstill\n")
            << "line 3: a quoted field starts here and is never closed";
    QTest::newRow("quote inside a bare field")
            << QByteArray("name,url,username,password\nA,u,n,p\"q\n") << "line 2: a quote";
    QTest::newRow("text after a closing quote")
            << QByteArray("name,url,username,password\n\"A\nB\"x,u,n,p\n")
            << "line 3: text follows a closing quote";
    QTest::newRow("UTF-8 mixed with another encoding")
            << QByteArray("name,url,username,password\nA,,n,p\xC3\xA9\nB,,n,p\xE9\n")
            << "line 3: this byte is not UTF-8";
    QTest::newRow("a KeePass database")
            << QByteArray("\x03\xD9\xA2\x9A\x67\xFB\x4B\xB5\x01\x00", 10)
            << "is not a KeePass database Vaultrine can read: its header is damaged";
}

void TestCli::badCsvRefusedWithLine()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, err);
    const QString file = m_dir->filePath("bad.csv");
    QVERIFY(writeBytes(file, csv));
    const QByteArray before = readBytes(dataFile());
    const CliResult r = runCli(dir(), {"import", file}, keyLine());
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    QVERIFY2(r.err.contains("Nothing has been imported"), qPrintable(r.err));
    QCOMPARE(r.err.count(u'\n'), 1);
    QCOMPARE(readBytes(dataFile()), before);
}

void TestCli::exportThenImportKeepsEveryCharacter()
{
    const QStringList tricky = {
        QStringLiteral("Quotes \"and\" commas, too\tuser,name\tp\"w,\"\"\tq=\"1\""),
        QStringLiteral("Breaks\tline\r\nbreak\tlone\rcr and lone\nlf\t"),
        QStringLiteral("  spaced  \t \t|pipe|\thttps://x.example/?a=1&b=2"),
        QStringLiteral("Ünïcødé 密码 🔑\tü@ß.de\t€uro…\t\uFEFFbom"),
    };
    QVERIFY(writeStore(dir(), tricky, Key));
    const CliResult exported = runCli(dir(), {"export"}, keyLine());
    QCOMPARE(exported.status, 0);
    QVERIFY(exported.err.contains("every password in clear"));
    QVERIFY(exported.out.startsWith(
            "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\",\"TOTP\"\r\n"));

    QTemporaryDir other;
    const QString file = other.filePath("export.csv");
    QVERIFY(writeBytes(file, exported.out.toUtf8()));
    const CliResult imported = runCli(other.path(), {"import", file}, "other key\n");
    QVERIFY2(imported.status == 0, qPrintable(imported.err));
    QCOMPARE(storedEntries(other.path(), "other key"), tricky);
}

void TestCli::check_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("finding");

    QTest::newRow("clean: a sealed store") << "clean" << "";
    QTest::newRow("compatible format") << "compatible" << "Data.txt is in the compatible format";
    QTest::newRow("Data.Raw.txt beside Data.txt") << "raw" << "Data.Raw.txt lies beside Data.txt";
    QTest::newRow("readable by others") << "mode" << "Data.txt is open to others (mode 0644";
    QTest::newRow("a line that does not load") << "skipped"
                                               << "Line 3 of Data.txt (site \"STRONG\") does not load";
    QTest::newRow("extended values") << "extended"
                                     << "Entry \"Café\": its site and user name hold characters";
    QTest::newRow("empty password") << "empty" << "Entry \"Empty\" has an empty password";
    QTest::newRow("reused password") << "reused" << "Entries \"One\", \"Two\" share one password";
    QTest::newRow("short password") << "short" << "Entry \"Short\" has a very weak password";
    QTest::newRow("long but guessable password")
            << "guessable" << "Entry \"Guessable\" has a very weak password";
    // Fair on its own; made of the entry's site, very weak.
    QTest::newRow("password made of the site's name")
            << "site" << "Entry \"Zorblaxine\" has a very weak password";
}

void TestCli::check()
{
    QFETCH(QString, setup);
    QFETCH(QString, finding);
    const QString strong = QStringLiteral("Strong\tu\tr7Tq.Vx2=Lm9Kp\t");
    QStringList entries{strong};
    if (setup == u"extended")
        entries << QStringLiteral("Café\tme@home\tc4Fe=Wq8.Zn3Rt\t");
    if (setup == u"empty")
        entries << QStringLiteral("Empty\tu\t\t");
    if (setup == u"reused")
        entries << QStringLiteral("One\tu\ts9Hd/Pk2?Xv7Mb\t") << QStringLiteral("Two\tu\ts9Hd/Pk2?Xv7Mb\t");
    if (setup == u"short")
        entries << QStringLiteral("Short\tu\tabc\t");
    if (setup == u"guessable")
        entries << QStringLiteral("Guessable\tu\tPassword123.\t");
    if (setup == u"site")
        entries << QStringLiteral("Zorblaxine\tu\tZorblaxine.77\t");
    if (setup == u"clean") {
        // Sealed at the lowest limits, so that opening it stays quick.
        KdfParams::SetDefaultLimitsForTests(KdfParams::MinOps, KdfParams::MinMem);
        const auto key = StoreKey::Create(StoreFormat::Sealed, Key);
        QVERIFY(key.ok());
        QVERIFY(SharedState(dir()).WriteEncryptedFile(
                DataReader::LoadPlainLines({"Strong|u|r7Tq.Vx2=Lm9Kp|"}).entries, key.value()).ok());
    } else {
        QVERIFY(writeStore(dir(), entries, Key));
    }
    if (setup == u"skipped") {
        // A further line with the site of the first, as another writer might leave it.
        PassCol again;
        again.Add("STRONG", "v", "o2Vb:Jk8=Qx5Nw", "");
        const QByteArray line = EncryptedWriter::BuildFile(again, Key).value().mid(18);
        QVERIFY(writeBytes(dataFile(), readBytes(dataFile()) + "\r\n" + line));
    }
    if (setup == u"raw") {
        QVERIFY(writeBytes(m_dir->filePath("Data.Raw.txt"), "A|b|p3Lq=Xn7.Rv2Kw|d\r\n"));
        QVERIFY(QFile::setPermissions(m_dir->filePath("Data.Raw.txt"),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    if (setup == u"mode")
        QVERIFY(QFile::setPermissions(dataFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                          | QFileDevice::ReadGroup
                                                          | QFileDevice::ReadOther));

    const CliResult r = runCli(dir(), {"check"}, setup == u"raw" ? QByteArray() : keyLine());
    if (finding.isEmpty()) {
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QString());
        return;
    }
    QCOMPARE(r.status, 3);
    QVERIFY2(r.out.contains(finding), qPrintable(r.out));
    // Every compatible store gets the format's finding besides its own, and
    // one for Key, whose space does not count for that format.
    QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    lines.removeIf([](const QString &l) { return l.startsWith(u"The master password"); });
    if (setup != u"compatible")
        lines.removeIf([](const QString &l) { return l.contains(u"compatible format"); });
    QCOMPARE(lines.size(), 1);
    for (const char *password : {"r7Tq.Vx2=Lm9Kp", "c4Fe=Wq8.Zn3Rt", "s9Hd/Pk2?Xv7Mb", "o2Vb:Jk8=Qx5Nw",
                                 "Password123.", "Zorblaxine.77"})
        QVERIFY(!r.out.contains(password) && !r.err.contains(password));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
