#include "CliRunner.h"

#include "TestFiles.h"
#include "crypto/KdfParams.h"
#include "store/StoreFile.h"
#include "store/StoreKey.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// merge and the conflict copies that check finds, through the real vaultrine-cli.
namespace {

const QString Key = QStringLiteral("master key");
const QString OtherKey = QStringLiteral("the other machine's key");
const QString CopyName = QStringLiteral("Data.sync-conflict-20261213-101010-ABCDEFG.txt");

const QStringList Store = {
    QStringLiteral("Mail\tme\tMailPass1\thttps://mail.example.org"),
    QStringLiteral("Bank\talice\tBankPass99\t"),
};
// One entry equal, one changed, one added: what the other machine did.
const QStringList Copy = {
    QStringLiteral("Bank\talice\tChanged77\t"),
    QStringLiteral("Mail\tme\tMailPass1\thttps://mail.example.org"),
    QStringLiteral("Shop\tbob\tShopPass12\t"),
};
const QStringList Merged = {
    QStringLiteral("Mail\tme\tMailPass1\thttps://mail.example.org"),
    QStringLiteral("Bank\talice\tBankPass99\t"),
    QStringLiteral("Bank (other copy)\talice\tChanged77\t"),
    QStringLiteral("Shop\tbob\tShopPass12\t"),
};

PassCol collection(const QStringList &lines)
{
    PassCol col;
    for (const QString &line : lines) {
        const QStringList f = line.split(u'\t');
        col.Add(f.value(0), f.value(1), f.value(2), f.value(3));
    }
    return col;
}

StoreKey keyFor(StoreFormat format, const QString &password)
{
    if (format == StoreFormat::Compatible)
        return password;
    return StoreKey::Create(StoreFormat::Sealed, password).value();
}

QByteArray lines(std::initializer_list<QString> passwords)
{
    QByteArray out;
    for (const QString &p : passwords)
        out += p.toUtf8() + '\n';
    return out;
}

} // namespace

Q_DECLARE_METATYPE(StoreFormat)

class TestCliMerge : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void merge_data();
    void merge();
    void mergingAgainChangesNothing();
    void refusals_data();
    void refusals();
    void checkFindsCopies_data();
    void checkFindsCopies();
    void dirMustBeAFolder_data();
    void dirMustBeAFolder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString dir() const { return m_dir->path(); }
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestCliMerge::initTestCase()
{
    // Sealed stores at the lowest limits, so that each opens quickly.
    KdfParams::SetDefaultLimitsForTests(KdfParams::MinOps, KdfParams::MinMem);
}

void TestCliMerge::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestCliMerge::merge_data()
{
    QTest::addColumn<StoreFormat>("storeFormat");
    QTest::addColumn<StoreFormat>("copyFormat");
    // The copy's key: the store's own ("same"), the same password with its own
    // salt ("password"), or another password ("other").
    QTest::addColumn<QString>("copyKey");
    QTest::addColumn<QStringList>("copyLines");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<bool>("copyRemoved");

    const auto C = StoreFormat::Compatible;
    const auto S = StoreFormat::Sealed;
    const QStringList summary = {"vaultrine-cli: Merged " + CopyName
                                         + " into Data.txt: 1 entry added, 1 entry kept twice.",
                                 "vaultrine-cli: added \"Shop\"",
                                 "vaultrine-cli: kept twice: \"Bank\", and the version of " + CopyName
                                         + " as \"Bank (other copy)\"",
                                 "kept as Data.txt.bak."};
    const QStringList none;
    const QByteArray key = lines({Key});

    QTest::newRow("compatible copy, compatible store")
            << C << C << "same" << Copy << none << key << 0
            << summary + QStringList{"has been removed"} << true;
    QTest::newRow("sealed copy, sealed store, one key")
            << S << S << "same" << Copy << none << key << 0
            << summary + QStringList{"has been removed"} << true;
    QTest::newRow("sealed copy under its own salt, sealed store")
            << S << S << "password" << Copy << none << key << 0
            << summary + QStringList{"has been removed"} << true;
    QTest::newRow("sealed copy into a compatible store keeps the store's format")
            << C << S << "password" << Copy << none << key << 0
            << summary + QStringList{"was a sealed store; Data.txt keeps its compatible format"}
            << true;
    QTest::newRow("compatible copy into a sealed store stays sealed")
            << S << C << "password" << Copy << none << key << 0 << summary << true;
    QTest::newRow("a copy under another password asks for it")
            << S << C << "other" << Copy << none << lines({Key, OtherKey}) << 0
            << summary + QStringList{"now under the master password of Data.txt"} << true;
    QTest::newRow("a sealed copy under another password")
            << C << S << "other" << Copy << none << lines({Key, OtherKey}) << 0 << summary << true;
    QTest::newRow("--keep keeps the copy")
            << C << C << "same" << Copy << QStringList{"--keep"} << key << 0
            << summary + QStringList{"is kept, as --keep asks"} << false;
    QTest::newRow("a line of the copy that did not load keeps it")
            << C << C << "same" << Copy + QStringList{"SHOP\tbob\tOtherShop1\t"} << none << key << 4
            << summary + QStringList{CopyName + " is kept: its line 5 (site \"SHOP\") did not load"}
            << false;
}

// The merged store, its backup, the summary, and the copy removed only when
// nothing of it would be lost.
void TestCliMerge::merge()
{
    QFETCH(StoreFormat, storeFormat);
    QFETCH(StoreFormat, copyFormat);
    QFETCH(QString, copyKey);
    QFETCH(QStringList, copyLines);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QStringList, said);
    QFETCH(bool, copyRemoved);

    const StoreKey storeKey = keyFor(storeFormat, Key);
    QVERIFY(SharedState(dir()).WriteEncryptedFile(collection(Store), storeKey).ok());
    const QByteArray before = readBytes(path("Data.txt"));
    const StoreKey copyStoreKey = copyKey == u"same" && copyFormat == storeFormat
            ? storeKey
            : keyFor(copyFormat, copyKey == u"other" ? OtherKey : Key);
    QByteArray copyBytes = StoreFile::Build(collection(Copy), copyStoreKey).value();
    if (copyLines.size() > Copy.size()) {
        // A further line with a site the copy holds already, as another writer might leave it.
        const QByteArray extra = StoreFile::Build(collection(copyLines.mid(Copy.size())),
                                                  copyStoreKey).value();
        copyBytes += "\r\n" + extra.mid(extra.indexOf('\n') + 1);
    }
    QVERIFY(writeBytes(path(CopyName), copyBytes));

    const CliResult r = runCli(dir(), QStringList{"merge", path(CopyName)} + args, input);
    QVERIFY2(r.status == status, qPrintable(r.err));
    for (const QString &text : said)
        QVERIFY2(r.err.contains(text), qPrintable(text + "\n---\n" + r.err));
    QCOMPARE(storedEntries(dir(), Key), Merged);
    QCOMPARE(storedFormat(dir()), storeFormat);
    QCOMPARE(readBytes(path("Data.txt.bak")), before);
    QCOMPARE(QFile::exists(path(CopyName)), !copyRemoved);
    if (!copyRemoved)
        QCOMPARE(readBytes(path(CopyName)), copyBytes);
    for (const char *password : {"MailPass1", "BankPass99", "Changed77", "ShopPass12"})
        QVERIFY(!r.err.contains(password) && !r.out.contains(password));
}

// The same copy merged twice: the second merge finds everything there and
// writes nothing, not even a backup.
void TestCliMerge::mergingAgainChangesNothing()
{
    QVERIFY(writeStore(dir(), Store, Key));
    QVERIFY(writeBytes(path(CopyName), StoreFile::Build(collection(Copy), Key).value()));
    QCOMPARE(runCli(dir(), {"merge", path(CopyName), "--keep"}, lines({Key})).status, 0);
    const QByteArray merged = readBytes(path("Data.txt"));

    const CliResult again = runCli(dir(), {"merge", path(CopyName)}, lines({Key}));
    QVERIFY2(again.status == 0, qPrintable(again.err));
    QVERIFY2(again.err.contains("already holds every entry"), qPrintable(again.err));
    QCOMPARE(readBytes(path("Data.txt")), merged);
    QVERIFY(!QFile::exists(path("Data.txt.bak2")));
    QVERIFY(!QFile::exists(path(CopyName)));
}

void TestCliMerge::refusals_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");

    QTest::newRow("wrong password for the copy")
            << "other" << lines({Key, "not it"}) << 1
            << CopyName + " opens neither with the master password of Data.txt nor with the password given";
    QTest::newRow("no password for the copy")
            << "other" << lines({Key}) << 1 << "standard input ended";
    QTest::newRow("plain mode") << "plain" << QByteArray() << 1
                                << "a merge writes only the encrypted store";
    QTest::newRow("no store yet") << "nostore" << QByteArray() << 1
                                  << ": `add` or `import` creates one";
    QTest::newRow("the copy is Data.txt itself") << "itself" << lines({Key}) << 1
                                                 << "is Data.txt itself";
    QTest::newRow("a missing copy") << "missing" << lines({Key}) << 1 << "does not exist";
    QTest::newRow("a sealed copy whose body does not parse")
            << "badsealed" << lines({Key}) << 1 << "is not a store Vaultrine can read";
    // Text that no password opens reads as a compatible store under another key.
    QTest::newRow("a copy that is no store") << "garbage" << lines({Key, "any"}) << 1
                                             << "opens neither";
    QTest::newRow("wrong master password") << "same" << lines({"wrong"}) << 1
                                           << "Your password is invalid!";
}

// Every refusal leaves Data.txt and the copy as they were and writes no backup.
void TestCliMerge::refusals()
{
    QFETCH(QString, setup);
    QFETCH(QByteArray, input);
    QFETCH(int, status);
    QFETCH(QString, err);

    if (setup != u"nostore")
        QVERIFY(writeStore(dir(), Store, Key));
    if (setup == u"plain")
        QVERIFY(writeBytes(path("Data.Raw.txt"), "Plain|u|PlainPass1|\r\n"));
    QString copy = path(CopyName);
    if (setup == u"garbage") {
        QVERIFY(writeBytes(copy, "not a store\r\nat all\r\n"));
    } else if (setup == u"badsealed") {
        const auto sealed = keyFor(StoreFormat::Sealed, Key);
        const QList<QByteArray> parts = StoreFile::Build(collection(Copy), sealed).value().split('\n');
        QVERIFY(writeBytes(copy, parts.mid(0, 3).join('\n') + "\nnot base64 at all!\r\n"));
    } else if (setup != u"missing") {
        QVERIFY(writeBytes(copy, StoreFile::Build(collection(Copy), setup == u"other" ? OtherKey : Key)
                                         .value()));
    }
    if (setup == u"itself")
        copy = path("Data.txt");
    const QByteArray store = readBytes(path("Data.txt"));
    const QByteArray copyBytes = readBytes(copy);

    const CliResult r = runCli(dir(), {"merge", copy}, input);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(err), qPrintable(r.err));
    QCOMPARE(readBytes(path("Data.txt")), store);
    QCOMPARE(readBytes(copy), copyBytes);
    QVERIFY(!QFile::exists(path("Data.txt.bak")));
}

void TestCliMerge::checkFindsCopies_data()
{
    QTest::addColumn<QString>("copyName");
    QTest::addColumn<bool>("linked");  // Data.txt is a symbolic link to the synced folder

    QTest::newRow("Syncthing") << CopyName << false;
    QTest::newRow("Nextcloud") << "Data (conflicted copy 2026-12-13 101010).txt" << false;
    QTest::newRow("Dropbox") << "Data (Anna's conflicted copy 2026-12-13).txt" << false;
    QTest::newRow("beside the link's target") << CopyName << true;
}

// check names each copy beside Data.txt's final target and how to merge it;
// `merge` as named then folds it in.
void TestCliMerge::checkFindsCopies()
{
    QFETCH(QString, copyName);
    QFETCH(bool, linked);

    const QString synced = linked ? path("Sync") : dir();
    QVERIFY(QDir().mkpath(synced));
    QVERIFY(writeStore(synced, Store, Key));
    if (linked)
        QVERIFY(QFile::link(synced + "/Data.txt", path("Data.txt")));
    const QString copy = synced + u'/' + copyName;
    QVERIFY(writeBytes(copy, StoreFile::Build(collection(Copy), Key).value()));
    // Names that only look alike are no copies.
    QVERIFY(writeBytes(synced + "/Data.sync-conflict-2026.txt", "x"));
    QVERIFY(writeBytes(synced + "/Other (conflicted copy).txt", "x"));

    const CliResult r = runCli(dir(), {"check"}, lines({Key}));
    QCOMPARE(r.status, 3);
    const QStringList found = r.out.split(u'\n').filter(QStringLiteral("sync tool"));
    QCOMPARE(found.size(), 1);
    QVERIFY2(found[0].startsWith(copyName + " is a copy of the store that a sync tool left"),
             qPrintable(found[0]));
    // The command as named works on the same store: with the --dir check was given.
    QString quotedCopy = copy;
    quotedCopy.replace("'", "'\\''");
    QVERIFY2(found[0].endsWith("run: vaultrine-cli --dir '" + dir() + "' merge '" + quotedCopy + "'"),
             qPrintable(found[0]));

    const CliResult merged = runCli(dir(), {"merge", copy}, lines({Key}));
    QVERIFY2(merged.status == 0, qPrintable(merged.err));
    QCOMPARE(storedEntries(synced, Key), Merged);
    const CliResult after = runCli(dir(), {"check"}, lines({Key}));
    QVERIFY2(!after.out.contains("sync tool"), qPrintable(after.out));
}

void TestCliMerge::dirMustBeAFolder_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("err");

    for (const QStringList &command : {QStringList{"list"}, QStringList{"check"},
                                       QStringList{"merge", "/tmp/x.txt"}}) {
        QTest::addRow("%s, missing folder", qPrintable(command[0]))
                << "missing" << command << "does not exist: create it first";
        QTest::addRow("%s, a file", qPrintable(command[0]))
                << "file" << command << "is a file, not a folder";
    }
}

// A --dir that is not an existing folder is wrong usage, before any password.
void TestCliMerge::dirMustBeAFolder()
{
    QFETCH(QString, given);
    QFETCH(QStringList, command);
    QFETCH(QString, err);

    const QString target = given == u"file" ? path("Data.txt") : path("nowhere");
    if (given == u"file")
        QVERIFY(writeStore(dir(), Store, Key));
    const CliResult r = runCli(dir(), QStringList{"--dir", target} + command, lines({Key}));
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(target) && r.err.contains(err), qPrintable(r.err));
    QCOMPARE(r.err.count(u'\n'), 1);
    QVERIFY(!QFile::exists(path("nowhere")));
}

QTEST_GUILESS_MAIN(TestCliMerge)
#include "tst_climerge.moc"
