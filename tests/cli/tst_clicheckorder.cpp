#include "CliRunner.h"

#include "TestFiles.h"
#include "crypto/KdfParams.h"
#include "store/StoreKey.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// `check` on folders with many findings at once: the serious ones come first,
// and a sealed store, which older readers cannot open, hears nothing of them.
namespace {

// What each finding starts with or holds, and how soon it needs attention:
// 0 exposed or at risk now, 1 the store weaker than it could be, 2 one
// entry's password, 3 what older readers see.
const QList<std::pair<QRegularExpression, int>> Ranks = {
    {QRegularExpression("^Data\\.Raw\\.txt (lies beside|holds every password)"), 0},
    {QRegularExpression("^\\S+ is open to others"), 0},
    {QRegularExpression("^Data\\.txt\\.bak\\S* \\(.*may hold every entry"), 0},
    {QRegularExpression("^\\S+ is a copy of the store that a sync tool left"), 0},
    {QRegularExpression("^The master password protects nothing"), 0},
    {QRegularExpression("^The master password is weaker than it looks"), 1},
    {QRegularExpression("^Data\\.txt is in the compatible format"), 1},
    {QRegularExpression("^Entry \"[^\"]+\" has (an empty|a weak|a very weak) password"), 2},
    {QRegularExpression("^Entries .* share one password"), 2},
    {QRegularExpression("^Entry \"[^\"]+\": its .* older readers"), 3},
    {QRegularExpression("^Entry \"[^\"]+\": older readers and earlier versions"), 3},
};

int rankOf(const QString &line)
{
    for (const auto &[pattern, rank] : Ranks)
        if (pattern.match(line).hasMatch())
            return rank;
    return -1;
}

// Entries with every kind of entry finding: an extended site, a weak
// password, one password on two sites, an empty one, notes older readers
// cannot see. Fields: site, user name, password, address, notes.
const QStringList Entries = {
    QStringLiteral("Café\tme@home\tCafePass12\t"),
    QStringLiteral("Short\tu\tabc\t"),
    QStringLiteral("One\tu\tSharedPass1\t"),
    QStringLiteral("Two\tu\tSharedPass1\t"),
    QStringLiteral("Empty\tu\t\t"),
    QStringLiteral("Noted\tu\tq7Vr#kL2mZ9x!Tw4\t\tcall the desk first"),
};

} // namespace

class TestCliCheckOrder : public QObject {
    Q_OBJECT
private slots:
    void seriousFirst_data();
    void seriousFirst();
};

void TestCliCheckOrder::seriousFirst_data()
{
    QTest::addColumn<QString>("store");   // compatible, sealed or plain
    QTest::addColumn<QString>("key");
    QTest::addColumn<QList<int>>("ranks"); // every rank the findings must have

    QTest::newRow("compatible") << "compatible" << "master key" << QList<int>{0, 1, 2, 3};
    QTest::newRow("compatible, a key that protects nothing")
            << "compatible" << "@@@@" << QList<int>{0, 1, 2, 3};
    QTest::newRow("sealed: nothing of older readers") << "sealed" << "master key"
                                                      << QList<int>{0, 2};
    QTest::newRow("plain file beside Data.txt") << "plain" << "master key" << QList<int>{0, 2, 3};
}

void TestCliCheckOrder::seriousFirst()
{
    QFETCH(QString, store);
    QFETCH(QString, key);
    QFETCH(QList<int>, ranks);
    QTemporaryDir dir;
    const QString data = dir.filePath("Data.txt");
    PassCol col;
    for (const QString &line : Entries) {
        const QStringList f = line.split(u'\t');
        QVERIFY(col.Add(PassItem{f[0], f[1], f[2], f[3], {}, f.value(4), {}}).ok());
    }
    if (store == u"sealed") {
        // Sealed at the lowest limits, so that opening it stays quick.
        KdfParams::SetDefaultLimitsForTests(KdfParams::MinOps, KdfParams::MinMem);
        const auto sealedKey = StoreKey::Create(StoreFormat::Sealed, key);
        QVERIFY(sealedKey.ok());
        QVERIFY(SharedState(dir.path()).WriteEncryptedFile(col, sealedKey.value()).ok());
    } else {
        QVERIFY(SharedState(dir.path()).WriteEncryptedFile(col, key).ok());
    }
    if (store == u"plain")
        QVERIFY(writeBytes(dir.filePath("Data.Raw.txt"),
                           "Caf\xc3\xa9|me@home|CafePass12|\r\nShort|u|abc|\r\n"));
    // Listed after the entries were found, the serious ones must still come first.
    QVERIFY(QFile::copy(data, dir.filePath("Data.txt.bak")));
    QVERIFY(QFile::copy(data, dir.filePath("Data.sync-conflict-20260101-101010-ABCDEFG.txt")));
    QVERIFY(QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ReadOther));

    const CliResult r = runCli(dir.path(), {"check"},
                               store == u"plain" ? QByteArray() : key.toUtf8() + '\n');
    QCOMPARE(r.status, 3);
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    QList<int> seen;
    int last = 0;
    for (const QString &line : lines) {
        const int rank = rankOf(line);
        QVERIFY2(rank >= 0, qPrintable("a finding of no known kind: " + line));
        QVERIFY2(rank >= last, qPrintable("out of order:\n" + r.out));
        last = rank;
        if (!seen.contains(rank))
            seen << rank;
    }
    QCOMPARE(seen, ranks);
    if (store == u"sealed")
        QVERIFY2(!r.out.contains(u"older readers") && !r.out.contains(u"older versions"),
                 qPrintable(r.out));
    QCOMPARE(r.out.contains(u"protects nothing"), key == u"@@@@");
}

QTEST_GUILESS_MAIN(TestCliCheckOrder)
#include "tst_clicheckorder.moc"
