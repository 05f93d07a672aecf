#include "ui/GuiFixture.h"
#include "ui/StoreLines.h"

#include "crypto/KdfParams.h"
#include "store/StoreFile.h"

#include <QFileInfo>
#include <QLabel>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

// The window merges a Data.txt that another program changed, and folds in the
// conflict copies that sync tools leave beside it.

namespace {

const QString Key = "key";
const QStringList Start = {"Alpha|ann|pa|alpha.example", "Beta|ben|pb|beta.example",
                           "Gamma|gil|pg|gamma.example"};

PassCol entriesOf(const QStringList &lines)
{
    return DataReader::LoadPlainLines(lines).entries;
}

// Writes a store file in the given format, as another machine would.
void writeFile(const QString &path, const QStringList &lines, const QString &password,
               StoreFormat format)
{
    const auto key = StoreKey::Create(format, password);
    QVERIFY(key.ok());
    const auto content = StoreFile::Build(entriesOf(lines), key.value());
    QVERIFY(content.ok());
    QVERIFY(writeBytes(path, content.value()));
}

// A tooltip's text as shown: Qt draws one that looks like markup as markup.
QString shownTip(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument doc;
    doc.setHtml(tip);
    return doc.toPlainText();
}

} // namespace

class TestWindowMerge : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void mergeIsTheDefault_data();
    void mergeIsTheDefault();
    void deletionsAskedKeptByDefault_data();
    void deletionsAskedKeptByDefault();
    void deletionQuestionNamesAtMostTen();
    void fileUnderAnotherKey_data();
    void fileUnderAnotherKey();
    void conflictCopyFoldedIn_data();
    void conflictCopyFoldedIn();

private:
    std::unique_ptr<GuiFixture> f;

    void startWith(const QStringList &lines)
    {
        f = std::make_unique<GuiFixture>();
        f->writeStore(lines, Key);
        f->start();
        f->unlock(Key);
        QVERIFY(f->main().isVisible());
    }
    void selectSite(const QString &site)
    {
        auto *list = f->mainChild<QTreeView>("PassList");
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->index(r, 0).data().toString() == site)
                list->setCurrentIndex(list->model()->index(r, 0));
    }
    // Edits site's password and saves, or deletes site (answering Yes first).
    void change(const QString &action, const QString &site)
    {
        selectSite(site);
        if (action == "delete") {
            f->platform.answers.prepend(PlatformServices::IDYES);
            f->click("Delete");
            return;
        }
        f->click("Edit");
        f->mainChild<QLineEdit>("ePwd")->setText("mine");
        f->click("Save");
    }
    QStringList onDisk(const QString &password)
    {
        return linesOnDisk(f->dataFile(), password);
    }
    QStringList prompts() const
    {
        QStringList all;
        for (const auto &q : f->platform.questions)
            all << q.prompt;
        return all;
    }
};

void TestWindowMerge::initTestCase()
{
    KdfParams::SetDefaultLimitsForTests(1, 8192);
}

void TestWindowMerge::init()
{
    startWith(Start);
}

void TestWindowMerge::cleanup()
{
    f.reset();
}

void TestWindowMerge::mergeIsTheDefault_data()
{
    QTest::addColumn<QStringList>("theirs");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("site");
    QTest::addColumn<QStringList>("merged");
    QTest::addColumn<QString>("told");

    QTest::newRow("edits on both sides, different entries")
            << QStringList{"Alpha|ann|theirs|alpha.example", "Beta|ben|pb|beta.example",
                           "Gamma|gil|pg|gamma.example", "Delta|dan|pd|delta.example"}
            << "edit" << "Beta"
            << QStringList{"Alpha|ann|theirs|alpha.example", "Beta|ben|mine|beta.example",
                           "Gamma|gil|pg|gamma.example", "Delta|dan|pd|delta.example"}
            << "merged and saved";
    QTest::newRow("one entry changed differently on both sides")
            << QStringList{"Alpha|ann|pa|alpha.example", "Beta|ben|theirs|beta.example",
                           "Gamma|gil|pg|gamma.example"}
            << "edit" << "Beta"
            << QStringList{"Alpha|ann|pa|alpha.example", "Beta|ben|mine|beta.example",
                           "Beta (other copy)|ben|theirs|beta.example",
                           "Gamma|gil|pg|gamma.example"}
            << "\"Beta (other copy)\"";
    QTest::newRow("a delete that merges deletes")
            << QStringList{"Alpha|ann|pa|alpha.example", "Beta|ben|pb|beta.example",
                           "Gamma|gil|pg|gamma.example", "Delta|dan|pd|delta.example"}
            << "delete" << "Alpha"
            << QStringList{"Beta|ben|pb|beta.example", "Gamma|gil|pg|gamma.example",
                           "Delta|dan|pd|delta.example"}
            << "merged and saved";
    QTest::newRow("deleted here, changed there: kept changed")
            << QStringList{"Alpha|ann|pa|alpha.example", "Beta|ben|theirs|beta.example",
                           "Gamma|gil|pg|gamma.example"}
            << "delete" << "Beta"
            << QStringList{"Alpha|ann|pa|alpha.example", "Beta|ben|theirs|beta.example",
                           "Gamma|gil|pg|gamma.example"}
            << "kept in the changed version: Beta";
}

void TestWindowMerge::mergeIsTheDefault()
{
    QFETCH(QStringList, theirs);
    QFETCH(QString, action);
    QFETCH(QString, site);
    QFETCH(QStringList, merged);
    QFETCH(QString, told);
    f->writeStore(theirs, Key);
    f->platform.answers = {0}; // Enter: the default button
    change(action, site);

    const auto question = std::find_if(f->platform.questions.cbegin(), f->platform.questions.cend(),
                                       [](const auto &q) { return !q.buttons.isEmpty(); });
    QVERIFY(question != f->platform.questions.cend());
    QCOMPARE(question->buttons, QStringList({"&Merge", "&Reload", "Re&place...", "Cancel"}));
    QCOMPARE(question->defaultIndex, 0);
    QCOMPARE(onDisk(Key), merged);
    QCOMPARE(linesOf(f->state().PassData), merged);
    QCOMPARE(linesOf(*f->state().Base()), merged);
    QVERIFY(f->mainChild("Frame1")->isVisible());
    QVERIFY(f->platform.questions.last().prompt.contains(told));
    QVERIFY(!QFileInfo::exists(f->dataFile() + ".bak"));
}

void TestWindowMerge::deletionsAskedKeptByDefault_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("merged");
    const QStringList untouched = {"Alpha|ann|pa|alpha.example", "Delta|dan|pd|delta.example"};
    QTest::newRow("keep (the default)")
            << QList<int>{0, 0}
            << QStringList{"Alpha|ann|mine|alpha.example", "Delta|dan|pd|delta.example",
                           "Beta|ben|pb|beta.example", "Gamma|gil|pg|gamma.example"};
    QTest::newRow("delete")
            << QList<int>{0, 1}
            << QStringList{"Alpha|ann|mine|alpha.example", "Delta|dan|pd|delta.example"};
    QTest::newRow("cancel") << QList<int>{0, 2} << untouched;
    QTest::newRow("box closed") << QList<int>{0} << untouched;
}

void TestWindowMerge::deletionsAskedKeptByDefault()
{
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, merged);
    // The other program deleted Beta and Gamma, which this window has not changed.
    f->writeStore({"Alpha|ann|pa|alpha.example", "Delta|dan|pd|delta.example"}, Key);
    f->platform.answers = answers;
    change("edit", "Alpha");

    QVERIFY(f->platform.questions.size() >= 2);
    const auto &asked = f->platform.questions[1];
    QVERIFY(asked.prompt.contains("delete 2 entries"));
    QVERIFY(asked.prompt.contains("Beta, Gamma"));
    QCOMPARE(asked.buttons.first(), QString("&Keep them"));
    QCOMPARE(asked.defaultIndex, 0);
    QCOMPARE(onDisk(Key), merged);
    const bool written = merged.first().contains("mine");
    QCOMPARE(f->mainChild("Frame1")->isVisible(), written);
    if (!written) {
        // Everything stays as it was: the typed password too.
        QCOMPARE(linesOf(f->state().PassData), Start);
        QCOMPARE(f->mainChild<QLineEdit>("ePwd")->text(), QString("mine"));
    }
}

void TestWindowMerge::deletionQuestionNamesAtMostTen()
{
    QStringList many;
    for (int i = 1; i <= 13; ++i)
        many << QStringLiteral("Site%1|u|p|").arg(i, 2, 10, QChar('0'));
    startWith(many);
    f->writeStore({many.first(), "New|n|p|"}, Key);
    f->platform.answers = {0, 0};
    change("edit", "Site01");

    const QString prompt = f->platform.questions[1].prompt;
    QVERIFY(prompt.contains("delete 12 entries"));
    QVERIFY(prompt.contains("Site02, Site03"));
    QVERIFY(prompt.contains("Site11 and 2 more"));
    QVERIFY(!prompt.contains("Site12"));
    QCOMPARE(onDisk(Key).size(), 14);
}

void TestWindowMerge::fileUnderAnotherKey_data()
{
    QTest::addColumn<bool>("sealed");
    QTest::addColumn<QStringList>("passwords");
    QTest::addColumn<bool>("merged");

    for (bool sealed : {false, true}) {
        const char *name = sealed ? "sealed" : "compatible";
        QTest::addRow("%s, right password", name) << sealed << QStringList{"other"} << true;
        QTest::addRow("%s, wrong then right", name) << sealed << QStringList{"wrong", "other"} << true;
        QTest::addRow("%s, cancelled", name) << sealed << QStringList{} << false;
        QTest::addRow("%s, wrong then cancelled", name) << sealed << QStringList{"wrong"} << false;
    }
}

void TestWindowMerge::fileUnderAnotherKey()
{
    QFETCH(bool, sealed);
    QFETCH(QStringList, passwords);
    const StoreFormat format = sealed ? StoreFormat::Sealed : StoreFormat::Compatible;
    QFETCH(bool, merged);
    // The other machine changed the master password (and maybe the format).
    writeFile(f->dataFile(),
              {"Alpha|ann|pa|alpha.example", "Beta|ben|pb|beta.example",
               "Gamma|gil|pg|gamma.example", "Delta|dan|pd|delta.example"},
              "other", format);
    const QByteArray theirs = readBytes(f->dataFile());
    f->platform.answers = {0};
    f->platform.passwords = passwords;
    change("edit", "Beta");

    QVERIFY(!f->platform.ended);
    QVERIFY(!f->platform.passwordPrompts.isEmpty());
    QVERIFY(f->platform.passwordPrompts.first().contains("Data.txt does not open"));
    const bool toldWrong = prompts().join('\n').contains("not the master password of Data.txt");
    QCOMPARE(toldWrong, passwords.contains("wrong"));
    if (!merged) {
        QCOMPARE(readBytes(f->dataFile()), theirs);
        QCOMPARE(linesOf(f->state().PassData), Start);
        QCOMPARE(f->state().CurrentKey().Password(), Key);
        QVERIFY(f->mainChild("Frame2")->isVisible());
        return;
    }
    const auto written = StoreFile::Read(f->dataFile());
    QVERIFY(written.ok());
    // Written as the file was: never a sealed store in the compatible format.
    QCOMPARE(written.value().format, format);
    QCOMPARE(onDisk("other"),
             QStringList({"Alpha|ann|pa|alpha.example", "Beta|ben|mine|beta.example",
                          "Gamma|gil|pg|gamma.example", "Delta|dan|pd|delta.example"}));
    QCOMPARE(f->state().Format(), format);
    QVERIFY(f->state().VerifyMasterPassword("other"));
    QVERIFY(f->platform.questions.last().prompt.contains("under the master password you typed"));
    // The next save goes under that key without a question.
    f->platform.questions.clear();
    change("edit", "Alpha");
    QVERIFY(f->platform.questions.isEmpty());
    QCOMPARE(onDisk("other").last(), QString("Alpha|ann|mine|alpha.example"));
}

void TestWindowMerge::conflictCopyFoldedIn_data()
{
    QTest::addColumn<QString>("copyName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<bool>("brokenLine");
    QTest::addColumn<QString>("outcome");
    // A backup from before: the merge's goes to the next free name.
    QTest::addColumn<bool>("oldBackup");

    const QString syncthing = "Data.sync-conflict-20260101-120000-ABCDEFG.txt";
    QTest::newRow("Syncthing, same key")
            << syncthing << Key << QStringList{} << false << "removed" << false;
    QTest::newRow("Nextcloud, its own key")
            << "Data (conflicted copy 2026-01-01 120000).txt" << "other" << QStringList{"other"}
            << false << "removed" << false;
    QTest::newRow("Dropbox, password cancelled")
            << "Data (Ann's conflicted copy 2026-01-01).txt" << "other" << QStringList{} << false
            << "cancelled" << false;
    QTest::newRow("a line that does not load")
            << syncthing << Key << QStringList{} << true << "kept" << false;
    QTest::newRow("markup in its name, a backup from before")
            << "Data (<b>Ann's conflicted copy 2026-01-01).txt" << Key << QStringList{}
            << false << "removed" << true;
}

void TestWindowMerge::conflictCopyFoldedIn()
{
    QFETCH(QString, copyName);
    QFETCH(QString, password);
    QFETCH(QStringList, typed);
    QFETCH(bool, brokenLine);
    QFETCH(QString, outcome);
    QFETCH(bool, oldBackup);
    // The other machine's version, left beside Data.txt by a sync tool.
    f = std::make_unique<GuiFixture>();
    f->writeStore(Start, Key);
    const QString copy = f->dir.filePath(copyName);
    writeFile(copy, {"Alpha|ann|theirs|alpha.example", "Delta|dan|pd|delta.example"}, password,
              StoreFormat::Compatible);
    if (brokenLine) { // the same site twice: the second line does not load
        const QByteArray bytes = readBytes(copy);
        const QList<QByteArray> lines = bytes.trimmed().split('\n');
        QVERIFY(writeBytes(copy, bytes.trimmed() + "\r\n" + lines.last().trimmed() + "\r\n"));
    }
    const QByteArray before = readBytes(f->dataFile());
    if (oldBackup)
        QVERIFY(writeBytes(f->dataFile() + ".bak", "an older backup"));
    const QString backup = oldBackup ? "Data.txt.bak2" : "Data.txt.bak";
    f->start();
    f->unlock(Key);
    auto *notice = f->mainChild<QLabel>("Notice");
    auto *merge = f->mainChild<QToolButton>("MergeCopies");
    QVERIFY(notice->isVisible());
    QVERIFY(notice->text().contains("conflict copy of Data.txt"));
    // The tooltip shows the name as it is, however much it looks like markup.
    QVERIFY2(shownTip(notice->toolTip()).contains(copyName), qPrintable(notice->toolTip()));
    QVERIFY(merge->isVisible());

    f->platform.passwords = typed;
    QTest::mouseClick(merge, Qt::LeftButton);
    if (outcome == "cancelled") {
        QCOMPARE(readBytes(f->dataFile()), before);
        QVERIFY(QFileInfo::exists(copy));
        QVERIFY(notice->isVisible());
        QCOMPARE(linesOf(f->state().PassData), Start);
        return;
    }
    const QStringList merged = {"Alpha|ann|pa|alpha.example",
                                "Alpha (other copy)|ann|theirs|alpha.example",
                                "Beta|ben|pb|beta.example", "Gamma|gil|pg|gamma.example",
                                "Delta|dan|pd|delta.example"};
    QCOMPARE(onDisk(Key), merged);
    QCOMPARE(linesOf(f->state().PassData), merged);
    QCOMPARE(readBytes(f->dir.filePath(backup)), before);
    const QString summary = f->platform.questions.last().prompt;
    QVERIFY2(summary.contains("the version before the merge is kept as " + backup + "."),
             qPrintable(summary));
    QVERIFY(summary.contains("Added: Delta."));
    QVERIFY(summary.contains("\"Alpha (other copy)\""));
    if (outcome == "removed") {
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(summary.contains(copyName + " has been removed."));
        QVERIFY(!notice->isVisible());
        QVERIFY(!merge->isVisible());
    } else {
        QVERIFY(QFileInfo::exists(copy));
        QVERIFY(summary.contains("1 of its lines could not be loaded"));
        QVERIFY(notice->isVisible());
    }
}

QTEST_MAIN(TestWindowMerge)
#include "tst_windowmerge.moc"
