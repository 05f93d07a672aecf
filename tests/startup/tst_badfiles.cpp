#include "ui/GuiFixture.h"

#include "crypto/PassEncrypt.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <unistd.h>

namespace {

const QString Key = "key";

// A store of three entries as Vaultrine writes it, CR LF between lines.
QByteArray goodStore()
{
    PassCol col;
    col.Add("Alpha", "ann", "pa", "alpha.example");
    col.Add("Beta", "ben", "pb", "beta.example");
    col.Add("Gamma", "gil", "pg", "gamma.example");
    QTemporaryDir dir;
    SharedState state(dir.path());
    state.WriteEncryptedFile(col, Key);
    return readBytes(state.EncryptedDataFile());
}

QByteArray alterLine(QByteArray bytes, int line)
{
    QList<QByteArray> lines = bytes.split('\n');
    lines[line][2] = lines[line][2] == 'x' ? 'y' : 'x';
    return lines.join('\n');
}

QByteArray randomBytes(int count)
{
    QRandomGenerator rng(4096);
    QByteArray bytes(count, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(rng.bounded(256));
    return bytes;
}

} // namespace

class TestBadFiles : public QObject {
    Q_OBJECT
private slots:
    void startUp_data();
    void startUp();
};

void TestBadFiles::startUp_data()
{
    QTest::addColumn<QString>("file");       // which data file holds the bytes
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("unlock");        // type the master password
    QTest::addColumn<bool>("ends");          // the program ends
    QTest::addColumn<QString>("message");    // part of the one message due, or none
    QTest::addColumn<int>("entries");        // loaded, or -1 when nothing loads

    const QByteArray good = goodStore();
    const QString data = "Data.txt", plain = "Data.Raw.txt";
    QTest::newRow("missing") << "" << QByteArray() << false << false << "" << -1;
    QTest::newRow("zero bytes") << data << QByteArray("") << false << false << "" << -1;
    QTest::newRow("header only") << data << good.left(16) << false << false << "" << -1;
    QTest::newRow("lower-case digest") << data << good.left(16).toLower() + good.mid(16) << true
                                       << true << "Your password is invalid!" << -1;
    QTest::newRow("line 2 altered") << data << alterLine(good, 1) << true << true
                                    << "Your password is invalid!" << -1;
    QTest::newRow("line 3 altered") << data << alterLine(good, 2) << true << false << "" << 3;
    QByteArray crOnly = good;
    QTest::newRow("CR-only line ends") << data << crOnly.replace("\r\n", "\r") << true << false
                                       << "" << 3;
    QByteArray lfOnly = good;
    QTest::newRow("LF-only line ends") << data << lfOnly.replace("\r\n", "\n") << false << true
                                       << "not a Vaultrine data file" << -1;
    QTest::newRow("trailing blank lines") << data << good + "\r\n\r\n\r\n" << true << false << ""
                                          << 3;
    // Lines after a first line that is no check digest can never match it.
    QTest::newRow("random binary") << data << randomBytes(4096) << true << true
                                   << "Your password is invalid!" << -1;
    QTest::newRow("random binary behind a digest")
            << data << good.left(18) + randomBytes(4096) << true << true
            << "Your password is invalid!" << -1;
    QTest::newRow("NUL bytes in the store") << data << good.left(18) + QByteArray(64, '\0') << true
                                            << true << "Your password is invalid!" << -1;
    QTest::newRow("1 MB line in the store") << data << good.left(18) + QByteArray(1 << 20, 'a')
                                            << true << true << "Your password is invalid!" << -1;
    QTest::newRow("plain: fewer than four pieces") << plain << QByteArray("a|b\r\nc\r\n|||") << false
                                                   << false << "" << 3;
    QTest::newRow("plain: repeated sites in other case")
            << plain << QByteArray("Bank|a|1|x\r\nBANK|b|2|y\r\nbAnK|c|3|z") << false << false
            << "Line 2" << 1;
    static const char withNuls[] = "a\0b|c|d|e\r\n\0|\0|\0|\0";
    QTest::newRow("plain: NUL bytes") << plain << QByteArray(withNuls, sizeof withNuls - 1)
                                      << false << false << "" << 2;
    QTest::newRow("plain: 1 MB line") << plain << "Big|u|" + QByteArray(1 << 20, 'p') + "|x\r\nok|u|p|x"
                                      << false << false << "too long" << 1;
    QTest::newRow("plain: invalid UTF-8 is Windows-1252")
            << plain << QByteArray("caf\xE9|u|p\xC3|x") << false << false << "" << 1;
    QTest::newRow("plain: random binary") << plain << randomBytes(4096) << false << false << "" << -2;
    QTest::newRow("folder named Data.txt") << "folder" << QByteArray() << false << true
                                           << "folder" << -1;
    QTest::newRow("unreadable Data.txt") << "unreadable" << good << false << true << "cannot be read"
                                         << -1;
}

void TestBadFiles::startUp()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, unlock);
    QFETCH(bool, ends);
    QFETCH(QString, message);
    QFETCH(int, entries);

    GuiFixture f;
    QString path;
    if (file == "folder") {
        QVERIFY(QDir(f.dir.path()).mkdir("Data.txt"));
    } else if (file == "unreadable") {
        if (geteuid() == 0)
            QSKIP("root reads every file");
        path = f.dataFile();
        QVERIFY(writeBytes(path, bytes));
        QFile::setPermissions(path, QFileDevice::Permissions());
    } else if (!file.isEmpty()) {
        path = f.dir.filePath(file);
        QVERIFY(writeBytes(path, bytes));
    }

    f.start();
    if (unlock && !f.platform.ended) {
        QVERIFY(f.login().isVisible());
        f.unlock(Key);
    }

    QCOMPARE(f.platform.ended, ends);
    if (message.isEmpty()) {
        QVERIFY2(f.platform.questions.isEmpty(),
                 qPrintable(f.platform.questions.value(0).prompt));
    } else {
        QCOMPARE(f.platform.questions.size(), 1);
        QVERIFY2(f.platform.questions[0].prompt.contains(message),
                 qPrintable(f.platform.questions[0].prompt));
    }
    if (entries >= 0)
        QCOMPARE(f.state().PassData.Count(), entries);
    else if (entries == -1)
        QCOMPARE(f.state().PassData.Count(), 0);
    if (!path.isEmpty() && file != "unreadable")
        QCOMPARE(readBytes(path), bytes);
    const QStringList left = QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QCOMPARE(left, file.isEmpty() ? QStringList() : QStringList{QFileInfo(path.isEmpty() ? "Data.txt" : path).fileName()});
}

QTEST_MAIN(TestBadFiles)
#include "tst_badfiles.moc"
