#include "transfer/ImportPlan.h"

#include <QTest>

// The import plan over a file's records and the store's entries: second
// accounts renamed, equal rows stored once (also under the names they were
// renamed to), nameless rows named, refusals listed with their line.
class TestImportPlan : public QObject {
    Q_OBJECT
private slots:
    void plan_data();
    void plan();
};

using Transfer::Record;
// site, user name, password, address, notes, one-time password
using Rows = QList<QStringList>;

namespace {

QList<Record> records(const Rows &rows)
{
    QList<Record> out;
    qsizetype line = 2;
    for (const QStringList &f : rows)
        out.append(Record{f.value(0), f.value(1), f.value(2), f.value(3), f.value(4), f.value(5),
                          line++});
    return out;
}

} // namespace

void TestImportPlan::plan_data()
{
    QTest::addColumn<Rows>("store");
    QTest::addColumn<Rows>("file");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("renames");
    QTest::addColumn<int>("alreadyStored");
    QTest::addColumn<QList<qsizetype>>("leftOut");

    QTest::newRow("a second account keeps its user name in the name")
            << Rows{} << Rows{{"Google", "a"}, {"Google", "b"}}
            << QStringList{"Google", "Google (b)"} << QStringList{"Google -> Google (b)"} << 0
            << QList<qsizetype>{};
    QTest::newRow("taken by an entry of the store, ignoring case; then numbered")
            << Rows{{"google", "x"}, {"Google (b)", "y"}} << Rows{{"Google", "b"}, {"GOOGLE", "b", "2"}}
            << QStringList{"Google (b) 2", "GOOGLE (b) 3"}
            << QStringList{"Google -> Google (b) 2", "GOOGLE -> GOOGLE (b) 3"} << 0
            << QList<qsizetype>{};
    QTest::newRow("no user name: SITE (2), then numbered")
            << Rows{{"Bank"}} << Rows{{"Bank", "", "1"}, {"Bank", "", "2"}}
            << QStringList{"Bank (2)", "Bank (2) 2"}
            << QStringList{"Bank -> Bank (2)", "Bank -> Bank (2) 2"} << 0 << QList<qsizetype>{};
    QTest::newRow("equal in all fields to an entry or an earlier row: stored once")
            << Rows{{"Mail", "me", "pw", "m.example"}}
            << Rows{{"Mail", "me", "pw", "m.example"}, {"Shop", "a", "1"}, {"Shop", "a", "1"},
                    {"Shop", "a", "1", "", "but a note"}}
            << QStringList{"Shop", "Shop (a)"} << QStringList{"Shop -> Shop (a)"} << 2
            << QList<qsizetype>{};
    QTest::newRow("the same file again: rows under the names they were renamed to")
            << Rows{{"Google", "a", "1"}, {"Google (b)", "b", "2"}, {"Google (b) 2", "b", "3"},
                    {"Bank"}, {"Bank (2)", "", "1"}, {"www.example.org (me)", "me", "4",
                                                      "https://www.example.org/"}}
            << Rows{{"Google", "a", "1"}, {"GOOGLE", "b", "2"}, {"google", "b", "3"},
                    {"Bank", "", "1"}, {"", "me", "4", "https://www.example.org/"}}
            << QStringList{} << QStringList{} << 5 << QList<qsizetype>{};
    QTest::newRow("equal fields under a name not derived from the row's: stored")
            << Rows{{"Mail 2", "me", "pw"}, {"Mail (me) 02", "me", "pw"}, {"Mail (you)", "me", "pw"},
                    {"Shop (a) 1", "a", "1"}}
            << Rows{{"Mail", "me", "pw"}, {"Shop", "a", "1"}}
            << QStringList{"Mail", "Shop"} << QStringList{} << 0 << QList<qsizetype>{};
    QTest::newRow("two equal rows of one file, renamed: stored once")
            << Rows{{"Site", "x"}} << Rows{{"Site", "a", "1"}, {"SITE", "a", "1"}}
            << QStringList{"Site (a)"} << QStringList{"Site -> Site (a)"} << 1
            << QList<qsizetype>{};
    QTest::newRow("a one-time password codes cannot come from: in the notes, as stored")
            << Rows{{"Bank", "u", "p", "", "note\nOne-time password: otpauth://hotp/B?secret=A"}}
            << Rows{{"Bank", "u", "p", "", "note", "otpauth://hotp/B?secret=A"},
                    {"Shop", "u", "p", "", "", "otpauth://hotp/S?secret=A"}}
            << QStringList{"Shop"} << QStringList{} << 1 << QList<qsizetype>{};
    QTest::newRow("no name: the host, the user name, or Untitled, numbered")
            << Rows{} << Rows{{"", "", "1", "https://www.example.org/login"}, {"", "me", "2"},
                              {"", "", "3"}, {"", "", "4"}}
            << QStringList{"www.example.org", "me", "Untitled", "Untitled (2)"}
            << QStringList{"Untitled -> Untitled (2)"} << 0 << QList<qsizetype>{};
    QTest::newRow("a refused row is listed with its line, the others stored")
            << Rows{} << Rows{{"Ok"}, {"Huge", "", "TOO LONG"}, {"Ok too"}}
            << QStringList{"Ok", "Ok too"} << QStringList{} << 0 << QList<qsizetype>{3};
}

void TestImportPlan::plan()
{
    QFETCH(Rows, store);
    QFETCH(Rows, file);
    QFETCH(QStringList, added);
    QFETCH(QStringList, renames);
    QFETCH(int, alreadyStored);
    QFETCH(QList<qsizetype>, leftOut);
    const auto refusal = [](const Record &r) -> std::optional<QString> {
        if (r.password == u"TOO LONG")
            return QStringLiteral("too long");
        return std::nullopt;
    };
    const ImportPlan::Plan plan = ImportPlan::Make(records(file), records(store), refusal);
    QStringList names;
    for (const Record &r : plan.toAdd)
        names << r.site;
    QCOMPARE(names, added);
    QCOMPARE(plan.renames, renames);
    QCOMPARE(plan.alreadyStored, alreadyStored);
    QList<qsizetype> lines;
    for (const Transfer::LeftOut &item : plan.leftOut)
        lines << item.line;
    QCOMPARE(lines, leftOut);
}

QTEST_APPLESS_MAIN(TestImportPlan)
#include "tst_importplan.moc"
