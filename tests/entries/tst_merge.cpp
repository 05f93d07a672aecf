#include "entries/Merge.h"

#include <QTest>

using namespace Merge;

Q_DECLARE_METATYPE(Merge::KeepDeleted)

namespace {

// A collection written as "Bank=1; Mail=2/ann/mail.example": entries apart by
// "; ", each its site, "=", its password, then optionally "/" its user name,
// "/" its address, "/" its notes and "/" its one-time password.
PassCol entries(const QString &text)
{
    PassCol col;
    for (const QString &entry : text.split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
        const qsizetype equals = entry.indexOf(u'=');
        const QStringList rest = entry.mid(equals + 1).split(u'/');
        const auto added = col.Add(PassItem{entry.left(equals), rest.value(1), rest.value(0),
                                            rest.value(2), {}, rest.value(3), rest.value(4)});
        if (!added)
            qFatal("bad fixture: %s", qPrintable(added.error().reason));
    }
    return col;
}

// The same notation back; each entry must also be found under its own site.
QString describe(const PassCol &col)
{
    QStringList out;
    for (qsizetype position = 1; position <= col.Count(); ++position) {
        const auto item = col.Item(position).value();
        QString text = item->Site + u'=' + item->PassWord;
        const QStringList optional = {item->UserName, item->URL, item->Notes, item->Otp};
        qsizetype shown = optional.size();
        while (shown > 0 && optional[shown - 1].isEmpty())
            --shown;
        for (qsizetype i = 0; i < shown; ++i)
            text += u'/' + optional[i];
        if (col.PositionOf(item->Site) != position)
            text += QStringLiteral(" [not keyed by its site]");
        out.append(text);
    }
    return out.join(QStringLiteral("; "));
}

QStringList describe(const QList<Deletion> &list)
{
    QStringList out;
    for (const Deletion &d : list)
        out.append(d.site + (d.deletedBy == Side::Mine ? QStringLiteral(" by mine")
                                                       : QStringLiteral(" by theirs")));
    return out;
}

QStringList describe(const QList<KeptTwice> &list)
{
    QStringList out;
    for (const KeptTwice &k : list)
        out.append(k.site + QStringLiteral(" + ") + k.copySite);
    return out;
}

} // namespace

class TestMerge : public QObject {
    Q_OBJECT
private slots:
    void sameEntry_data();
    void sameEntry();
    void copyNames_data();
    void copyNames();
    void threeWay_data();
    void threeWay();
    void threeWayLeavesInputsAlone();
    void entriesKeyedOtherThanBySiteAreNeverLost();
    void twoWay_data();
    void twoWay();
    void twoWayLosesNothingAndIsStable_data();
    void twoWayLosesNothingAndIsStable();
    void notHeld_data();
    void notHeld();
};

void TestMerge::sameEntry_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("all equal") << "A=1/u/x" << "A=1/u/x" << true;
    QTest::newRow("site letter case") << "A=1/u/x" << "a=1/u/x" << true;
    QTest::newRow("site letter case beyond ASCII") << "Été=1" << "éTÉ=1" << true;
    QTest::newRow("user name") << "A=1/u/x" << "A=1/v/x" << false;
    QTest::newRow("password") << "A=1/u/x" << "A=2/u/x" << false;
    QTest::newRow("address") << "A=1/u/x" << "A=1/u/y" << false;
    QTest::newRow("password letter case") << "A=p/u/x" << "A=P/u/x" << false;
    QTest::newRow("trailing space") << "A=1/u/x" << "A=1/u /x" << false;
    QTest::newRow("notes") << "A=1/u/x/n" << "A=1/u/x/m" << false;
    QTest::newRow("notes against none") << "A=1/u/x/n" << "A=1/u/x" << false;
    QTest::newRow("one-time password") << "A=1/u/x//S1" << "A=1/u/x//S2" << false;
    QTest::newRow("all six equal") << "A=1/u/x/n/S" << "A=1/u/x/n/S" << true;
}

void TestMerge::sameEntry()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    const PassItem first = *entries(a).Item(1).value();
    PassItem second = *entries(b).Item(1).value();
    second.Key = QStringLiteral("another key");
    QCOMPARE(SameEntry(first, second), same);
    QCOMPARE(SameEntry(second, first), same);
}

void TestMerge::copyNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("copied");
    QTest::addColumn<int>("number");
    QTest::newRow("first copy") << "Bank (other copy)" << "Bank" << 1;
    QTest::newRow("second copy") << "Bank (other copy 2)" << "Bank" << 2;
    QTest::newRow("tenth copy") << "Bank (other copy 10)" << "Bank" << 10;
    QTest::newRow("copy of a copy") << "Bank (other copy) (other copy)" << "Bank (other copy)" << 1;
    QTest::newRow("copy of the empty site") << " (other copy)" << "" << 1;
    QTest::newRow("plain site") << "Bank" << QString() << 0;
    QTest::newRow("number one is never written") << "Bank (other copy 1)" << QString() << 0;
    QTest::newRow("number zero") << "Bank (other copy 0)" << QString() << 0;
    QTest::newRow("leading zero") << "Bank (other copy 02)" << QString() << 0;
    QTest::newRow("other letter case") << "Bank (Other Copy)" << QString() << 0;
    QTest::newRow("text after") << "Bank (other copy)x" << QString() << 0;
    QTest::newRow("no space before") << "Bank(other copy)" << QString() << 0;
    QTest::newRow("line break after") << "Bank (other copy)\n" << QString() << 0;
}

void TestMerge::copyNames()
{
    QFETCH(QString, name);
    QFETCH(QString, copied);
    QFETCH(int, number);
    const auto found = CopiedSite(name);
    QCOMPARE(found.has_value(), number > 0);
    if (number > 0) {
        QCOMPARE(*found, copied);
        QCOMPARE(CopySite(copied, number), name);
    }
}

void TestMerge::threeWay_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<KeepDeleted>("keep");
    QTest::addColumn<QString>("merged");
    QTest::addColumn<QStringList>("deletions");
    QTest::addColumn<QStringList>("keptTwice");
    QTest::addColumn<QStringList>("keptDespiteDeletion");
    const auto none = KeepDeleted::None;

    QTest::newRow("unchanged") << "A=1; B=2" << "A=1; B=2" << "A=1; B=2" << none
                               << "A=1; B=2" << QStringList() << QStringList() << QStringList();
    QTest::newRow("changed by mine") << "A=1; B=2" << "A=9; B=2" << "A=1; B=2" << none
                                     << "A=9; B=2" << QStringList() << QStringList() << QStringList();
    QTest::newRow("changed by theirs") << "A=1; B=2" << "A=1; B=2" << "A=1; B=8" << none
                                       << "A=1; B=8" << QStringList() << QStringList() << QStringList();
    QTest::newRow("each changed another entry") << "A=1; B=2" << "A=9; B=2" << "A=1; B=8" << none
                                                << "A=9; B=8" << QStringList() << QStringList() << QStringList();
    QTest::newRow("changed alike by both") << "A=1" << "A=5/u" << "A=5/u" << none
                                           << "A=5/u" << QStringList() << QStringList() << QStringList();
    QTest::newRow("changed differently by both")
            << "A=1; B=2" << "A=5; B=2" << "A=6; B=2" << none
            << "A=5; A (other copy)=6; B=2" << QStringList() << QStringList{"A + A (other copy)"}
            << QStringList();
    QTest::newRow("user names changed differently")
            << "A=1/u" << "A=1/m" << "A=1/t" << none << "A=1/m; A (other copy)=1/t" << QStringList()
            << QStringList{"A + A (other copy)"} << QStringList();
    QTest::newRow("addresses changed differently")
            << "A=1/u/x" << "A=1/u/m" << "A=1/u/t" << none << "A=1/u/m; A (other copy)=1/u/t"
            << QStringList() << QStringList{"A + A (other copy)"} << QStringList();
    QTest::newRow("site letter case changed by theirs")
            << "bank=1" << "bank=1" << "Bank=1" << none << "Bank=1" << QStringList() << QStringList()
            << QStringList();
    QTest::newRow("site letter case changed by mine, password by theirs")
            << "bank=1" << "BANK=1" << "bank=2" << none << "BANK=1; bank (other copy)=2"
            << QStringList() << QStringList{"BANK + bank (other copy)"} << QStringList();
    QTest::newRow("site letter case changed alike but for the case")
            << "bank=1" << "BANK=2" << "Bank=2" << none << "BANK=2" << QStringList() << QStringList()
            << QStringList();
    QTest::newRow("added by mine") << "A=1" << "A=1; N=3" << "A=1" << none
                                   << "A=1; N=3" << QStringList() << QStringList() << QStringList();
    QTest::newRow("added by theirs") << "A=1" << "A=1" << "N=3; A=1" << none
                                     << "N=3; A=1" << QStringList() << QStringList() << QStringList();
    QTest::newRow("added alike by both") << "" << "N=3" << "N=3" << none
                                         << "N=3" << QStringList() << QStringList() << QStringList();
    QTest::newRow("added differently by both, site case apart")
            << "" << "N=3" << "n=4" << none << "N=3; n (other copy)=4" << QStringList()
            << QStringList{"N + n (other copy)"} << QStringList();
    QTest::newRow("deleted by mine") << "A=1; B=2" << "B=2" << "A=1; B=2" << none
                                     << "B=2" << QStringList{"A by mine"} << QStringList() << QStringList();
    QTest::newRow("deleted by theirs") << "A=1; B=2" << "A=1; B=2" << "B=2" << none
                                       << "B=2" << QStringList{"A by theirs"} << QStringList() << QStringList();
    QTest::newRow("deleted by both") << "A=1; B=2" << "B=2" << "B=2" << none
                                     << "B=2" << QStringList() << QStringList() << QStringList();
    QTest::newRow("everything deleted by theirs")
            << "A=1; B=2" << "A=1; B=2" << "" << none << ""
            << QStringList{"A by theirs", "B by theirs"} << QStringList() << QStringList();
    QTest::newRow("changed by mine, deleted by theirs")
            << "A=1; B=2" << "A=5; B=2" << "B=2" << none << "B=2; A=5" << QStringList() << QStringList()
            << QStringList{"A by theirs"};
    QTest::newRow("changed by theirs, deleted by mine")
            << "A=1; B=2" << "B=2" << "A=6; B=2" << none << "A=6; B=2" << QStringList() << QStringList()
            << QStringList{"A by mine"};

    const QString base = "A=1; B=2; C=3", mine = "B=2; C=3", theirs = "A=1; B=2";
    const QStringList both{"A by mine", "C by theirs"};
    QTest::newRow("deletions carried out") << base << mine << theirs << none
                                           << "B=2" << both << QStringList() << QStringList();
    QTest::newRow("deletions by theirs undone") << base << mine << theirs << KeepDeleted::DeletedByTheirs
                                                << "B=2; C=3" << both << QStringList() << QStringList();
    QTest::newRow("every deletion undone") << base << mine << theirs << KeepDeleted::All
                                           << "A=1; B=2; C=3" << both << QStringList() << QStringList();

    QTest::newRow("theirs' order, then mine's own in mine's order")
            << "A=1; B=2" << "X=1; A=1; Y=2; B=2" << "B=2; Z=1; A=1" << none
            << "B=2; Z=1; A=1; X=1; Y=2" << QStringList() << QStringList() << QStringList();
    QTest::newRow("mine's version at theirs' place")
            << "A=1; B=2" << "A=9; B=2" << "B=2; A=1" << none << "B=2; A=9" << QStringList()
            << QStringList() << QStringList();
    QTest::newRow("kept by mine after a deletion, in mine's order")
            << "A=1; B=2; C=3" << "C=3; B=2; A=1" << "" << KeepDeleted::All << "C=3; B=2; A=1"
            << QStringList{"C by theirs", "B by theirs", "A by theirs"} << QStringList() << QStringList();

    QTest::newRow("copy name held by theirs")
            << "A=1; A (other copy)=0" << "A=5; A (other copy)=0" << "A=6; A (other copy)=0" << none
            << "A=5; A (other copy 2)=6; A (other copy)=0" << QStringList()
            << QStringList{"A + A (other copy 2)"} << QStringList();
    QTest::newRow("copy name held by an entry of mine placed later")
            << "A=1" << "A=5; A (other copy)=7" << "A=6" << none
            << "A=5; A (other copy 2)=6; A (other copy)=7" << QStringList()
            << QStringList{"A + A (other copy 2)"} << QStringList();
    QTest::newRow("copy name held in another letter case")
            << "A=1" << "A=5; a (OTHER COPY)=7" << "A=6" << none
            << "A=5; A (other copy 2)=6; a (OTHER COPY)=7" << QStringList()
            << QStringList{"A + A (other copy 2)"} << QStringList();
    QTest::newRow("first two copy names held")
            << "A=1" << "A=5; A (other copy)=7; A (other copy 2)=8" << "A=6" << none
            << "A=5; A (other copy 3)=6; A (other copy)=7; A (other copy 2)=8" << QStringList()
            << QStringList{"A + A (other copy 3)"} << QStringList();
    QTest::newRow("a copy changed differently too")
            << "A=1; A (other copy)=2" << "A=5; A (other copy)=7" << "A=6; A (other copy)=8" << none
            << "A=5; A (other copy 2)=6; A (other copy)=7; A (other copy) (other copy)=8"
            << QStringList() << QStringList{"A + A (other copy 2)", "A (other copy) + A (other copy) (other copy)"}
            << QStringList();
    QTest::newRow("copy name held by an entry both deleted")
            << "A=1; A (other copy)=2" << "A=5" << "A=6" << none << "A=5; A (other copy)=6"
            << QStringList() << QStringList{"A + A (other copy)"} << QStringList();
    QTest::newRow("all empty") << "" << "" << "" << none << "" << QStringList() << QStringList()
                               << QStringList();
}

void TestMerge::threeWay()
{
    QFETCH(QString, base);
    QFETCH(QString, mine);
    QFETCH(QString, theirs);
    QFETCH(KeepDeleted, keep);
    QFETCH(QString, merged);
    QFETCH(QStringList, deletions);
    QFETCH(QStringList, keptTwice);
    QFETCH(QStringList, keptDespiteDeletion);
    const ThreeWayResult result = ThreeWay(entries(base), entries(mine), entries(theirs), keep);
    QCOMPARE(describe(result.entries), merged);
    QCOMPARE(describe(result.deletions), deletions);
    QCOMPARE(describe(result.keptTwice), keptTwice);
    QCOMPARE(describe(result.keptDespiteDeletion), keptDespiteDeletion);
}

void TestMerge::threeWayLeavesInputsAlone()
{
    const PassCol base = entries("A=1; B=2"), mine = entries("A=5; B=2"), theirs = entries("A=6");
    ThreeWayResult result = ThreeWay(base, mine, theirs);
    for (qsizetype i = 1; i <= result.entries.Count(); ++i) {
        PassItem changed = *result.entries.Item(i).value();
        changed.PassWord = QStringLiteral("changed");
        QVERIFY(result.entries.Remove(i).ok());
        QVERIFY(result.entries.Add(changed).ok());
    }
    QCOMPARE(describe(base), QString("A=1; B=2"));
    QCOMPARE(describe(mine), QString("A=5; B=2"));
    QCOMPARE(describe(theirs), QString("A=6"));
}

void TestMerge::entriesKeyedOtherThanBySiteAreNeverLost()
{
    PassCol mine;
    QVERIFY(mine.Add("a", "", "1", "", "k1").ok());
    QVERIFY(mine.Add("A", "", "2", "", "k2").ok());
    const ThreeWayResult three = ThreeWay(PassCol(), mine, PassCol());
    QCOMPARE(describe(three.entries), QString("a=1; A (other copy)=2"));
    const TwoWayResult two = TwoWay(PassCol(), mine);
    QCOMPARE(describe(two.entries), QString("a=1; A (other copy)=2"));
}

void TestMerge::twoWay_data()
{
    QTest::addColumn<QString>("store");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("merged");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("keptTwice");

    QTest::newRow("disjoint, the other's in its order")
            << "A=1; B=2" << "D=4; C=3" << "A=1; B=2; D=4; C=3" << QStringList{"D", "C"} << QStringList();
    QTest::newRow("equal once") << "A=1/u/x" << "A=1/u/x" << "A=1/u/x" << QStringList() << QStringList();
    QTest::newRow("differing, copy beside its entry")
            << "A=1; B=2" << "B=3; A=1" << "A=1; B=2; B (other copy)=3" << QStringList()
            << QStringList{"B + B (other copy)"};
    QTest::newRow("user name differs") << "A=1/u" << "A=1/v" << "A=1/u; A (other copy)=1/v"
                                       << QStringList() << QStringList{"A + A (other copy)"};
    QTest::newRow("notes differ, both kept with theirs")
            << "A=1/u/x/mine" << "A=1/u/x/theirs/S" << "A=1/u/x/mine; A (other copy)=1/u/x/theirs/S"
            << QStringList() << QStringList{"A + A (other copy)"};
    QTest::newRow("site letter case differs only") << "Mail=1/u/x" << "mail=1/u/x" << "Mail=1/u/x"
                                                   << QStringList() << QStringList();
    QTest::newRow("site letter case and password differ")
            << "Bank=1" << "BANK=2" << "Bank=1; BANK (other copy)=2" << QStringList()
            << QStringList{"Bank + BANK (other copy)"};
    QTest::newRow("never deletes") << "A=1; B=2" << "" << "A=1; B=2" << QStringList() << QStringList();
    QTest::newRow("never deletes, one left") << "A=1; B=2" << "B=2" << "A=1; B=2" << QStringList()
                                             << QStringList();
    QTest::newRow("into an empty store") << "" << "A=1; B=2" << "A=1; B=2" << QStringList{"A", "B"}
                                         << QStringList();
    QTest::newRow("copy name held by the store")
            << "A=1; A (other copy)=5" << "A=2" << "A=1; A (other copy 2)=2; A (other copy)=5"
            << QStringList() << QStringList{"A + A (other copy 2)"};
    QTest::newRow("copy name held by the other's own entry")
            << "A=1" << "A=2; a (other copy)=5" << "A=1; A (other copy 2)=2; a (other copy)=5"
            << QStringList{"a (other copy)"} << QStringList{"A + A (other copy 2)"};
    QTest::newRow("already held as a copy")
            << "A=1; A (other copy)=2" << "A=2" << "A=1; A (other copy)=2" << QStringList() << QStringList();
    QTest::newRow("already held as a numbered copy")
            << "A=1; A (other copy)=2; A (other copy 2)=3" << "A=3"
            << "A=1; A (other copy)=2; A (other copy 2)=3" << QStringList() << QStringList();
    QTest::newRow("held as a copy of the site in another case")
            << "A=1; A (other copy)=2" << "a=2" << "A=1; A (other copy)=2" << QStringList() << QStringList();
    QTest::newRow("a copy's name but other fields")
            << "A=1; A (other copy)=2/u" << "A=2" << "A=1; A (other copy 2)=2; A (other copy)=2/u"
            << QStringList() << QStringList{"A + A (other copy 2)"};
}

void TestMerge::twoWay()
{
    QFETCH(QString, store);
    QFETCH(QString, other);
    QFETCH(QString, merged);
    QFETCH(QStringList, added);
    QFETCH(QStringList, keptTwice);
    const TwoWayResult result = TwoWay(entries(store), entries(other));
    QCOMPARE(describe(result.entries), merged);
    QCOMPARE(result.added, added);
    QCOMPARE(describe(result.keptTwice), keptTwice);
}

void TestMerge::twoWayLosesNothingAndIsStable_data()
{
    twoWay_data();
}

void TestMerge::twoWayLosesNothingAndIsStable()
{
    QFETCH(QString, store);
    QFETCH(QString, other);
    const PassCol merged = TwoWay(entries(store), entries(other)).entries;
    QCOMPARE(NotHeld(merged, entries(store)), QStringList());
    QCOMPARE(NotHeld(merged, entries(other)), QStringList());
    const TwoWayResult again = TwoWay(merged, entries(other));
    QCOMPARE(describe(again.entries), describe(merged));
    QCOMPARE(again.added, QStringList());
    QCOMPARE(describe(again.keptTwice), QStringList());
}

void TestMerge::notHeld_data()
{
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QStringList>("missing");
    QTest::newRow("all held") << "A=1/u/x; B=2" << "B=2; A=1/u/x" << QStringList();
    QTest::newRow("held as a copy") << "A=1; A (other copy)=2" << "A=2" << QStringList();
    QTest::newRow("held as a numbered copy") << "A=1; A (other copy 3)=2" << "A=2" << QStringList();
    QTest::newRow("missing, in the copy's order") << "B=2" << "C=3; B=2; A=1" << QStringList{"C", "A"};
    QTest::newRow("differs in one field") << "A=1/u" << "A=1/v" << QStringList{"A"};
    QTest::newRow("site in another letter case") << "bank=1" << "Bank=1" << QStringList();
    QTest::newRow("site in another letter case, other password") << "bank=1" << "Bank=2"
                                                                 << QStringList{"Bank"};
    QTest::newRow("copy of another site") << "B (other copy)=2" << "A=2" << QStringList{"A"};
    QTest::newRow("empty copy") << "A=1" << "" << QStringList();
}

void TestMerge::notHeld()
{
    QFETCH(QString, held);
    QFETCH(QString, copy);
    QFETCH(QStringList, missing);
    QCOMPARE(NotHeld(entries(held), entries(copy)), missing);
}

QTEST_APPLESS_MAIN(TestMerge)
#include "tst_merge.moc"
