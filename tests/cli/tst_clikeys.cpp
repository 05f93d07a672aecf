#include "CliRunner.h"

#include "TestFiles.h"
#include "crypto/KdfParams.h"
#include "store/StoreKey.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QStringList Sample = {QStringLiteral("Mail\tme@x.org\tMailPass12\tmail.example")};

QByteArray line(const QString &text)
{
    return text.toUtf8() + '\n';
}

// The lines of text that contain part.
QStringList linesWith(const QString &text, const QString &part)
{
    QStringList found = text.split(u'\n');
    found.removeIf([&](const QString &l) { return !l.contains(part); });
    return found;
}

} // namespace

class TestCliKeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void passwdCountsCompatibleCharacters_data();
    void passwdCountsCompatibleCharacters();
    void checkNamesWeakMasterPassword_data();
    void checkNamesWeakMasterPassword();
    void checkListsOldStores_data();
    void checkListsOldStores();
    void passwdNamesOldStores();
    void damagedSealedStoreIsNamed();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString dir() const { return m_dir->path(); }
    QString dataFile() const { return m_dir->filePath(QStringLiteral("Data.txt")); }
};

void TestCliKeys::initTestCase()
{
    // Sealed stores made here open quickly, since their limits are in their header.
    KdfParams::SetDefaultLimitsForTests(KdfParams::MinOps, KdfParams::MinMem);
}

void TestCliKeys::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(writeStore(dir(), Sample, QStringLiteral("OldKey77")));
}

void TestCliKeys::passwdCountsCompatibleCharacters_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err"); // the whole standard error

    const QString refusal = QStringLiteral(
            "vaultrine-cli: None of these characters counts for the compatible format: use letters "
            "or digits, or choose Strong encryption. Nothing has been changed; --sealed writes the "
            "sealed store, which takes any password.\n");
    QTest::newRow("symbols only") << QStringList{} << "!@#$%^*()_+-~" << 1 << refusal;
    QTest::newRow("Cyrillic") << QStringList{} << "пароль" << 1 << refusal;
    QTest::newRow("CJK") << QStringList{} << "密码密码" << 1 << refusal;
    QTest::newRow("spaces") << QStringList{} << "    " << 1 << refusal;
    QTest::newRow("--compatible from nothing that counts")
            << QStringList{"--compatible"} << "@@@@" << 1 << refusal;
    QTest::newRow("some count") << QStringList{} << "abc !@#" << 0
                                << "vaultrine-cli: 3 of 7 characters count for the compatible format.\n";
    QTest::newRow("every character counts") << QStringList{} << "Ab1&./:=?|" << 0 << "";
    QTest::newRow("sealed takes every byte") << QStringList{"--sealed"} << "!@#$%^*()_+-~" << 0
                                             << "";
}

void TestCliKeys::passwdCountsCompatibleCharacters()
{
    QFETCH(QStringList, options);
    QFETCH(QString, password);
    QFETCH(int, status);
    QFETCH(QString, err);
    const QByteArray before = readBytes(dataFile());
    const CliResult r = runCli(dir(), QStringList{"passwd"} + options,
                               line("OldKey77") + line(password));
    QCOMPARE(r.status, status);
    QCOMPARE(r.err, err);
    if (status != 0) {
        QCOMPARE(readBytes(dataFile()), before);
        return;
    }
    // The new password opens the store, as any password opens an existing one.
    const CliResult listed = runCli(dir(), {"list"}, line(password));
    QCOMPARE(listed.status, 0);
    QCOMPARE(listed.out, QString("Mail\n"));
}

void TestCliKeys::checkNamesWeakMasterPassword_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("finding"); // empty: none about the master password

    QTest::newRow("none counts") << "!@#$" << "The master password protects nothing";
    QTest::newRow("Cyrillic") << "пароль" << "The master password protects nothing";
    QTest::newRow("some count")
            << "Secret!!" << "The master password is weaker than it looks: 6 of 8 characters count";
    QTest::newRow("a space does not count")
            << "master key" << "The master password is weaker than it looks: 9 of 10 characters";
    QTest::newRow("every character counts") << "Secret12" << "";
}

void TestCliKeys::checkNamesWeakMasterPassword()
{
    QFETCH(QString, password);
    QFETCH(QString, finding);
    QVERIFY(writeStore(dir(), Sample, password));
    const CliResult r = runCli(dir(), {"check"}, line(password));
    QCOMPARE(r.status, 3);
    const QStringList found = linesWith(r.out, "The master password");
    if (finding.isEmpty()) {
        QCOMPARE(found, QStringList());
        return;
    }
    QCOMPARE(found.size(), 1);
    QVERIFY2(found[0].contains(finding), qPrintable(found[0]));
    QVERIFY(found[0].contains("'vaultrine-cli passwd --sealed'"));
    QVERIFY(!found[0].contains(password));
}

// The folder layout: "plain" keeps Data.txt in the folder itself; "link" and
// "chain" make it a symbolic link (absolute; relative through a second link)
// to a store in another folder, where the copies then live.
void TestCliKeys::checkListsOldStores_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("Data.txt itself") << "plain";
    QTest::newRow("Data.txt links to another folder") << "link";
    QTest::newRow("a chain of relative links") << "chain";
}

void TestCliKeys::checkListsOldStores()
{
    QFETCH(QString, layout);
    QTemporaryDir target;
    QString storeDir = dir();
    if (layout != u"plain") {
        storeDir = target.path();
        QVERIFY(QFile::rename(dataFile(), target.filePath("Data.txt")));
        if (layout == u"link") {
            QVERIFY(QFile::link(target.filePath("Data.txt"), dataFile()));
        } else {
            QVERIFY(QFile::link(QDir(dir()).relativeFilePath(target.filePath("Data.txt")),
                                m_dir->filePath("Link.txt")));
            QVERIFY(QFile::link("Link.txt", dataFile()));
        }
        // A copy beside the link itself is not where saves keep theirs.
        QVERIFY(writeBytes(m_dir->filePath("Data.txt.bak"), "stray"));
    }
    const QString compatible = storeDir + "/Data.txt.bak";
    const QString sealed = storeDir + "/Data.txt.bak-2";
    QVERIFY(QFile::copy(storeDir + "/Data.txt", compatible));
    QVERIFY(writeBytes(sealed, "VAULTRINE-SEALED 1\r\nrest"));
    QVERIFY(QFile::setPermissions(sealed, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                  | QFileDevice::ReadOther));
    QFile dated(sealed);
    QVERIFY(dated.open(QIODevice::ReadWrite));
    QVERIFY(dated.setFileTime(QDateTime(QDate(2026, 3, 4), QTime(5, 6)),
                              QFileDevice::FileModificationTime));
    dated.close();

    const CliResult r = runCli(dir(), {"check"}, line("OldKey77"));
    QCOMPARE(r.status, 3);
    const QStringList found = linesWith(r.out, "earlier master password");
    QCOMPARE(found.size(), 2);
    QVERIFY2(found[0].startsWith(QStringLiteral("Data.txt.bak (compatible, %1 bytes, ")
                                         .arg(QFileInfo(compatible).size())),
             qPrintable(found[0]));
    QVERIFY(found[0].contains("in the compatible format"));
    QVERIFY(found[0].endsWith("remove it with: shred -u '" + compatible + "'"));
    QVERIFY2(found[1].startsWith("Data.txt.bak-2 (sealed, 24 bytes, 2026-03-04 05:06) may hold "
                                 "every entry under an earlier master password. "),
             qPrintable(found[1]));
    QVERIFY(found[1].endsWith("shred -u '" + sealed + "'"));
    // Their modes are checked where they are, too.
    QCOMPARE(linesWith(r.out, "Data.txt.bak-2 is open to others").size(), 1);
}

void TestCliKeys::passwdNamesOldStores()
{
    const CliResult none = runCli(dir(), {"passwd"}, line("OldKey77") + line("NewKey88"));
    QCOMPARE(none.status, 0);
    QCOMPARE(none.err, QString());
    QVERIFY(QFile::copy(dataFile(), dataFile() + ".bak"));
    const CliResult r = runCli(dir(), {"passwd", "--sealed"}, line("NewKey88") + line("Sealed99"));
    QCOMPARE(r.status, 0);
    QVERIFY2(r.err.startsWith("vaultrine-cli: Data.txt.bak (compatible, "), qPrintable(r.err));
    QVERIFY(r.err.contains("may hold every entry under an earlier master password"));
    QVERIFY(r.err.contains("shred -u '" + dataFile() + ".bak'"));
}

void TestCliKeys::damagedSealedStoreIsNamed()
{
    const auto key = StoreKey::Create(StoreFormat::Sealed, QStringLiteral("Sealed99"));
    QVERIFY(key.ok());
    QVERIFY(SharedState(dir()).WriteEncryptedFile(
            DataReader::LoadPlainLines({"Mail|me|MailPass12|"}).entries, key.value()).ok());
    QByteArray bytes = readBytes(dataFile());
    // One character of the sealed body changed for another base64 character.
    const qsizetype at = bytes.size() - 10;
    bytes[at] = bytes[at] == 'A' ? 'B' : 'A';
    QVERIFY(writeBytes(dataFile(), bytes));
    const CliResult r = runCli(dir(), {"list"}, line("Sealed99"));
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, QString("vaultrine-cli: Your password is invalid! If you are sure of the "
                            "password, Data.txt may have been damaged; it has not been changed.\n"));
    QCOMPARE(readBytes(dataFile()), bytes);
}

QTEST_GUILESS_MAIN(TestCliKeys)
#include "tst_clikeys.moc"
