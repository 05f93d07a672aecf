#include "ui/GuiFixture.h"
#include "store/StoreFile.h"
#include "ui/MaskedLabel.h"

#include <QFileInfo>
#include <QLabel>
#include <QTreeView>

namespace {

const QString Key = "key";

} // namespace

class TestCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void addAndEditStates();
    void addThenCancelChangesNothing();
    void saveButtonFollowsSite();
    void addSavesAtEndSelectedAndDisplayed();
    void editSaveUnchangedMovesToEnd();
    void renameReplacesOldEntry();
    void caseOnlyRenameOfOwnSite();
    void duplicateSiteRefused_data();
    void duplicateSiteRefused();
    void overlongEntryRefused();
    void editKeepsNotesAndOneTimePassword_data();
    void editKeepsNotesAndOneTimePassword();
    void everyCharacterTypedIsStored();
    void deleteAnswers_data();
    void deleteAnswers();
    void deleteShowsFirstRemaining();
    void deleteLastEntryThenRestart();
    void failedWriteUndone_data();
    void failedWriteUndone();
    void changedFileNeverOverwrittenUnseen_data();
    void changedFileNeverOverwrittenUnseen();
    void fileWithoutEntriesKeepsEveryEntry_data();
    void fileWithoutEntriesKeepsEveryEntry();
    void plainModeSaveWaitsForMasterPassword();
    void plainModeDeleteWaitsForMasterPassword();
    void closeEndsProgramKeepingLastSave();

private:
    std::unique_ptr<GuiFixture> f;
    QLineEdit *box(const char *name) { return f->mainChild<QLineEdit>(name); }
    QString caption(const char *name)
    {
        if (QString(name) == "Pwd")
            return f->mainChild<MaskedLabel>("Pwd")->Caption();
        return f->mainChild<QLabel>(name)->text();
    }
    void selectSite(const QString &site)
    {
        auto *list = f->mainChild<QTreeView>("PassList");
        for (int r = 0; r < list->model()->rowCount(); ++r)
            if (list->model()->index(r, 0).data().toString() == site) {
                const QRect rect = list->visualRect(list->model()->index(r, 0));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            }
    }
    void fill(const QString &site, const QString &user, const QString &pwd, const QString &url)
    {
        box("eSite")->setText(site);
        box("eUserName")->setText(user);
        box("ePwd")->setText(pwd);
        box("eURL")->setText(url);
    }
    QStringList listSites()
    {
        auto *model = f->mainChild<QTreeView>("PassList")->model();
        QStringList sites;
        for (int r = 0; r < model->rowCount(); ++r)
            sites << model->index(r, 0).data().toString();
        return sites;
    }
    // The file holds exactly what memory holds, field for field.
    void verifyDiskMatchesMemory()
    {
        const auto loaded = DataReader::ReadEncryptedFile(f->dataFile(), f->state().MasterPwd);
        QVERIFY(loaded.ok());
        const PassCol &disk = loaded.value().entries;
        const PassCol &memory = f->state().PassData;
        QCOMPARE(disk.Count(), memory.Count());
        for (qsizetype i = 1; i <= memory.Count(); ++i)
            QCOMPARE(disk.Item(i).value()->RawData(), memory.Item(i).value()->RawData());
        QCOMPARE(listSites(), f->sitesInMemory());
    }
};

void TestCommands::init()
{
    f = std::make_unique<GuiFixture>();
    f->writeStore({"Alpha|ann|pa|alpha.example", "Beta|ben|pb|beta.example",
                   "Gamma|gil|pg|gamma.example"},
                  Key);
    f->start();
    f->unlock(Key);
    QVERIFY(f->main().isVisible());
}

void TestCommands::cleanup()
{
    f.reset();
}

void TestCommands::addAndEditStates()
{
    f->click("Edit");
    QVERIFY(f->mainChild("Frame2")->isVisible());
    QVERIFY(!f->mainChild("Frame1")->isVisible());
    QCOMPARE(f->main().EditKey(), std::optional<QString>("Alpha"));
    QCOMPARE(box("eSite")->text(), QString("Alpha"));
    QCOMPARE(box("eUserName")->text(), QString("ann"));
    QCOMPARE(box("ePwd")->text(), QString("pa"));
    QCOMPARE(box("eURL")->text(), QString("alpha.example"));
    QVERIFY(f->mainChild<QPushButton>("Save")->isEnabled());

    f->click("Add"); // turns the edit into an addition
    QVERIFY(!f->main().EditKey()); // adding
    for (const char *name : {"eSite", "eUserName", "ePwd", "eURL"})
        QVERIFY(box(name)->text().isEmpty());
    QVERIFY(!f->mainChild<QPushButton>("Save")->isEnabled());

    f->click("CancelSave");
    QVERIFY(f->mainChild("Frame1")->isVisible());
    QVERIFY(!f->mainChild("Frame2")->isVisible());
}

void TestCommands::addThenCancelChangesNothing()
{
    const QByteArray before = readBytes(f->dataFile());
    f->click("Add");
    fill("New", "u", "p", "x");
    f->click("CancelSave");
    QCOMPARE(readBytes(f->dataFile()), before);
    QCOMPARE(f->sitesInMemory(), QStringList({"Alpha", "Beta", "Gamma"}));
    QCOMPARE(caption("Site"), QString("Alpha"));
    QCOMPARE(box("eSite")->text(), QString("New"));
}

void TestCommands::saveButtonFollowsSite()
{
    f->click("Edit");
    auto *save = f->mainChild<QPushButton>("Save");
    box("eSite")->clear();
    QVERIFY(!save->isEnabled());
    QTest::keyClick(box("eSite"), Qt::Key_X);
    QVERIFY(save->isEnabled());
    QTest::keyClick(box("eSite"), Qt::Key_Backspace);
    QVERIFY(!save->isEnabled());
}

void TestCommands::addSavesAtEndSelectedAndDisplayed()
{
    f->click("Add");
    fill("Delta", "dan", "pd", "delta.example");
    f->click("Save");
    QVERIFY(f->mainChild("Frame1")->isVisible());
    QCOMPARE(f->sitesInMemory(), QStringList({"Alpha", "Beta", "Gamma", "Delta"}));
    QCOMPARE(f->mainChild<QTreeView>("PassList")->currentIndex().row(), 3);
    QCOMPARE(caption("Site"), QString("Delta"));
    QCOMPARE(caption("Pwd"), QString("pd"));
    verifyDiskMatchesMemory();
}

void TestCommands::editSaveUnchangedMovesToEnd()
{
    const QByteArray before = readBytes(f->dataFile());
    f->click("Edit");
    f->click("Save");
    QCOMPARE(f->sitesInMemory(), QStringList({"Beta", "Gamma", "Alpha"}));
    QVERIFY(readBytes(f->dataFile()) != before);
    QCOMPARE(caption("Site"), QString("Alpha"));
    verifyDiskMatchesMemory();
}

void TestCommands::renameReplacesOldEntry()
{
    selectSite("Beta");
    f->click("Edit");
    box("eSite")->setText("Bravo");
    f->click("Save");
    QCOMPARE(f->sitesInMemory(), QStringList({"Alpha", "Gamma", "Bravo"}));
    QCOMPARE(caption("UserName"), QString("ben"));
    verifyDiskMatchesMemory();
}

void TestCommands::caseOnlyRenameOfOwnSite()
{
    f->click("Edit");
    box("eSite")->setText("ALPHA");
    f->click("Save");
    QVERIFY(f->platform.questions.isEmpty());
    QCOMPARE(f->sitesInMemory(), QStringList({"Beta", "Gamma", "ALPHA"}));
    verifyDiskMatchesMemory();
}

void TestCommands::duplicateSiteRefused_data()
{
    QTest::addColumn<bool>("editing");
    QTest::newRow("adding") << false;
    QTest::newRow("editing") << true;
}

void TestCommands::duplicateSiteRefused()
{
    QFETCH(bool, editing);
    const QByteArray before = readBytes(f->dataFile());
    f->click(editing ? "Edit" : "Add");
    fill("gamma", "someone", "pw", "u");
    f->click("Save");
    QCOMPARE(f->platform.questions.size(), 1);
    QVERIFY(f->platform.questions[0].prompt.contains("gamma"));
    QCOMPARE(f->sitesInMemory(), QStringList({"Alpha", "Beta", "Gamma"}));
    QCOMPARE(readBytes(f->dataFile()), before);
    QVERIFY(f->mainChild("Frame2")->isVisible());
    QCOMPARE(box("eUserName")->text(), QString("someone"));
    QCOMPARE(f->main().EditKey(), editing ? std::optional<QString>("Alpha") : std::nullopt);
}

void TestCommands::overlongEntryRefused()
{
    const QByteArray before = readBytes(f->dataFile());
    f->click("Add");
    fill("Long", "u", QString(4100, u'x'), "");
    f->click("Save");
    QCOMPARE(f->platform.questions.size(), 1);
    QVERIFY(f->platform.questions[0].prompt.contains("4096"));
    QCOMPARE(readBytes(f->dataFile()), before);
    QVERIFY(f->mainChild("Frame2")->isVisible());
}

void TestCommands::editKeepsNotesAndOneTimePassword_data()
{
    QTest::addColumn<QString>("site");
    QTest::newRow("same site") << "Alpha";
    QTest::newRow("renamed") << "Alpha 2";
}

void TestCommands::editKeepsNotesAndOneTimePassword()
{
    QFETCH(QString, site);
    f = std::make_unique<GuiFixture>();
    PassCol col;
    col.Add(PassItem{"Alpha", "ann", "pa", "alpha.example", {}, "line one\nline two", "JBSWY3DPEHPK3PXP"});
    col.Add(PassItem{"Beta", "ben", "pb", "beta.example", {}, "beta notes", {}});
    QVERIFY(SharedState(f->dir.path()).WriteEncryptedFile(col, Key).ok());
    f->start();
    f->unlock(Key);

    f->click("Edit");
    box("eSite")->setText(site);
    box("eUserName")->setText("anna");
    f->click("Save");
    QVERIFY(f->platform.questions.isEmpty());

    const auto opened = StoreFile::Open(f->dataFile(), Key);
    QVERIFY(opened.ok());
    const PassCol *both[] = {&f->state().PassData, &opened.value().store.entries};
    for (const PassCol *entries : both) {
        const auto edited = entries->Item(site);
        QVERIFY(edited.ok());
        QCOMPARE(edited.value()->UserName, QString("anna"));
        QCOMPARE(edited.value()->Notes, QString("line one\nline two"));
        QCOMPARE(edited.value()->Otp, QString("JBSWY3DPEHPK3PXP"));
        QCOMPARE(entries->Item("Beta").value()->Notes, QString("beta notes"));
    }
}

void TestCommands::everyCharacterTypedIsStored()
{
    const QString site = QString::fromUtf8("Café|中 ");
    const QString user = QString::fromUtf8(" me@x.org_-!#% ");
    const QString pwd = QString::fromUtf8("ß€😀|");
    f->click("Add");
    fill(site, user, pwd, "");
    f->click("Save");
    verifyDiskMatchesMemory();
    const auto loaded = DataReader::ReadEncryptedFile(f->dataFile(), Key);
    const auto item = loaded.value().entries.Item(site);
    QVERIFY(item.ok());
    QCOMPARE(item.value()->UserName, user);
    QCOMPARE(item.value()->PassWord, pwd);
    QCOMPARE(item.value()->URL, QString());
}

void TestCommands::deleteAnswers_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("yes") << int(PlatformServices::IDYES) << true;
    QTest::newRow("no") << int(PlatformServices::IDNO) << false;
    QTest::newRow("cancel or closed") << int(PlatformServices::IDCANCEL) << false;
}

void TestCommands::deleteAnswers()
{
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    const QByteArray before = readBytes(f->dataFile());
    selectSite("Beta");
    f->platform.answers = {answer};
    f->click("Delete");
    QCOMPARE(f->platform.questions.size(), 1);
    QCOMPARE(f->platform.questions[0].prompt, QString("Are you sure you wish to delete 'Beta'?"));
    QCOMPARE(f->platform.questions[0].title, QString("Confirm Delete!"));
    QCOMPARE(f->platform.questions[0].flags, 3 | 256); // MB_YESNOCANCEL, No the default
    if (deleted) {
        QCOMPARE(f->sitesInMemory(), QStringList({"Alpha", "Gamma"}));
        verifyDiskMatchesMemory();
    } else {
        QCOMPARE(f->sitesInMemory(), QStringList({"Alpha", "Beta", "Gamma"}));
        QCOMPARE(readBytes(f->dataFile()), before);
        QCOMPARE(caption("Site"), QString("Beta"));
    }
}

void TestCommands::deleteShowsFirstRemaining()
{
    selectSite("Alpha");
    f->platform.defaultAnswer = PlatformServices::IDYES;
    f->click("Delete");
    QCOMPARE(caption("Site"), QString("Beta"));
    QCOMPARE(f->mainChild<QTreeView>("PassList")->currentIndex().row(), 0);
    QVERIFY(f->mainChild<QPushButton>("Edit")->isEnabled());
}

void TestCommands::deleteLastEntryThenRestart()
{
    f->platform.defaultAnswer = PlatformServices::IDYES;
    for (int i = 0; i < 3; ++i)
        f->click("Delete");
    QCOMPARE(f->state().PassData.Count(), 0);
    QCOMPARE(readBytes(f->dataFile()), QByteArray("D41D8CD908204B10"));
    QVERIFY(caption("Site").isEmpty());
    QVERIFY(!f->mainChild<QPushButton>("Edit")->isEnabled());
    QVERIFY(!f->mainChild<QPushButton>("Delete")->isEnabled());
    f->click("Delete"); // disabled: asks nothing
    QCOMPARE(f->platform.questions.size(), 3);

    f->app.reset();
    f->start();
    QVERIFY(f->login().AsksNewPassword());
    f->typePassword("fresh", true);
    f->pressStart();
    f->click("Add");
    fill("One", "", "", "");
    f->click("Save");
    QCOMPARE(f->sitesOnDisk("fresh"), QStringList{"One"});
}

void TestCommands::failedWriteUndone_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("read-only folder") << "readonly";
    QTest::newRow("full disk") << "full";
}

void TestCommands::failedWriteUndone()
{
    QFETCH(QString, how);
    const QByteArray before = readBytes(f->dataFile());
    f->click("Edit");
    fill("Renamed", "typed user", "typed pw", QString(3000, u'u'));
    {
        std::unique_ptr<ReadOnlyFolder> readOnly;
        std::unique_ptr<FileSizeLimit> limit;
        if (how == "readonly") {
            readOnly = std::make_unique<ReadOnlyFolder>(f->dir.path());
            if (!readOnly->ok())
                QSKIP("this machine cannot make a folder read-only");
        } else {
            limit = std::make_unique<FileSizeLimit>(1000);
        }
        f->click("Save");
    }
    QCOMPARE(f->platform.questions.size(), 1);
    QVERIFY(f->platform.questions[0].prompt.contains("could not be"));
    QCOMPARE(readBytes(f->dataFile()), before);
    QCOMPARE(f->sitesInMemory(), QStringList({"Alpha", "Beta", "Gamma"}));
    QCOMPARE(listSites(), QStringList({"Alpha", "Beta", "Gamma"}));
    QVERIFY(f->mainChild("Frame2")->isVisible());
    QCOMPARE(box("eSite")->text(), QString("Renamed"));
    QCOMPARE(box("ePwd")->text(), QString("typed pw"));
    QCOMPARE(f->main().EditKey(), std::optional<QString>("Alpha"));
    f->click("Save"); // the disk is back: the same edit now lands
    QCOMPARE(f->sitesInMemory(), QStringList({"Beta", "Gamma", "Renamed"}));
    verifyDiskMatchesMemory();
}

void TestCommands::changedFileNeverOverwrittenUnseen_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("outcome");
    // Merge (the default) is tested with the window's merges.
    QTest::newRow("reload") << QList<int>{1} << "reloaded";
    QTest::newRow("replace, confirmed") << QList<int>{2, PlatformServices::IDYES} << "replaced";
    QTest::newRow("replace, declined") << QList<int>{2, PlatformServices::IDNO} << "untouched";
    QTest::newRow("cancel") << QList<int>{3} << "untouched";
    QTest::newRow("box closed") << QList<int>{} << "untouched";
}

void TestCommands::changedFileNeverOverwrittenUnseen()
{
    QFETCH(QList<int>, answers);
    QFETCH(QString, outcome);
    // Another copy of the program saves while this one has the store open.
    f->writeStore({"Alpha|ann|pa|alpha.example", "Delta|dan|pd|delta.example"}, Key);
    const QByteArray theirs = readBytes(f->dataFile());
    f->click("Edit");
    fill("Renamed", "typed user", "typed pw", "typed.example");
    f->platform.answers = answers;
    f->click("Save");

    QVERIFY(!f->platform.questions.isEmpty());
    QVERIFY(f->platform.questions[0].prompt.contains("changed by another program"));
    QCOMPARE(f->platform.questions[0].buttons,
             QStringList({"&Merge", "&Reload", "Re&place...", "Cancel"}));
    QCOMPARE(f->platform.questions[0].defaultIndex, 0);
    if (outcome == "replaced") {
        QCOMPARE(f->platform.questions[1].flags & PlatformServices::MB_DEFBUTTON2,
                 int(PlatformServices::MB_DEFBUTTON2));
        QCOMPARE(readBytes(f->dataFile() + ".bak"), theirs);
        QCOMPARE(f->sitesInMemory(), QStringList({"Beta", "Gamma", "Renamed"}));
        QVERIFY(f->mainChild("Frame1")->isVisible());
        verifyDiskMatchesMemory();
        return;
    }
    QCOMPARE(readBytes(f->dataFile()), theirs);
    QVERIFY(!QFileInfo::exists(f->dataFile() + ".bak"));
    QVERIFY(f->mainChild("Frame2")->isVisible());
    QCOMPARE(box("eSite")->text(), QString("Renamed"));
    QCOMPARE(box("ePwd")->text(), QString("typed pw"));
    if (outcome == "untouched") {
        QCOMPARE(f->sitesInMemory(), QStringList({"Alpha", "Beta", "Gamma"}));
        return;
    }
    QCOMPARE(f->sitesInMemory(), QStringList({"Alpha", "Delta"}));
    QCOMPARE(listSites(), QStringList({"Alpha", "Delta"}));
    f->click("Save"); // the pending edit, saved again over what was reloaded
    QCOMPARE(f->sitesInMemory(), QStringList({"Delta", "Renamed"}));
    verifyDiskMatchesMemory();
}

void TestCommands::fileWithoutEntriesKeepsEveryEntry_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("found");
    // Enter at the question takes its default, the first button.
    QTest::newRow("deleted, Enter") << "deleted" << QList<int>{0} << "missing";
    QTest::newRow("emptied, Enter") << "emptied" << QList<int>{0} << "empty";
    QTest::newRow("cut to its digest line, Enter") << "digest only" << QList<int>{0} << "no entries";
    QTest::newRow("damaged, Enter") << "damaged" << QList<int>{0} << "cannot be read";
    QTest::newRow("deleted, Cancel") << "deleted" << QList<int>{1} << "missing";
    QTest::newRow("damaged, box closed") << "damaged" << QList<int>{} << "cannot be read";
}

void TestCommands::fileWithoutEntriesKeepsEveryEntry()
{
    QFETCH(QString, state);
    QFETCH(QList<int>, answers);
    QFETCH(QString, found);
    // Another program (a sync tool in the middle of replacing the file) has
    // left Data.txt without entries while the window holds three.
    const QByteArray damaged = "VAULTRINE-SEALED not a header\r\n";
    if (state == "deleted")
        QVERIFY(QFile::remove(f->dataFile()));
    else if (state == "emptied")
        writeBytes(f->dataFile(), {});
    else if (state == "digest only")
        writeBytes(f->dataFile(), readBytes(f->dataFile()).split('\r').first());
    else
        writeBytes(f->dataFile(), damaged);
    const QByteArray before = QFileInfo::exists(f->dataFile()) ? readBytes(f->dataFile()) : QByteArray();
    f->click("Add");
    fill("Delta", "dan", "pd", "delta.example");
    f->platform.answers = answers;
    f->click("Save");

    QCOMPARE(f->platform.questions.size(), 1);
    const auto &question = f->platform.questions[0];
    QVERIFY2(question.prompt.contains(found), qPrintable(question.prompt));
    QCOMPARE(question.buttons, QStringList({"&Write the entries shown", "Cancel"}));
    QCOMPARE(question.defaultIndex, 0);
    if (answers.value(0, 1) != 0) {
        QCOMPARE(QFileInfo::exists(f->dataFile()), state != "deleted");
        if (state != "deleted")
            QCOMPARE(readBytes(f->dataFile()), before);
        QVERIFY(f->mainChild("Frame2")->isVisible());
        QCOMPARE(box("ePwd")->text(), QString("pd"));
        return;
    }
    QCOMPARE(f->sitesInMemory(), QStringList({"Alpha", "Beta", "Gamma", "Delta"}));
    verifyDiskMatchesMemory();
    // What could not be read is kept, never overwritten.
    if (state == "damaged")
        QCOMPARE(readBytes(f->dataFile() + ".bak"), damaged);
}

void TestCommands::plainModeSaveWaitsForMasterPassword()
{
    GuiFixture g;
    QVERIFY(writeBytes(g.plainFile(), "Mail|bob|pw|mail.example"));
    g.start();
    g.click("Add");
    g.mainChild<QLineEdit>("eSite")->setText("News");
    g.mainChild<QLineEdit>("ePwd")->setText("typed");
    g.click("Save");
    QCOMPARE(g.platform.questions.size(), 1);
    QVERIFY(g.platform.questions[0].prompt.contains("master password"));
    QVERIFY(!QFileInfo::exists(g.dataFile()));
    QVERIFY(g.login().isVisible());
    QCOMPARE(g.login().StartMode(), 1);
    QCOMPARE(g.sitesInMemory(), QStringList{"Mail"});
    QVERIFY(g.mainChild("Frame2")->isVisible());
    QCOMPARE(g.mainChild<QLineEdit>("ePwd")->text(), QString("typed"));

    g.platform.answers = {PlatformServices::IDNO}; // keep Data.Raw.txt
    g.typePassword("secret", true);
    g.pressStart();
    QCOMPARE(g.sitesOnDisk("secret"), QStringList{"Mail"});
    g.click("Save");
    QCOMPARE(g.sitesOnDisk("secret"), QStringList({"Mail", "News"}));
    QCOMPARE(readBytes(g.plainFile()), QByteArray("Mail|bob|pw|mail.example"));
}

void TestCommands::plainModeDeleteWaitsForMasterPassword()
{
    GuiFixture g;
    QVERIFY(writeBytes(g.plainFile(), "Mail|bob|pw|mail.example"));
    g.start();
    g.platform.defaultAnswer = PlatformServices::IDYES;
    g.click("Delete");
    QCOMPARE(g.sitesInMemory(), QStringList{"Mail"});
    QVERIFY(!QFileInfo::exists(g.dataFile()));
    QVERIFY(g.login().isVisible());
}

void TestCommands::closeEndsProgramKeepingLastSave()
{
    f->click("Add");
    fill("Delta", "", "", "");
    f->click("Save");
    const QByteArray saved = readBytes(f->dataFile());
    f->click("Edit");
    fill("Unsaved", "", "", "");
    f->platform.answers = {1}; // Discard, at the question about the unsaved edit
    f->click("Close");
    QVERIFY(f->platform.ended);
    QCOMPARE(readBytes(f->dataFile()), saved);
}

QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
