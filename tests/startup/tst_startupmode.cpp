#include "startup/StartupMode.h"

#include "TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestStartupMode : public QObject {
    Q_OBJECT
private slots:
    void fileExists_data();
    void fileExists();
    void chooseMode_data();
    void chooseMode();
    void chooseModeForgetsSealedKey();
};

void TestStartupMode::fileExists_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("exists");
    QTest::newRow("file with bytes") << "file" << true;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("zero bytes") << "empty" << false;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("empty path") << "emptypath" << false;
    QTest::newRow("malformed path") << "malformed" << false;
}

void TestStartupMode::fileExists()
{
    QFETCH(QString, kind);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    QString path = dir.filePath("Data.Raw.txt");
    if (kind == "file")
        QVERIFY(writeBytes(path, "a|b|c|d"));
    else if (kind == "empty")
        QVERIFY(writeBytes(path, ""));
    else if (kind == "folder")
        QVERIFY(QDir(dir.path()).mkdir("Data.Raw.txt"));
    else if (kind == "emptypath")
        path.clear();
    else if (kind == "malformed")
        path = QString::fromLatin1("bad\0path", 8);
    QCOMPARE(StartupMode::FileExists(path), exists);
}

void TestStartupMode::chooseMode_data()
{
    QTest::addColumn<QByteArray>("plain");     // empty: no file; "0": zero bytes
    QTest::addColumn<bool>("encryptedExists");
    QTest::addColumn<bool>("isEncrypted");
    QTest::newRow("plain only") << QByteArray("a|b|c|d") << false << false;
    QTest::newRow("both: plain wins") << QByteArray("a|b|c|d") << true << false;
    QTest::newRow("encrypted only") << QByteArray() << true << true;
    QTest::newRow("neither") << QByteArray() << false << true;
    QTest::newRow("zero-byte plain") << QByteArray("0") << true << true;
}

void TestStartupMode::chooseMode()
{
    QFETCH(QByteArray, plain);
    QFETCH(bool, encryptedExists);
    QFETCH(bool, isEncrypted);
    QTemporaryDir dir;
    SharedState state(dir.path());
    if (!plain.isEmpty())
        QVERIFY(writeBytes(state.PlainDataFile(), plain == "0" ? QByteArray() : plain));
    if (encryptedExists)
        QVERIFY(writeBytes(state.EncryptedDataFile(), "D41D8CD908204B10"));
    state.MasterPwd = "stale";
    state.DigestChecked = true;
    state.PassData.Add("stale", "", "", "");

    StartupMode::ChooseMode(state);
    QCOMPARE(state.IsEncrypted, isEncrypted);
    QCOMPARE(state.DataFile, isEncrypted ? dir.filePath("Data.txt") : dir.filePath("Data.Raw.txt"));
    QVERIFY(state.MasterPwd.isEmpty());
    QVERIFY(!state.DigestChecked);
    QCOMPARE(state.PassData.Count(), 0);
}

void TestStartupMode::chooseModeForgetsSealedKey()
{
    QTemporaryDir dir;
    SharedState state(dir.path());
    KdfParams::SetDefaultLimitsForTests(1, 8192);
    state.AdoptKey(StoreKey::Create(StoreFormat::Sealed, "stale").value());
    QCOMPARE(state.Format(), StoreFormat::Sealed);
    StartupMode::ChooseMode(state);
    QCOMPARE(state.Format(), StoreFormat::Compatible);
    QVERIFY(!state.HasMasterPassword());
}

QTEST_APPLESS_MAIN(TestStartupMode)
#include "tst_startupmode.moc"
