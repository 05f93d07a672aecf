#include "browser/BrowserEntries.h"

#include <QRegularExpression>
#include <QHash>
#include <QSet>
#include <QTest>

namespace {

struct Row {
    QString site;
    QString url;
};

PassCol collection(const QList<Row> &rows)
{
    PassCol col;
    for (const Row &row : rows)
        if (!col.Add(row.site, QStringLiteral("user"), QStringLiteral("pw"), row.url))
            qFatal("fixture entry refused");
    return col;
}

Origin page(const QString &url)
{
    return PageOrigin(url).value();
}

} // namespace

// The session's ids of the entries and the index from origin to entries, as
// the entries change underneath.
class TestBrowserEntries : public QObject {
    Q_OBJECT
private slots:
    void idsFollowTheSite_data();
    void idsFollowTheSite();
    void idsAreDistinctHex();
    void idsOverManyReadings();
    void unknownIdsAreNoPosition_data();
    void unknownIdsAreNoPosition();
    void matchingFollowsChanges();
    void matchingInCollectionOrder();
};

void TestBrowserEntries::idsFollowTheSite_data()
{
    // The entries read again: which of the first reading's ids each one keeps
    // (the index of the first reading's entry, or -1 for a new id).
    QTest::addColumn<QList<Row>>("after");
    QTest::addColumn<QList<int>>("keeps");
    QTest::newRow("same again") << QList<Row>{{"Bank", "bank.test"}, {"Mail", "mail.test"}, {"Shop", "shop.test"}}
                                << QList<int>{0, 1, 2};
    QTest::newRow("reordered") << QList<Row>{{"Shop", "shop.test"}, {"Bank", "bank.test"}, {"Mail", "mail.test"}}
                               << QList<int>{2, 0, 1};
    QTest::newRow("letter case of the site") << QList<Row>{{"BANK", "bank.test"}, {"mail", "mail.test"}, {"Shop", "shop.test"}}
                                             << QList<int>{0, 1, 2};
    QTest::newRow("address changed") << QList<Row>{{"Bank", "other.test"}, {"Mail", ""}, {"Shop", "shop.test"}}
                                     << QList<int>{0, 1, 2};
    QTest::newRow("renamed") << QList<Row>{{"Bank 2", "bank.test"}, {"Mail", "mail.test"}, {"Shop", "shop.test"}}
                             << QList<int>{-1, 1, 2};
    QTest::newRow("deleted and added") << QList<Row>{{"Mail", "mail.test"}, {"Games", "games.test"}}
                                       << QList<int>{1, -1};
    QTest::newRow("all new") << QList<Row>{{"One", "one.test"}} << QList<int>{-1};
    QTest::newRow("emptied") << QList<Row>{} << QList<int>{};
}

void TestBrowserEntries::idsFollowTheSite()
{
    QFETCH(QList<Row>, after);
    QFETCH(QList<int>, keeps);
    BrowserEntries entries;
    entries.Follow(collection({{"Bank", "bank.test"}, {"Mail", "mail.test"}, {"Shop", "shop.test"}}));
    QStringList before;
    for (qsizetype p = 1; p <= 3; ++p)
        before << entries.IdOf(p);

    entries.Follow(collection(after));
    QCOMPARE(entries.Count(), after.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        const QString id = entries.IdOf(i + 1);
        if (keeps[i] >= 0)
            QCOMPARE(id, before[keeps[i]]);
        else
            QVERIFY2(!before.contains(id), qPrintable(after[i].site));
        QCOMPARE(entries.PositionOfId(id), i + 1);
    }
    // A gone entry's id names nothing now.
    for (qsizetype b = 0; b < before.size(); ++b)
        if (!keeps.contains(int(b)))
            QCOMPARE(entries.PositionOfId(before[b]), 0);
}

void TestBrowserEntries::idsAreDistinctHex()
{
    QList<Row> rows;
    for (int i = 0; i < 500; ++i)
        rows.append({QStringLiteral("Site %1").arg(i), QStringLiteral("site%1.test").arg(i)});
    BrowserEntries entries;
    entries.Follow(collection(rows));
    QSet<QString> seen;
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}$"));
    for (qsizetype p = 1; p <= entries.Count(); ++p) {
        const QString id = entries.IdOf(p);
        QVERIFY2(hex.match(id).hasMatch(), qPrintable(id));
        seen.insert(id);
        QCOMPARE(entries.PositionOfId(id.toUpper()), p);
    }
    QCOMPARE(seen.size(), rows.size());
    // Another session draws other ids.
    BrowserEntries other;
    other.Follow(collection(rows));
    QVERIFY(!seen.contains(other.IdOf(1)));
}

// Readings that each drop a few entries at the front and add new ones at the
// end: every id names its entry, and the ids of entries gone name nothing,
// however many have gone before.
void TestBrowserEntries::idsOverManyReadings()
{
    BrowserEntries entries;
    QHash<QString, QString> idOfSite;
    QStringList gone;
    for (int reading = 0; reading < 40; ++reading) {
        QList<Row> rows;
        for (int i = 3 * reading; i < 3 * reading + 20; ++i)
            rows.append({QStringLiteral("Site %1").arg(i), QStringLiteral("site%1.test").arg(i)});
        entries.Follow(collection(rows));
        for (qsizetype p = 1; p <= rows.size(); ++p) {
            const QString id = entries.IdOf(p);
            QCOMPARE(idOfSite.value(rows[p - 1].site, id), id);
            idOfSite.insert(rows[p - 1].site, id);
            QCOMPARE(entries.PositionOfId(id), p);
        }
        for (int i = 3 * reading - 3; i >= 0 && i < 3 * reading; ++i)
            gone << idOfSite.value(QStringLiteral("Site %1").arg(i));
        for (const QString &id : gone)
            QCOMPARE(entries.PositionOfId(id), 0);
    }
}

void TestBrowserEntries::unknownIdsAreNoPosition_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("empty") << "";
    QTest::newRow("unknown") << "0123456789abcdef0123456789abcdef";
    QTest::newRow("short") << "0123";
    QTest::newRow("not hex") << "zz23456789abcdef0123456789abcdef";
    QTest::newRow("uuid with dashes") << "01234567-89ab-cdef-0123-456789abcdef";
    QTest::newRow("too long") << QString(33, QLatin1Char('a'));
}

void TestBrowserEntries::unknownIdsAreNoPosition()
{
    QFETCH(QString, id);
    BrowserEntries entries;
    QCOMPARE(entries.PositionOfId(id), 0);
    QCOMPARE(entries.IdOf(1), QString());
    entries.Follow(collection({{"Bank", "bank.test"}}));
    QCOMPARE(entries.PositionOfId(id), 0);
    QCOMPARE(entries.IdOf(0), QString());
    QCOMPARE(entries.IdOf(2), QString());
}

void TestBrowserEntries::matchingFollowsChanges()
{
    using Positions = std::vector<qsizetype>;
    BrowserEntries entries;
    QCOMPARE(entries.Matching(page("https://bank.test/")), Positions{});
    entries.Follow(collection({{"Bank", "https://bank.test/login"},
                               {"Bank (joint)", "bank.test"},
                               {"Bank test site", "http://bank.test/"},
                               {"Mail", "mail.test"},
                               {"Bank admin", "https://bank.test:8443/"},
                               {"Bank again", "https://BANK.test/other"}}));
    QCOMPARE(entries.Matching(page("https://bank.test/account")), (Positions{1, 2, 6}));
    QCOMPARE(entries.Matching(page("http://bank.test/")), Positions{3});
    QCOMPARE(entries.Matching(page("https://bank.test:8443/x")), Positions{5});
    QCOMPARE(entries.Matching(page("https://www.bank.test/")), Positions{});

    // An address changed, an entry gone, one added.
    entries.Follow(collection({{"Bank", "https://bank.test/login"},
                               {"Bank (joint)", "https://joint.bank.test/"},
                               {"Mail", "mail.test"},
                               {"New", "https://bank.test"}}));
    QCOMPARE(entries.Matching(page("https://bank.test/account")), (Positions{1, 4}));
    QCOMPARE(entries.Matching(page("https://joint.bank.test/")), Positions{2});
    QCOMPARE(entries.Matching(page("http://bank.test/")), Positions{});
    QCOMPARE(entries.Matching(page("https://mail.test/")), Positions{3});

    entries.Follow(PassCol());
    QCOMPARE(entries.Matching(page("https://bank.test/")), Positions{});
}

// Many entries, each of three origins spread across the whole collection.
void TestBrowserEntries::matchingInCollectionOrder()
{
    const QStringList origins{"https://a.test", "https://b.test:8443", "http://a.test"};
    QList<Row> rows;
    std::vector<qsizetype> expected[3];
    for (int i = 0; i < 300; ++i) {
        const int o = (i * 7 / 5) % 3;
        rows.append({QStringLiteral("Entry %1").arg(i), origins[o] + QStringLiteral("/p%1").arg(i)});
        expected[o].push_back(i + 1);
    }
    BrowserEntries entries;
    entries.Follow(collection(rows));
    for (int o = 0; o < 3; ++o)
        QCOMPARE(entries.Matching(page(origins[o] + "/login")), expected[o]);
}

QTEST_APPLESS_MAIN(TestBrowserEntries)
#include "tst_browserentries.moc"
