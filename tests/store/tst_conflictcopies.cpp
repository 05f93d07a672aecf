#include "store/ConflictCopies.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class TestConflictCopies : public QObject {
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void findsOnlyRegularFilesNamedAsCopies();
    void looksBesideTheTargetGiven();
    void missingOrUnreadableFolderHasNone();
};

void TestConflictCopies::names_data()
{
    QTest::addColumn<QString>("dataFile");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isCopy");
    const QString data = "Data.txt";

    QTest::newRow("syncthing") << data << "Data.sync-conflict-20261213-211415-ABCDEF7.txt" << true;
    QTest::newRow("nextcloud") << data << "Data (conflicted copy 2026-12-13 211415).txt" << true;
    QTest::newRow("nextcloud, nothing inside") << data << "Data (conflicted copy ).txt" << true;
    QTest::newRow("dropbox") << data << "Data (Ann's conflicted copy 2026-12-13).txt" << true;
    QTest::newRow("dropbox, machine named") << data << "Data (laptop's conflicted copy).txt" << true;

    QTest::newRow("the data file") << data << "Data.txt" << false;
    QTest::newRow("backup") << data << "Data.txt.bak" << false;
    QTest::newRow("plain file") << data << "Data.Raw.txt" << false;
    QTest::newRow("syncthing temporary") << data << "Data.sync-conflict-x.txt.tmp" << false;
    QTest::newRow("syncthing's own temporary") << data << "~syncthing~Data.txt.tmp" << false;
    QTest::newRow("syncthing, copy suffixed")
            << data << "Data.sync-conflict-20261213-211415-ABCDEF7.txt.tmp" << false;
    QTest::newRow("syncthing, short date") << data << "Data.sync-conflict-2026121-211415-ABCDEF7.txt" << false;
    QTest::newRow("syncthing, short time") << data << "Data.sync-conflict-20261213-21141-ABCDEF7.txt" << false;
    QTest::newRow("syncthing, short device") << data << "Data.sync-conflict-20261213-211415-ABCDEF.txt" << false;
    QTest::newRow("syncthing, long device") << data << "Data.sync-conflict-20261213-211415-ABCDEFGH.txt" << false;
    QTest::newRow("syncthing, lower-case device")
            << data << "Data.sync-conflict-20261213-211415-abcdef7.txt" << false;
    QTest::newRow("syncthing, no extension") << data << "Data.sync-conflict-20261213-211415-ABCDEF7" << false;
    QTest::newRow("syncthing, other extension")
            << data << "Data.sync-conflict-20261213-211415-ABCDEF7.csv" << false;
    QTest::newRow("syncthing, extension kept inside")
            << data << "Data.txt.sync-conflict-20261213-211415-ABCDEF7" << false;
    QTest::newRow("nextcloud, no space") << data << "Data(conflicted copy 2026).txt" << false;
    QTest::newRow("nextcloud, unclosed") << data << "Data (conflicted copy 2026.txt" << false;
    QTest::newRow("nextcloud, other case") << data << "Data (Conflicted Copy 2026).txt" << false;
    QTest::newRow("nextcloud, text after") << data << "Data (conflicted copy 2026).txt~" << false;
    QTest::newRow("nextcloud, other extension") << data << "Data (conflicted copy 2026).txt.bak" << false;
    QTest::newRow("other parenthesis") << data << "Data (copy 2).txt" << false;
    QTest::newRow("other base name, syncthing")
            << data << "Vault.sync-conflict-20261213-211415-ABCDEF7.txt" << false;
    QTest::newRow("other base name, nextcloud") << data << "MyData (conflicted copy 2026).txt" << false;
    QTest::newRow("base name in other case") << data << "data (conflicted copy 2026).txt" << false;
    QTest::newRow("base name as a prefix") << data << "Data2 (conflicted copy 2026).txt" << false;
    QTest::newRow("dot in base name as any character") << "A.b.txt" << "AXb (conflicted copy).txt" << false;

    QTest::newRow("other name, syncthing")
            << "Vault.store" << "Vault.sync-conflict-20261213-211415-ABCDEF7.store" << true;
    QTest::newRow("other name, dropbox") << "Vault.store" << "Vault (Ann's conflicted copy).store" << true;
    QTest::newRow("other name, the old one") << "Vault.store" << "Data (conflicted copy).txt" << false;
    QTest::newRow("dots in base name")
            << "my.data.txt" << "my.data.sync-conflict-20261213-211415-ABCDEF7.txt" << true;
    QTest::newRow("no extension") << "Data" << "Data (conflicted copy 2026)" << true;
    QTest::newRow("no extension, syncthing") << "Data" << "Data.sync-conflict-20261213-211415-ABCDEF7" << true;
}

void TestConflictCopies::names()
{
    QFETCH(QString, dataFile);
    QFETCH(QString, name);
    QFETCH(bool, isCopy);
    QCOMPARE(ConflictCopies::IsConflictCopyName(dataFile, name), isCopy);
}

void TestConflictCopies::findsOnlyRegularFilesNamedAsCopies()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString syncthing = dir.filePath("Data.sync-conflict-20261213-211415-ABCDEF7.txt");
    const QString nextcloud = dir.filePath("Data (conflicted copy 2026-12-13 211415).txt");
    const QString dropbox = dir.filePath("Data (Ann's conflicted copy 2026-12-13).txt");
    for (const QString &name : {syncthing, nextcloud, dropbox, dir.filePath("Data.txt"),
                                dir.filePath("Data.txt.bak"), dir.filePath("Data.Raw.txt"),
                                dir.filePath("Data.sync-conflict-x.txt.tmp"),
                                dir.filePath("Vault (conflicted copy).txt")})
        QVERIFY(writeBytes(name, "x"));
    QVERIFY(QDir(dir.path()).mkdir("Data (conflicted copy folder).txt"));
    QVERIFY(QFile::link(syncthing, dir.filePath("Data (link's conflicted copy).txt")));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("Data (pipe's conflicted copy).txt")).constData(), 0600), 0);

    const QStringList expected{dropbox, nextcloud, syncthing};
    QCOMPARE(ConflictCopies::Find(dir.filePath("Data.txt")), expected);
}

void TestConflictCopies::looksBesideTheTargetGiven()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("sync"));
    const QString copy = dir.filePath("sync/Store (conflicted copy 2026).txt");
    QVERIFY(writeBytes(dir.filePath("sync/Store.txt"), "x"));
    QVERIFY(writeBytes(copy, "x"));
    QVERIFY(writeBytes(dir.filePath("Data (conflicted copy 2026).txt"), "x"));
    QCOMPARE(ConflictCopies::Find(dir.filePath("sync/Store.txt")), QStringList{copy});
    QCOMPARE(ConflictCopies::Find(dir.filePath("sync/Data.txt")), QStringList());
}

void TestConflictCopies::missingOrUnreadableFolderHasNone()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(ConflictCopies::Find(dir.filePath("gone/Data.txt")), QStringList());
    QVERIFY(QDir(dir.path()).mkdir("closed"));
    QVERIFY(writeBytes(dir.filePath("closed/Data (conflicted copy).txt"), "x"));
    QVERIFY(QFile::setPermissions(dir.filePath("closed"), QFileDevice::WriteOwner));
    if (geteuid() != 0)
        QCOMPARE(ConflictCopies::Find(dir.filePath("closed/Data.txt")), QStringList());
    QVERIFY(QFile::setPermissions(dir.filePath("closed"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                  | QFileDevice::ExeOwner));
}

QTEST_APPLESS_MAIN(TestConflictCopies)
#include "tst_conflictcopies.moc"
