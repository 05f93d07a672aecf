/*
 * Tests the encrypted data file end to end: CheckSum digests, the layout EncryptedWriter produces,
 * DataReader's loading and password check, and SharedState saves with their refusals and cleanup.
 * As the tests fix it, the file is a 16-character digest of the first entry's raw data, then one
 * enciphered line per entry, joined by CR LF with no line end after the last line. The fixture
 * folder m_dir is shared by the slots that use dataFile(), and writeCol writes straight into it.
 * Slots that save through SharedState mostly make their own temporary folder, so a fingerprint
 * recorded by one slot never affects another.
 */
#include "crypto/PassEncrypt.h"
#include "startup/SharedState.h"
#include "store/CheckSum.h"
#include "store/DataFileText.h"
#include "store/DataReader.h"
#include "store/EncryptedWriter.h"
#include "store/StoredLine.h"

#include "SampleEntries.h"
#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

const QString Key = "master key";


QStringList fileLines(const QString &path)
{
    // value() is used directly, so the file must be readable when this is called.
    return DataFileText::ReadLines(path).value();
}

QStringList entriesOf(const PassCol &col)
{
    // Only site, user name, password and URL are compared, joined by the 0x1F separator.
    QStringList out;
    for (const auto &item : col)
        out << item->Site + "\x1f" + item->UserName + "\x1f" + item->PassWord + "\x1f" + item->URL;
    return out;
}

} // namespace

class TestEncryptedFile : public QObject {
    Q_OBJECT
private slots:
    void checkDigests_data();
    void checkDigests();
    void checkMD5IsExactAndLatches();
    void fileLayout();
    void byteIdenticalForCipherOnlyEntries();
    void passwordCheck_data();
    void passwordCheck();
    void changeOfMasterPassword();
    void everyCharacterComesBack();
    void emptyCollectionWritesHeaderOnly();
    void headerOnlyWithBadHeaderIsNoDataFile();
    void emptyKeyRefusedFileUntouched();
    void overlongEntryRefusedFileUntouched();
    void stateMovesToEncryptedModeOnlyOnSuccess();
    void modeIsOwnerOnly();
    void readOnlyFolderFailsCleanly();
    void fullDiskFailsCleanly_data();
    void fullDiskFailsCleanly();
    void skippedLinesBackedUpBeforeFirstWrite();
    void changedFileRefused_data();
    void changedFileRefused();
    void reloadAdoptsWhatAnotherWriterSaved();
    void onlyOwnLeftoversRemoved_data();
    void onlyOwnLeftoversRemoved();
    void writesNothingElseBesideTheStore();

private:
    QTemporaryDir m_dir;
    QString dataFile() const { return m_dir.filePath("Data.txt"); }
    void writeCol(const PassCol &col, const QString &key = Key)
    {
        // The bytes are written directly rather than through SharedState, so no save records a
        // fingerprint for them.
        QVERIFY(writeBytes(dataFile(), EncryptedWriter::BuildFile(col, key).value()));
    }
};

void TestEncryptedFile::checkDigests_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("digest");
    QTest::newRow("abc") << "abc" << "9001509823FD041B";
    QTest::newRow("a|b|c|d") << "a|b|c|d" << "51F08A1023115C1E";
    QTest::newRow("empty") << "" << "D41D8CD908204B10";
}

void TestEncryptedFile::checkDigests()
{
    QFETCH(QString, line);
    QFETCH(QString, digest);
    QCOMPARE(CheckSum::GetCheckSum(line).value(), digest);
    // The check digest is the first 16 characters of the full hash.
    QCOMPARE(CheckSum::HashString(line).value().left(16), digest);
}

void TestEncryptedFile::checkMD5IsExactAndLatches()
{
    bool checked = false;
    // Comparison is exact: the lower-case digest is rejected and checked stays false.
    QVERIFY(!CheckSum::CheckMD5("a|b|c|d", "51f08a1023115c1e", checked));
    QVERIFY(!checked);
    QVERIFY(CheckSum::CheckMD5("a|b|c|d", "51F08A1023115C1E", checked));
    QVERIFY(checked);
    // A mismatch after a match leaves checked true, so the flag only ever moves from false to
    // true.
    QVERIFY(!CheckSum::CheckMD5("x", "51F08A1023115C1E", checked));
    QVERIFY(checked);
    // A 5000-character line does not match the digest.
    QVERIFY(!CheckSum::CheckMD5(QString(5000, u'a'), "51F08A1023115C1E", checked));
}

void TestEncryptedFile::fileLayout()
{
    const PassCol col = sample(5);
    writeCol(col);
    const QByteArray bytes = readBytes(dataFile());
    // No trailing CR LF: five separators for six lines.
    QVERIFY(!bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count("\r\n"), 5);
    const QStringList lines = fileLines(dataFile());
    QCOMPARE(lines.size(), 6);
    QVERIFY(CheckSum::IsWellFormed(lines[0]));
    // Only the first entry feeds the digest.
    QCOMPARE(lines[0], CheckSum::GetCheckSum(col.Item(1).value()->RawData()).value());
    for (int k = 1; k <= 5; ++k)
        QCOMPARE(PassEncrypt::Standard().DecryptText(lines[k], Key).value(),
                 col.Item(k).value()->RawData());
}

void TestEncryptedFile::byteIdenticalForCipherOnlyEntries()
{
    PassCol col;
    col.Add("a", "b", "c", "d");
    col.Add("Bank", "", "pw 1", "www.bank.example/?x=1&y=2");
    const PassEncrypt &c = PassEncrypt::Standard();
    // The expected digest is the "a|b|c|d" row from checkDigests, because "a|b|c|d" is the first
    // entry's raw data.
    const QByteArray expected = "51F08A1023115C1E\r\n"
            + c.EncryptText("a|b|c|d", Key).value().toLatin1() + "\r\n"
            + c.EncryptText("Bank||pw 1|www.bank.example/?x=1&y=2", Key).value().toLatin1();
    QCOMPARE(EncryptedWriter::BuildFile(col, Key).value(), expected);
}

void TestEncryptedFile::passwordCheck_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("error"); // -1: loads
    QTest::addColumn<int>("count");
    QTest::newRow("right password") << "" << Key << -1 << 3;
    QTest::newRow("wrong password") << "" << "other" << int(ErrorKind::WrongPassword) << 0;
    QTest::newRow("line 2 altered") << "line2" << Key << int(ErrorKind::WrongPassword) << 0;
    // Only the first record is checked against the digest, so a change to the third line still
    // loads.
    QTest::newRow("line 3 altered, not detected") << "line3" << Key << -1 << 3;
    QTest::newRow("line 1 lower case") << "lower" << Key << int(ErrorKind::WrongPassword) << 0;
    QTest::newRow("CR LF after last line") << "crlf" << Key << -1 << 3;
    QTest::newRow("trailing blank lines") << "blanks" << Key << -1 << 3;
    QTest::newRow("lone CR line ends") << "cr" << Key << -1 << 3;
    // A digest with no record lines loads as an empty store.
    QTest::newRow("header only") << "header" << Key << -1 << 0;
    // A missing file also loads, as a first run with no entries.
    QTest::newRow("missing") << "missing" << Key << -1 << 0;
}

void TestEncryptedFile::passwordCheck()
{
    QFETCH(QString, change);
    QFETCH(QString, key);
    QFETCH(int, error);
    QFETCH(int, count);
    writeCol(sample(3));
    QByteArray bytes = readBytes(dataFile());
    // Splitting on LF leaves each CR at the end of its line, so joining with LF in alter restores
    // the CR LF ends.
    QList<QByteArray> lines = bytes.split('\n');
    auto alter = [&](int line) {
        QByteArray &l = lines[line];
        // The fourth character flips between 'a' and 'b', so it always changes.
        l[3] = l[3] == 'a' ? 'b' : 'a';
        bytes = lines.join('\n');
    };
    if (change == "line2")
        alter(1);
    else if (change == "line3")
        alter(2);
    else if (change == "lower")
        bytes = bytes.left(16).toLower() + bytes.mid(16);
    else if (change == "crlf")
        bytes += "\r\n";
    else if (change == "blanks")
        bytes += "\r\n\r\n\r\n";
    else if (change == "cr")
        bytes.replace("\r\n", "\r");
    else if (change == "header")
        bytes = bytes.left(16) + "\r\n";
    QVERIFY(writeBytes(dataFile(), bytes));
    // The removal comes after the write, so the missing row reads no file at all.
    if (change == "missing")
        QFile::remove(dataFile());

    const auto loaded = DataReader::ReadEncryptedFile(dataFile(), key);
    if (error >= 0) {
        QVERIFY(!loaded.ok());
        QCOMPARE(int(loaded.error().kind), error);
        return;
    }
    QVERIFY(loaded.ok());
    QCOMPARE(loaded.value().entries.Count(), count);
    // An empty load is a first run with no digest checked; a loaded store is the reverse.
    const bool empty = count == 0;
    QCOMPARE(loaded.value().firstRun, empty);
    QCOMPARE(loaded.value().digestChecked, !empty);
    if (change.isEmpty())
        QCOMPARE(entriesOf(loaded.value().entries), entriesOf(sample(3)));
}

void TestEncryptedFile::changeOfMasterPassword()
{
    writeCol(sample(2), "old");
    // The second write replaces the first, so only the new password opens the file.
    writeCol(sample(2), "new");
    QCOMPARE(DataReader::ReadEncryptedFile(dataFile(), "old").error().kind, ErrorKind::WrongPassword);
    QCOMPARE(DataReader::ReadEncryptedFile(dataFile(), "new").value().entries.Count(), 2);
}

void TestEncryptedFile::everyCharacterComesBack()
{
    PassCol col;
    const QStringList specials = {"@", "-", "_", "!", "#", "%", "é", "€", "ß", "中",
                                  QString::fromUtf8("😀"), "|"};
    for (const QString &s : specials)
        col.Add("site" + s, "user" + s, s + "pw" + s, "https://x.example/" + s);
    col.Add(" spaces ", "", " ", "");
    col.Add("|||", "", "", "");
    writeCol(col);
    // The bytes survive a Latin-1 round trip, and the loop below checks each one is below 0x80.
    QVERIFY(QString::fromLatin1(readBytes(dataFile())).toLatin1() == readBytes(dataFile()));
    for (char c : readBytes(dataFile()))
        QVERIFY(static_cast<unsigned char>(c) < 0x80);
    const auto loaded = DataReader::ReadEncryptedFile(dataFile(), Key);
    QVERIFY(loaded.ok());
    QVERIFY(loaded.value().skipped.isEmpty());
    QCOMPARE(entriesOf(loaded.value().entries), entriesOf(col));
}

void TestEncryptedFile::emptyCollectionWritesHeaderOnly()
{
    writeCol(PassCol());
    // An empty collection gives only the digest of empty raw data, the "empty" row of
    // checkDigests, with no line end.
    QCOMPARE(readBytes(dataFile()), QByteArray("D41D8CD908204B10"));
    // With no record line there is nothing to check the key against, so any key loads.
    const auto loaded = DataReader::ReadEncryptedFile(dataFile(), "any");
    QVERIFY(loaded.ok());
    QVERIFY(loaded.value().firstRun);
    QCOMPARE(loaded.value().entries.Count(), 0);
}

void TestEncryptedFile::headerOnlyWithBadHeaderIsNoDataFile()
{
    QVERIFY(writeBytes(dataFile(), "this is not a digest"));
    const auto loaded = DataReader::ReadEncryptedFile(dataFile(), Key);
    QVERIFY(!loaded.ok());
    QCOMPARE(loaded.error().kind, ErrorKind::NotADataFile);
}

void TestEncryptedFile::emptyKeyRefusedFileUntouched()
{
    writeCol(sample(1));
    const QByteArray before = readBytes(dataFile());
    SharedState state(m_dir.path());
    // The empty key is refused and the existing file bytes stay as they were.
    const Status written = state.WriteEncryptedFile(sample(2), QString());
    QVERIFY(!written.ok());
    QCOMPARE(written.error().kind, ErrorKind::EmptyKey);
    QCOMPARE(readBytes(dataFile()), before);
}

void TestEncryptedFile::overlongEntryRefusedFileUntouched()
{
    writeCol(sample(1));
    const QByteArray before = readBytes(dataFile());
    PassCol col = sample(2);
    col.Add("Long", "u", QString(3000, u'é'), "");
    SharedState state(m_dir.path());
    const Status written = state.WriteEncryptedFile(col, Key);
    QVERIFY(!written.ok());
    QCOMPARE(written.error().kind, ErrorKind::TooLong);
    // The reason must state the 4096 limit.
    QVERIFY(written.error().reason.contains("4096"));
    QCOMPARE(readBytes(dataFile()), before);
    // A refused save leaves the state out of encrypted mode.
    QVERIFY(!state.IsEncrypted);
}

void TestEncryptedFile::stateMovesToEncryptedModeOnlyOnSuccess()
{
    SharedState state(m_dir.path());
    // DataFile starts at the plain file; a successful save moves it to Data.txt.
    state.DataFile = state.PlainDataFile();
    QVERIFY(state.WriteEncryptedFile(sample(1), Key).ok());
    QVERIFY(state.IsEncrypted);
    QCOMPARE(state.DataFile, dataFile());
}

void TestEncryptedFile::modeIsOwnerOnly()
{
    SharedState state(m_dir.path());
    QVERIFY(state.WriteEncryptedFile(sample(1), Key).ok());
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(dataFile()).constData(), &info), 0);
    // Only the permission bits are compared: owner read and write, nothing for group or others.
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
}

void TestEncryptedFile::readOnlyFolderFailsCleanly()
{
    QTemporaryDir dir;
    SharedState state(dir.path());
    QVERIFY(state.WriteEncryptedFile(sample(1), Key).ok());
    const QByteArray before = readBytes(state.EncryptedDataFile());
    // The flag is reset so the check below shows that the failed save does not set it again.
    state.IsEncrypted = false;
    ReadOnlyFolder readOnly(dir.path());
    if (!readOnly.ok())
        QSKIP("this machine cannot make a folder read-only");
    const Status written = state.WriteEncryptedFile(sample(3), Key);
    QVERIFY(!written.ok());
    QCOMPARE(written.error().kind, ErrorKind::WriteFailed);
    // The reason must name the file that could not be written.
    QVERIFY(written.error().reason.contains(state.EncryptedDataFile()));
    QCOMPARE(readBytes(state.EncryptedDataFile()), before);
    QVERIFY(!state.IsEncrypted);
}

void TestEncryptedFile::fullDiskFailsCleanly_data()
{
    // Small contents stay in the write buffer until it is flushed; large ones
    // go straight to the file. Both must fail, not leave a truncated file.
    QTest::addColumn<int>("entries");
    QTest::newRow("buffered") << 60;
    QTest::newRow("direct") << 2000;
}

void TestEncryptedFile::fullDiskFailsCleanly()
{
    QFETCH(int, entries);
    QTemporaryDir dir;
    SharedState state(dir.path());
    QVERIFY(state.WriteEncryptedFile(sample(1), Key).ok());
    const QByteArray before = readBytes(state.EncryptedDataFile());
    Status written;
    {
        // The limit lives only inside these braces, so it applies to this one save.
        FileSizeLimit limit(1024);
        written = state.WriteEncryptedFile(sample(entries), Key);
    }
    QVERIFY(!written.ok());
    QCOMPARE(written.error().kind, ErrorKind::WriteFailed);
    QCOMPARE(readBytes(state.EncryptedDataFile()), before);
    // Data.txt is the only file left, so the failed save leaves no partial file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Data.txt"});
}

void TestEncryptedFile::skippedLinesBackedUpBeforeFirstWrite()
{
    QTemporaryDir dir;
    SharedState state(dir.path());
    PassCol col = sample(2);
    col.Add("Bank", "", "", "");
    QVERIFY(state.WriteEncryptedFile(col, Key).ok());
    // A second line for the same site, as another program might have left it.
    QByteArray bytes = readBytes(state.EncryptedDataFile());
    // "BANK" repeats the site "Bank" in another letter case.
    bytes += "\r\n" + PassEncrypt::Standard().EncryptText("BANK|x|y|z", Key).value().toLatin1();
    QVERIFY(writeBytes(state.EncryptedDataFile(), bytes));

    // This records the hand-edited file as seen, so the save below is not refused as changed on
    // disk.
    QVERIFY(state.RememberEncryptedFile().ok());
    const auto loaded = DataReader::ReadEncryptedFile(state.EncryptedDataFile(), Key);
    QCOMPARE(loaded.value().skipped.size(), 1);
    QCOMPARE(loaded.value().skipped[0].lineNumber, 5);
    state.BackupBeforeWrite = true;
    QVERIFY(state.WriteEncryptedFile(loaded.value().entries, Key).ok());
    // The backup holds the file as it was before the save, including the skipped line.
    QCOMPARE(readBytes(state.EncryptedDataFile() + ".bak"), bytes);
    // The flag clears after one backup, so the second save makes no further copy.
    QVERIFY(!state.BackupBeforeWrite);
    QVERIFY(state.WriteEncryptedFile(loaded.value().entries, Key).ok());
    QVERIFY(!QFileInfo::exists(state.EncryptedDataFile() + ".bak2"));
}


void TestEncryptedFile::changedFileRefused_data()
{
    QTest::addColumn<bool>("existsAtLoad");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("refused");
    QTest::newRow("rewritten by another writer") << true << "rewrite" << true;
    // No file existed at load; the other writer creates one before the save.
    QTest::newRow("appeared during a first run") << false << "rewrite" << true;
    QTest::newRow("deleted") << true << "delete" << true;
    QTest::newRow("same bytes written again") << true << "same" << false;
    QTest::newRow("still missing") << false << "none" << false;
}

void TestEncryptedFile::changedFileRefused()
{
    QFETCH(bool, existsAtLoad);
    QFETCH(QString, change);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    const QString path = dir.filePath("Data.txt");
    SharedState state(dir.path());
    if (existsAtLoad)
        QVERIFY(state.WriteEncryptedFile(sample(2), Key).ok());
    // Loading records what the file looked like, so the save can compare it against the file on
    // disk.
    QVERIFY(state.ReadEncryptedContents().ok());
    const QByteArray seen = readBytes(path);
    if (change == "rewrite")
        QVERIFY(SharedState(dir.path()).WriteEncryptedFile(sample(3), Key).ok());
    else if (change == "same")
        QVERIFY(writeBytes(path, seen));
    else if (change == "delete")
        QVERIFY(QFile::remove(path));
    const QByteArray before = readBytes(path);

    const Status written = state.WriteEncryptedFile(sample(1), Key);
    QCOMPARE(written.ok(), !refused);
    if (!refused)
        return;
    QCOMPARE(written.error().kind, ErrorKind::ChangedOnDisk);
    QCOMPARE(readBytes(path), before);
    QCOMPARE(QFileInfo::exists(path), change != "delete");
    // The new file is written before the check refuses it, and goes with the refusal.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             change == "delete" ? QStringList() : QStringList{"Data.txt"});
    // Replacing on purpose keeps the other writer's version first.
    QVERIFY(state.WriteEncryptedFile(sample(1), Key, SharedState::Overwrite::KeepingBackup).ok());
    // The backup exists only when there was a file to keep, and it holds the other writer's bytes.
    QCOMPARE(QFileInfo::exists(path + ".bak"), change != "delete");
    if (change != "delete")
        QCOMPARE(readBytes(path + ".bak"), before);
    QCOMPARE(DataReader::ReadEncryptedFile(path, Key).value().entries.Count(), 1);
    // After the deliberate overwrite, a normal save goes through.
    QVERIFY(state.WriteEncryptedFile(sample(2), Key).ok());
}

void TestEncryptedFile::reloadAdoptsWhatAnotherWriterSaved()
{
    QTemporaryDir dir;
    SharedState state(dir.path());
    QVERIFY(state.WriteEncryptedFile(sample(2), Key).ok());
    state.MasterPwd = Key;
    // These set the state up as if it had loaded the first save.
    state.PassData = sample(2);
    QVERIFY(SharedState(dir.path()).WriteEncryptedFile(sample(3), Key).ok());
    // The reload takes in the other writer's three entries, and the save after it is accepted.
    QVERIFY(state.ReloadEncryptedFile().ok());
    QCOMPARE(state.PassData.Count(), 3);
    QVERIFY(state.WriteEncryptedFile(sample(1), Key).ok());

    // Another writer saves under a different key, which this state cannot open.
    QVERIFY(SharedState(dir.path()).WriteEncryptedFile(sample(3), QString("another key")).ok());
    const auto reloaded = state.ReloadEncryptedFile();
    // The failed reload keeps the three entries in memory, and saving is still refused because the
    // new file was never taken in.
    QCOMPARE(reloaded.error().kind, ErrorKind::WrongPassword);
    QCOMPARE(state.PassData.Count(), 3);
    QCOMPARE(state.WriteEncryptedFile(sample(1), Key).error().kind, ErrorKind::ChangedOnDisk);
}

void TestEncryptedFile::onlyOwnLeftoversRemoved_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("removed");
    // A name counts as leftover only as a hidden dot, the exact "Data.txt", ".saving-", then
    // exactly six letters or digits; each other row breaks one part of that.
    QTest::newRow("own leftover") << ".Data.txt.saving-a1B2c3" << true;
    QTest::newRow("own leftover, digits") << ".Data.txt.saving-123456" << true;
    QTest::newRow("user's backup") << "Data.txt.backup" << false;
    QTest::newRow("user's backup, upper case") << "DATA.TXT.backup" << false;
    QTest::newRow("six letters and digits") << "Data.txt.old123" << false;
    QTest::newRow("export") << "Data.txt.export" << false;
    QTest::newRow("numbered backup") << "Data.txt.bak100" << false;
    QTest::newRow("kept backup") << "Data.txt.bak" << false;
    QTest::newRow("not hidden") << "Data.txt.saving-a1B2c3" << false;
    QTest::newRow("other case") << ".data.txt.saving-a1B2c3" << false;
    QTest::newRow("seven characters") << ".Data.txt.saving-a1B2c3d" << false;
    QTest::newRow("five characters") << ".Data.txt.saving-a1B2c" << false;
    QTest::newRow("not a letter") << ".Data.txt.saving-a1-2c3" << false;
    QTest::newRow("another file's leftover") << ".Other.txt.saving-a1B2c3" << false;
}

void TestEncryptedFile::onlyOwnLeftoversRemoved()
{
    QFETCH(QString, name);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    QVERIFY(writeBytes(dir.filePath(name), "the user's own bytes"));
    // An atomic write removes matching leftovers beside the target and leaves every other file
    // with its own bytes.
    QVERIFY(EncryptedWriter::WriteAtomically(dir.filePath("Data.txt"), "content").ok());
    QCOMPARE(QFileInfo::exists(dir.filePath(name)), !removed);
    if (!removed)
        QCOMPARE(readBytes(dir.filePath(name)), QByteArray("the user's own bytes"));
    QCOMPARE(readBytes(dir.filePath("Data.txt")), QByteArray("content"));
}

void TestEncryptedFile::writesNothingElseBesideTheStore()
{
    QTemporaryDir dir;
    QVERIFY(EncryptedWriter::WriteAtomically(dir.filePath("Data.txt"), "one").ok());
    QVERIFY(EncryptedWriter::WriteAtomically(dir.filePath("Data.txt"), "two").ok());
    // Two writes in a row leave only Data.txt, with no hidden file beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Data.txt"});

    // A save whose build fails half-way, past the first pieces written, leaves
    // the store as it was and nothing beside it.
    PassCol entries;
    // 20000 entries make the build write pieces before it reaches the entry that fails.
    for (int i = 0; i < 20000; ++i)
        entries.Add(QStringLiteral("Site %1").arg(i), "user", "password", "https://example.com");
    // A 3000-character note is too long for a stored line, so the last entry makes the build fail.
    PassItem tooLong{"Last", "u", "p", "", {}, QString(3000, u'n'), {}};
    QVERIFY(entries.Add(tooLong).ok());
    SharedState state(dir.path());
    const Status refused = state.WriteEncryptedFile(entries, Key);
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().kind, ErrorKind::TooLong);
    // The refused save leaves the content of the last good write, "two", in place.
    QCOMPARE(readBytes(dir.filePath("Data.txt")), QByteArray("two"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"Data.txt"});
}

QTEST_GUILESS_MAIN(TestEncryptedFile)
#include "tst_encryptedfile.moc"
