#include "CliRunner.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// A KeePass database made by the real keepassxc-cli, imported through the
// real vaultrine-cli with every password on standard input: the store's master
// password, then the database's. A wrong password or key file, and a damaged
// database, end with status 1 and leave the folder as it was.
class TestCliKdbx : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void importsKeePassXCDatabase();
    void attachmentsDoNotStopTheImport();
    void wrongKeyWritesNothing_data();
    void wrongKeyWritesNothing();
    void committedKdbx4Fixture();
    void damagedRefusedBeforeAnyPassword();
    void keyFileOnlyForDatabases();

private:
    QTemporaryDir m_work;
    QString m_database;
    QString m_keyDatabase;
    QString m_keyFile;
};

namespace {

const QByteArray DatabasePassword = "db pass";
const QString Master = QStringLiteral("master pw 1");

// keepassxc-cli with the given standard input; true when it succeeded.
bool keepassxc(const QStringList &args, const QByteArray &input)
{
    QProcess p;
    p.start(QStringLiteral("keepassxc-cli"), args);
    if (!p.waitForStarted())
        return false;
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QByteArray lines(std::initializer_list<QByteArray> values)
{
    QByteArray out;
    for (const QByteArray &v : values)
        out += v + '\n';
    return out;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

void TestCliKdbx::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("keepassxc-cli")).isEmpty())
        QFAIL("keepassxc-cli is not installed (Debian's keepassxc)");
    QVERIFY(m_work.isValid());
    m_database = m_work.filePath(QStringLiteral("made.kdbx"));
    const QByteArray pw = DatabasePassword;
    QVERIFY(keepassxc({"db-create", "-p", m_database}, lines({pw, pw})));
    QVERIFY(keepassxc({"mkdir", m_database, "Web"}, lines({pw})));
    QVERIFY(keepassxc({"add", "-q", "-u", "alice", "--url", "https://mail.example", "--notes",
                       "line one\nline two", "-p", m_database, "Web/Mail"},
                      lines({pw, "p@ss \"one\", &<two> ünï€"})));
    QVERIFY(keepassxc({"add", "-q", "-u", "carol", "--url", "bank.example", "-p", m_database, "Bank"},
                      lines({pw, "bank-secret"})));

    m_keyDatabase = m_work.filePath(QStringLiteral("keyed.kdbx"));
    m_keyFile = m_work.filePath(QStringLiteral("keyed.keyx"));
    QVERIFY(keepassxc({"db-create", "-p", "--set-key-file", m_keyFile, m_keyDatabase}, lines({pw, pw})));
    QVERIFY(keepassxc({"add", "-q", "-k", m_keyFile, "-u", "dave", "-p", m_keyDatabase, "Shop"},
                      lines({pw, "shop-secret"})));
}

void TestCliKdbx::importsKeePassXCDatabase()
{
    QTemporaryDir dir;
    const CliResult r = runCli(dir.path(), {QStringLiteral("import"), m_database},
                               lines({Master.toUtf8(), DatabasePassword}));
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("Imported 2 entries from the KeePass database (KDBX ")),
             qPrintable(r.err));
    QCOMPARE(storedEntries(dir.path(), Master),
             QStringList({QStringLiteral("Bank\tcarol\tbank-secret\tbank.example"),
                          QStringLiteral("Mail\talice\tp@ss \"one\", &<two> ünï€\thttps://mail.example")}));
    const CliResult shown = runCli(dir.path(), {QStringLiteral("show"), QStringLiteral("Mail"),
                                                QStringLiteral("--field"), QStringLiteral("notes")},
                                   lines({Master.toUtf8()}));
    QVERIFY2(shown.out.startsWith(QStringLiteral("line one\nline two")), qPrintable(shown.out));

    const CliResult keyed = runCli(dir.path(), {QStringLiteral("import"), m_keyDatabase,
                                                QStringLiteral("--key-file"), m_keyFile},
                                   lines({Master.toUtf8(), DatabasePassword}));
    QVERIFY2(keyed.status == 0, qPrintable(keyed.err));
    QVERIFY(storedEntries(dir.path(), Master).contains(QStringLiteral("Shop\tdave\tshop-secret\t")));
}

// An attachment is not stored: the entries arrive, the attachment is listed
// by its name and its entry's title, and the exit status says something was
// left out.
void TestCliKdbx::attachmentsDoNotStopTheImport()
{
    const QString database = m_work.filePath(QStringLiteral("attached.kdbx"));
    QVERIFY(QFile::copy(m_database, database));
    const QString attachment = m_work.filePath(QStringLiteral("note.txt"));
    QFile file(attachment);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("attached\n");
    file.close();
    QVERIFY(keepassxc({"attachment-import", database, "Bank", "note.txt", attachment}, lines({DatabasePassword})));
    QTemporaryDir dir;
    const CliResult r = runCli(dir.path(), {QStringLiteral("import"), database},
                               lines({Master.toUtf8(), DatabasePassword}));
    QVERIFY2(r.status == 4, qPrintable(r.err));
    static const QRegularExpression listed(QStringLiteral(
            "^vaultrine-cli: Left out, line \\d+: the attachment \"note\\.txt\" of \"Bank\" is not "
            "imported; save it from the keeper that wrote the file\\.$"),
            QRegularExpression::MultilineOption);
    QVERIFY2(listed.match(r.err).hasMatch(), qPrintable(r.err));
    QCOMPARE(storedEntries(dir.path(), Master).size(), 2);
}

void TestCliKdbx::wrongKeyWritesNothing_data()
{
    QTest::addColumn<bool>("storeExists");
    QTest::addColumn<QString>("which");
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("new store, wrong password") << false << "made" << QByteArray("db pas");
    QTest::newRow("store, wrong password") << true << "made" << QByteArray("DB pass");
    QTest::newRow("key file left out") << false << "keyed" << DatabasePassword;
    QTest::newRow("wrong key file") << true << "keyed-wrong" << DatabasePassword;
}

void TestCliKdbx::wrongKeyWritesNothing()
{
    QFETCH(bool, storeExists);
    QFETCH(QString, which);
    QFETCH(QByteArray, password);
    QTemporaryDir dir;
    if (storeExists)
        QVERIFY(writeStore(dir.path(), {QStringLiteral("Old\tu\tp\t")}, Master));
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    const QByteArray storeBefore = fileBytes(dir.filePath(QStringLiteral("Data.txt")));
    QStringList args{QStringLiteral("import"), which == u"made" ? m_database : m_keyDatabase};
    if (which == u"keyed-wrong")
        args << QStringLiteral("--key-file") << m_database;
    const CliResult r = runCli(dir.path(), args, lines({Master.toUtf8(), password}));
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QStringLiteral("the database password or key file is wrong. Nothing has "
                                           "been imported.")),
             qPrintable(r.err));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
    QCOMPARE(fileBytes(dir.filePath(QStringLiteral("Data.txt"))), storeBefore);
}

// A KDBX 4 database (Argon2id, ChaCha20), as KeePass 2 writes when asked.
void TestCliKdbx::committedKdbx4Fixture()
{
    QTemporaryDir dir;
    const CliResult r = runCli(dir.path(),
                               {QStringLiteral("import"),
                                QStringLiteral(KDBX_FIXTURES "/fixtures/kdbx4-argon2id-chacha20-chacha20-none.kdbx")},
                               lines({Master.toUtf8(), "fixture pass"}));
    // The fixture's history is listed as left out, not made a live entry.
    QVERIFY2(r.status == 4, qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("\"Mail\" has 1 older version in its history")), qPrintable(r.err));
    QVERIFY(storedEntries(dir.path(), Master).contains(QStringLiteral("Bank\tcarol\tbank-secret-after-the-history\tbank.example")));
}

// The header is read before any password: a damaged one, or key derivation
// past the limits, is refused on empty standard input.
void TestCliKdbx::damagedRefusedBeforeAnyPassword()
{
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("cut.kdbx"));
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(fileBytes(m_database).left(60));
    file.close();
    const CliResult r = runCli(dir.path(), {QStringLiteral("import"), damaged}, QByteArray());
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QStringLiteral("cut.kdbx is not a KeePass database Vaultrine can read: its "
                                           "header is damaged: ")),
             qPrintable(r.err));
    const CliResult costly = runCli(dir.path(), {QStringLiteral("import"),
                                                 QStringLiteral(KDBX_FIXTURES "/fixtures/refused-argon2-memory.kdbx")},
                                    QByteArray());
    QCOMPARE(costly.status, 1);
    QVERIFY2(costly.err.contains(QStringLiteral("past what Vaultrine allows")), qPrintable(costly.err));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("cut.kdbx")});
}

void TestCliKdbx::keyFileOnlyForDatabases()
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("export.csv"));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("name,url,username,password\nSite,https://a.example,u,p\n");
    file.close();
    const CliResult r = runCli(dir.path(), {QStringLiteral("import"), csv, QStringLiteral("--key-file"), csv},
                               lines({Master.toUtf8()}));
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(QStringLiteral("--key-file goes with a KeePass database (.kdbx)")), qPrintable(r.err));
}

QTEST_GUILESS_MAIN(TestCliKdbx)
#include "tst_clikdbx.moc"
