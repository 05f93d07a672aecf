#include "entries/PassCol.h"

#include <QHashFunctions>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

// How a collection keeps its entries: the key index under removals, the text
// shared between copies, and fields stored as UTF-8 and read back.

namespace {

// What a collection should hold: each entry's key and site, in order.
struct Expected {
    QString key;
    QString site;
};

// The key every few entries is not ASCII: accented, Greek, a sign that folds to
// ASCII, a character outside the BMP. Every seventh has a key of its own.
Expected nthEntry(int n)
{
    static const QStringList stems = {QString::fromUtf8("Évian"), QString::fromUtf8("Ωmega"),
                                      QString::fromUtf8("\u212Aelvin"),
                                      QString::fromUtf8("\U00010428eseret"),
                                      QString::fromUtf8("Øresund")};
    const QString site = n % 3 == 0 ? stems[(n / 3) % stems.size()] + QString::number(n)
                                    : QStringLiteral("Site%1").arg(n);
    return {n % 7 == 0 ? QStringLiteral("key %1").arg(n) : site, site};
}

// Every entry of expected is found by its key in any letter case, at its place.
void checkIndex(const PassCol &col, const QList<Expected> &expected)
{
    QCOMPARE(col.Count(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Expected &e = expected[i];
        QCOMPARE(col.Item(i + 1).value()->Site, e.site);
        for (const QString &key : {e.key, e.key.toUpper(), e.key.toLower(), e.key.toCaseFolded()})
            QCOMPARE(col.PositionOf(key), i + 1);
        QCOMPARE(col.Item(e.key.toUpper()).value()->Key, e.key);
    }
}

} // namespace

class TestPassColStorage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void indexFollowsRemovals_data();
    void indexFollowsRemovals();
    void copiesShareNothingObservable_data();
    void copiesShareNothingObservable();
    void fieldsComeBackExactly_data();
    void fieldsComeBackExactly();
    void readLeavesNothingOfTheLastEntry_data();
    void readLeavesNothingOfTheLastEntry();
};

// Where keys land in the index depends on the hash seed: fixed, so that a
// fault in moving slots shows on every run or on none.
void TestPassColStorage::initTestCase()
{
    QHashSeed::setDeterministicGlobalSeed();
}

void TestPassColStorage::indexFollowsRemovals_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<int>("count");
    // The index is at most half full: 255 entries fill 512 slots to the
    // limit, so runs of slots are long and wrap past the table's end.
    for (const int count : {31, 63, 127, 255}) {
        QTest::addRow("scattered, %d entries, index half full", count) << "random" << count;
        QTest::addRow("every third, %d entries, index half full", count) << "stride" << count;
    }
    QTest::newRow("scattered, index just grown") << "random" << 300;
    QTest::newRow("first each time") << "first" << 127;
    QTest::newRow("last each time") << "last" << 127;
}

// Removals move the index's slots (backward shift) and renumber the positions
// after the removed one: after each, every remaining entry must still be found
// at its place, and a removed key must be gone and free to be used again, in
// another letter case too.
void TestPassColStorage::indexFollowsRemovals()
{
    QFETCH(QString, order);
    QFETCH(int, count);
    PassCol col;
    QList<Expected> expected;
    for (int n = 1; n <= count; ++n) {
        const Expected e = nthEntry(n);
        QVERIFY(col.Add(e.site, "user", "pw", "url", e.key == e.site ? QString() : e.key).ok());
        expected << e;
    }
    checkIndex(col, expected);

    QRandomGenerator rng{quint32(count)};
    for (int step = 0; expected.size() > 1; ++step) {
        qsizetype at = 0;
        if (order == "random")
            at = rng.bounded(int(expected.size()));
        else if (order == "last")
            at = expected.size() - 1;
        else if (order == "stride")
            at = (3 * step) % expected.size();
        const Expected gone = expected.takeAt(at);
        // By position and by key in another case, in turn.
        QVERIFY(step % 2 ? col.Remove(gone.key.toUpper()).ok() : col.Remove(at + 1).ok());
        QCOMPARE(col.PositionOf(gone.key), 0);
        QVERIFY(!col.Contains(gone.key.toLower()));
        checkIndex(col, expected);
        if (QTest::currentTestFailed())
            return;
        if (step % 5 == 0) {
            const Expected again{gone.key.toUpper(), gone.site.toUpper()};
            QVERIFY(col.Add(again.site, "", "", "", again.key).ok());
            expected << again;
            QCOMPARE(col.PositionOf(gone.key), expected.size());
        }
    }
    QVERIFY(col.Remove(1).ok());
    checkIndex(col, {});
    QVERIFY(col.Add(expected[0].key, "", "", "").ok());
    QCOMPARE(col.PositionOf(expected[0].key.toLower()), 1);
}

void TestPassColStorage::copiesShareNothingObservable_data()
{
    QTest::addColumn<bool>("changeCopy");
    QTest::addColumn<QString>("change");
    for (const bool changeCopy : {false, true}) {
        const char *side = changeCopy ? "copy" : "original";
        for (const char *change : {"add", "remove", "remove then add", "add then remove",
                                   "remove all, add back", "reserve"})
            QTest::addRow("%s: %s", side, change) << changeCopy << QString(change);
    }
}

// A copy shares its text with the original until either adds an entry: any
// change on one side leaves the other exactly as it was, its views included.
void TestPassColStorage::copiesShareNothingObservable()
{
    QFETCH(bool, changeCopy);
    QFETCH(QString, change);
    PassCol original;
    for (int n = 1; n <= 40; ++n) {
        const Expected e = nthEntry(n);
        original.Add(PassItem{e.site, QStringLiteral("user%1").arg(n), QStringLiteral("pw%1").arg(n),
                              "url", {}, n % 2 ? QStringLiteral("note %1").arg(n) : QString(),
                              QString()});
    }
    PassCol copy = original;
    PassCol &changed = changeCopy ? copy : original;
    const PassCol &kept = changeCopy ? original : copy;
    QStringList before;
    for (const auto &item : kept)
        before << item->Site + "|" + item->UserName + "|" + item->PassWord + "|" + item->Notes;
    const PassCol::View view = kept.At(5);
    const QString viewSite = PassCol::Text(view.Site);

    if (change.startsWith("remove all")) {
        while (changed.Count())
            QVERIFY(changed.Remove(changed.Count()).ok());
    } else if (change.startsWith("remove")) {
        QVERIFY(changed.Remove(5).ok());
        QVERIFY(changed.Remove(nthEntry(9).site).ok());
    } else if (change == "reserve") {
        changed.Reserve(5000, 1 << 20);
    }
    if (change.contains("add"))
        QVERIFY(changed.Add(PassItem{"New", "u", "p", "", {}, "n", "o"}).ok());
    if (change.contains("add back"))
        QVERIFY(changed.Add(PassItem{nthEntry(5).site, "other", "", "", {}, "", ""}).ok());
    if (change == "add then remove")
        QVERIFY(changed.Remove(1).ok());

    QStringList after;
    for (const auto &item : kept)
        after << item->Site + "|" + item->UserName + "|" + item->PassWord + "|" + item->Notes;
    QCOMPARE(after, before);
    QCOMPARE(PassCol::Text(view.Site), viewSite);
    QCOMPARE(kept.PositionOf(nthEntry(9).site), 9);
    QCOMPARE(kept.PositionOf("NEW"), 0);
    QCOMPARE(changed.Contains("new"), change.contains("add"));
    for (qsizetype i = 1; i <= changed.Count(); ++i)
        QCOMPARE(changed.PositionOf(changed.Item(i).value()->Key.toUpper()), i);
}

void TestPassColStorage::fieldsComeBackExactly_data()
{
    const QString bom(QChar(0xFEFF));
    const QString emoji = QString::fromUtf8("\U0001F600");
    QTest::addColumn<QStringList>("fields"); // site, user, password, address, key, notes, otp
    QTest::newRow("ascii") << QStringList{"Bank", "ann", "pw", "https://b.example", "", "n", "o"};
    QTest::newRow("explicit key") << QStringList{"Bank", "ann", "pw", "url", "Other key", "", ""};
    QTest::newRow("key differs in case only")
            << QStringList{"Bank", "ann", "pw", "url", "BANK", "", ""};
    QTest::newRow("byte-order mark first")
            << QStringList{bom + "Site", bom + "user", bom + "pw", bom, "", bom + "notes", bom};
    QTest::newRow("byte-order mark first in a key")
            << QStringList{"Site", "u", "p", "", bom + "key", "", ""};
    QTest::newRow("byte-order marks inside")
            << QStringList{"a" + bom + bom, "u" + bom, "", "", "", bom + bom + "x", ""};
    QTest::newRow("outside the BMP")
            << QStringList{emoji, "u" + emoji, emoji + emoji, "https://x.example/" + emoji, "",
                           "line 1\nline 2 " + emoji, emoji};
    QTest::newRow("outside the BMP in a key")
            << QStringList{"Site", "u", "p", "", QString::fromUtf8("\U00010400 key"), "", ""};
    QTest::newRow("latin-1 and beyond")
            << QStringList{QString::fromUtf8("Café"), QString::fromUtf8("€uro"), "\x7F\x01",
                           QString::fromUtf8("中文"), "", QString::fromUtf8("ß\tß"), "x"};
    QTest::newRow("empty fields") << QStringList{"", "", "", "", "", "", ""};
}

// Stored as UTF-8 and decoded again by Item(), At() with Text(), and Read():
// every field must come back exactly, a leading U+FEFF as text.
void TestPassColStorage::fieldsComeBackExactly()
{
    QFETCH(QStringList, fields);
    const QString key = fields[4].isEmpty() ? fields[0] : fields[4];
    PassCol col;
    col.Add("Before", "x", "y", "z");
    if (fields[4].isEmpty())
        QVERIFY(col.Add(PassItem{fields[0], fields[1], fields[2], fields[3], {}, fields[5],
                                 fields[6]}).ok());
    else
        QVERIFY(col.Add(fields[0], fields[1], fields[2], fields[3], fields[4]).ok());
    col.Add("After", "x", "y", "z");
    const QStringList expected = {fields[0], fields[1], fields[2], fields[3], key, fields[5],
                                  fields[6]};

    const auto byKey = col.Item(key);
    QVERIFY(byKey.ok());
    const PassItem &item = *byKey.value();
    QCOMPARE((QStringList{item.Site, item.UserName, item.PassWord, item.URL, item.Key, item.Notes,
                          item.Otp}),
             expected);
    const PassCol::View v = col.At(col.PositionOf(key));
    QCOMPARE((QStringList{PassCol::Text(v.Site), PassCol::Text(v.UserName),
                          PassCol::Text(v.PassWord), PassCol::Text(v.URL), PassCol::Text(v.Key),
                          PassCol::Text(v.Notes), PassCol::Text(v.Otp)}),
             expected);
    PassItem read{"old site", "old user", "old pw", "old url", "old key", "old notes", "old otp"};
    col.Read(2, read);
    QCOMPARE((QStringList{read.Site, read.UserName, read.PassWord, read.URL, read.Key, read.Notes,
                          read.Otp}),
             expected);
    QCOMPARE(col.Item(3).value()->Site, QString("After"));
}

void TestPassColStorage::readLeavesNothingOfTheLastEntry_data()
{
    QTest::addColumn<QString>("longer");
    QTest::addColumn<QString>("shorter");
    QTest::newRow("ascii, then ascii") << QString(300, u'L') << "s";
    QTest::newRow("ascii, then empty") << QString(300, u'L') << "";
    QTest::newRow("ascii, then not ascii") << QString(300, u'L') << QString::fromUtf8("é");
    QTest::newRow("not ascii, then ascii") << QString(300, u'é') << "s";
    QTest::newRow("outside the BMP, then ascii")
            << QString::fromUtf8("\U0001F600").repeated(100) << "s";
}

// One PassItem reused for entry after entry: a shorter entry after a longer
// one leaves none of the longer one's text, visible or in the storage kept.
void TestPassColStorage::readLeavesNothingOfTheLastEntry()
{
    QFETCH(QString, longer);
    QFETCH(QString, shorter);
    PassCol col;
    col.Add(PassItem{longer, longer, longer, longer, {}, longer, longer});
    col.Add(PassItem{shorter + "!", shorter, shorter, shorter, {}, shorter, shorter});
    PassItem item;
    col.Read(1, item);
    QCOMPARE(item.PassWord, longer);
    const QString heldElsewhere = item.Notes;
    col.Read(2, item);
    const QStringList expected = {shorter + "!", shorter, shorter, shorter, shorter + "!", shorter,
                                  shorter};
    QCOMPARE((QStringList{item.Site, item.UserName, item.PassWord, item.URL, item.Key, item.Notes,
                          item.Otp}),
             expected);
    QCOMPARE(heldElsewhere, longer);
    // Storage kept from the longer text holds nothing of it past the new end.
    if (item.PassWord.capacity() >= longer.size()) {
        const QChar *tail = item.PassWord.constData() + item.PassWord.size();
        QVERIFY(std::all_of(tail, tail + (longer.size() - item.PassWord.size()),
                            [](QChar c) { return c.isNull(); }));
    }
    col.Read(1, item);
    QCOMPARE(item.URL, longer);
}

QTEST_APPLESS_MAIN(TestPassColStorage)
#include "tst_passcolstorage.moc"
