#include "entries/PassCol.h"
#include "entries/RecordLine.h"

#include <QTest>

class TestPassCol : public QObject {
    Q_OBJECT
private slots:
    void addKeysBySiteAndFindsAnyCase_data();
    void addKeysBySiteAndFindsAnyCase();
    void duplicateKeyRefusedWithCountUnchanged_data();
    void duplicateKeyRefusedWithCountUnchanged();
    void explicitKeyIsUsed();
    void removeClosesGap();
    void removeByKey();
    void refusalsLeaveCollectionAsItWas_data();
    void refusalsLeaveCollectionAsItWas();
    void itemsOutliveTheirEntry();
    void copiesAreIndependent();
    void rawData_data();
    void rawData();
    void split_data();
    void split();
    void foldKeyIsUnicodeCaseFolding();
};

void TestPassCol::addKeysBySiteAndFindsAnyCase_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("lookup");
    QTest::newRow("ascii") << "GitHub" << "gITHUB";
    QTest::newRow("accented") << QString::fromUtf8("Évian") << QString::fromUtf8("éVIAN");
    QTest::newRow("greek") << QString::fromUtf8("Ωmega") << QString::fromUtf8("ωMEGA");
    QTest::newRow("empty site") << "" << "";
}

void TestPassCol::addKeysBySiteAndFindsAnyCase()
{
    QFETCH(QString, site);
    QFETCH(QString, lookup);
    PassCol col;
    const auto added = col.Add(site, "u", "p", "url");
    QVERIFY(added.ok());
    QCOMPARE(added.value()->Key, site);
    const auto found = col.Item(lookup);
    QVERIFY(found.ok());
    QCOMPARE(found.value()->Site, site);
    QCOMPARE(found.value()->Key, site);
}

void TestPassCol::duplicateKeyRefusedWithCountUnchanged_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("same") << "Bank" << "Bank";
    QTest::newRow("case") << "Bank" << "bANK";
    QTest::newRow("unicode case") << QString::fromUtf8("É") << QString::fromUtf8("é");
}

void TestPassCol::duplicateKeyRefusedWithCountUnchanged()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    PassCol col;
    QVERIFY(col.Add(first, "a", "b", "c").ok());
    const auto again = col.Add(second, "x", "y", "z");
    QVERIFY(!again.ok());
    QCOMPARE(again.error().kind, ErrorKind::DuplicateKey);
    QCOMPARE(col.Count(), 1);
    QCOMPARE(col.Item(1).value()->UserName, QString("a"));
}

void TestPassCol::explicitKeyIsUsed()
{
    PassCol col;
    const auto added = col.Add("Site", "u", "p", "url", "other");
    QCOMPARE(added.value()->Key, QString("other"));
    QVERIFY(col.Item("OTHER").ok());
    QVERIFY(!col.Item("Site").ok());
}

void TestPassCol::removeClosesGap()
{
    PassCol col;
    col.Add("one", "", "", "");
    col.Add("two", "", "", "");
    col.Add("three", "", "", "");
    QVERIFY(col.Remove(2).ok());
    QCOMPARE(col.Count(), 2);
    QCOMPARE(col.Item(2).value()->Site, QString("three"));
    QStringList order;
    for (const auto &item : col)
        order << item->Site;
    QCOMPARE(order, QStringList({"one", "three"}));
    QVERIFY(!col.Item("two").ok());
    QVERIFY(col.Add("TWO", "", "", "").ok());
}

void TestPassCol::removeByKey()
{
    PassCol col;
    col.Add("one", "", "", "");
    col.Add("two", "", "", "");
    QVERIFY(col.Remove("ONE").ok());
    QCOMPARE(col.Count(), 1);
    QCOMPARE(col.Item(1).value()->Site, QString("two"));
}

void TestPassCol::refusalsLeaveCollectionAsItWas_data()
{
    QTest::addColumn<QVariant>("index");
    QTest::addColumn<int>("kind");
    QTest::newRow("missing key") << QVariant("nope") << int(ErrorKind::NotFound);
    QTest::newRow("position 0") << QVariant(0) << int(ErrorKind::OutOfRange);
    QTest::newRow("position past end") << QVariant(3) << int(ErrorKind::OutOfRange);
    QTest::newRow("negative position") << QVariant(-1) << int(ErrorKind::OutOfRange);
}

void TestPassCol::refusalsLeaveCollectionAsItWas()
{
    QFETCH(QVariant, index);
    QFETCH(int, kind);
    PassCol col;
    col.Add("one", "", "", "");
    col.Add("two", "", "", "");
    const bool byKey = index.typeId() == QMetaType::QString;
    const auto item = byKey ? col.Item(index.toString()) : col.Item(index.toInt());
    const Status removed = byKey ? col.Remove(index.toString()) : col.Remove(index.toInt());
    QVERIFY(!item.ok());
    QVERIFY(!removed.ok());
    QCOMPARE(int(item.error().kind), kind);
    QCOMPARE(int(removed.error().kind), kind);
    QVERIFY(!removed.error().reason.isEmpty());
    QCOMPARE(col.Count(), 2);
}

void TestPassCol::itemsOutliveTheirEntry()
{
    PassCol col;
    const auto item = col.Add("one", "ann", "secret", "").value();
    QVERIFY(col.Remove("one").ok());
    QVERIFY(col.Add("one", "bob", "other", "").ok());
    QCOMPARE(item->UserName, QString("ann"));
    QCOMPARE(item->PassWord, QString("secret"));
    QCOMPARE(col.Item("one").value()->UserName, QString("bob"));
}

void TestPassCol::copiesAreIndependent()
{
    PassCol col;
    col.Add("one", "", "", "");
    PassCol copy = col;
    copy.Remove("one");
    copy.Add("two", "", "", "");
    QCOMPARE(col.Count(), 1);
    QVERIFY(col.Item("one").ok());
    QVERIFY(!col.Item("two").ok());
}

void TestPassCol::rawData_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("line");
    QTest::newRow("all set") << QStringList{"a", "b", "c", "d"} << "a|b|c|d";
    QTest::newRow("empty user") << QStringList{"a", "", "c", "d"} << "a||c|d";
    QTest::newRow("all empty") << QStringList{"", "", "", ""} << "|||";
    QTest::newRow("spaces kept") << QStringList{" a ", "b ", " c", "d"} << " a |b | c|d";
}

void TestPassCol::rawData()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, line);
    PassItem item;
    item.Site = fields[0];
    item.UserName = fields[1];
    item.PassWord = fields[2];
    item.URL = fields[3];
    item.Key = "not part of the line";
    QCOMPARE(item.RawData(), line);
    const RecordLine::Fields back = RecordLine::Split(line);
    QCOMPARE(back, (RecordLine::Fields{fields[0], fields[1], fields[2], fields[3]}));
}

void TestPassCol::split_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("pieces");
    QTest::newRow("more than four") << "a|b|c|d|e|f" << QStringList{"a", "b", "c", "d"} << 6;
    QTest::newRow("fewer than four") << "a|b" << QStringList{"a", "b", "", ""} << 2;
    QTest::newRow("empty") << "" << QStringList{"", "", "", ""} << 1;
    QTest::newRow("trailing bar") << "a|b|c|d|" << QStringList{"a", "b", "c", "d"} << 5;
}

void TestPassCol::split()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QFETCH(int, pieces);
    qsizetype count = 0;
    const RecordLine::Fields f = RecordLine::Split(line, &count);
    QCOMPARE(f, (RecordLine::Fields{fields[0], fields[1], fields[2], fields[3]}));
    QCOMPARE(count, pieces);
}

// The ASCII shortcut must fold exactly as Unicode does: every ASCII character,
// and characters beyond ASCII that fold into it.
void TestPassCol::foldKeyIsUnicodeCaseFolding()
{
    QStringList keys = {QString(), "Site number 1", "already lower", "MiXeD-42.example",
                        "K\u212A", "\u017Fite", "Caf\u00C9", "\u00DF", "I\u0130"};
    for (char16_t c = 0; c < 0x80; ++c)
        keys << QString(QChar(c)) + "xY";
    for (const QString &key : keys)
        QCOMPARE(PassCol::FoldKey(key), key.toCaseFolded());
}

QTEST_APPLESS_MAIN(TestPassCol)
#include "tst_passcol.moc"
