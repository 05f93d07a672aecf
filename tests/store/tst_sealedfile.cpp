#include "crypto/SealedKey.h"
#include "startup/SharedState.h"
#include "store/DataFileText.h"
#include "store/DataReader.h"
#include "store/EncryptedWriter.h"
#include "store/SealedFile.h"
#include "store/StoreFile.h"
#include "entries/Merge.h"

#include "SampleEntries.h"
#include "TestFiles.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>
#include <sys/stat.h>

namespace {

const QString Password = "master key";

// The worked example of docs/FORMAT.md: password "key", salt 00 01 ... 0F,
// nonce 00 01 ... 17, ops 1, mem 8192.
const QByteArray ExampleKeyHex = "092edb11539dc4b394b9391d8be7cee64a459cbfa0986731ed695b7af820ff89";
const QByteArray ExampleHeader = "VAULTRINE-SEALED 1\r\n"
                                 "argon2id ops=1 mem=8192 salt=000102030405060708090A0B0C0D0E0F\r\n"
                                 "xchacha20poly1305 nonce=000102030405060708090A0B0C0D0E0F1011121314151617\r\n";

KdfParams exampleParams()
{
    KdfParams params;
    params.opsLimit = 1;
    params.memLimit = 8192;
    for (int i = 0; i < KdfParams::SaltBytes; ++i)
        params.salt[size_t(i)] = uchar(i);
    return params;
}

std::array<unsigned char, SealedHeader::NonceBytes> exampleNonce()
{
    std::array<unsigned char, SealedHeader::NonceBytes> nonce{};
    for (int i = 0; i < SealedHeader::NonceBytes; ++i)
        nonce[size_t(i)] = uchar(i);
    return nonce;
}


PassCol withSpecials()
{
    PassCol col = sample(2);
    col.Add("Mail", "me@x.org", "p|w", "u");
    col.Add("Café", "zoë", "€uro-ß_中😀", "https://café.example/?q=ä");
    return col;
}

QStringList entriesOf(const PassCol &col)
{
    QStringList out;
    for (const auto &item : col)
        out << item->Site + "\x1f" + item->UserName + "\x1f" + item->PassWord + "\x1f" + item->URL;
    return out;
}

StoreKey sealedKey(const QString &password = Password)
{
    return StoreKey::Create(StoreFormat::Sealed, password).value();
}

SealedFile::Parsed parsed(const QString &path)
{
    return SealedFile::Parse(readBytes(path)).value();
}

} // namespace

class TestSealedFile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void workedExample_data();
    void workedExample();
    void everyCharacterComesBack();
    void wrongPasswordLoadsNothing();
    void savesKeepSaltAndDrawNewNonces();
    void newPasswordGetsNewSalt();
    void switchingFormatsKeepsEveryEntry();
    void holdsNoneOfTheEntriesText();
    void bodyLinesAndEmptyStore();
    void compatibleReaderSeesWrongPassword();
    void formatRecognised_data();
    void formatRecognised();
    void byteOrderMarkDropped_data();
    void byteOrderMarkDropped();
    void repeatedSiteReported();
    void writesTakeTheSameCare();
    void verifyMasterPassword_data();
    void verifyMasterPassword();
    void defaultLimits();
    void newFieldsInEitherFormat_data();
    void newFieldsInEitherFormat();

private:
    QTemporaryDir m_dir;
    QString dataFile() const { return m_dir.filePath("Data.txt"); }
    quint64 m_shippedOps = 0;
    quint64 m_shippedMem = 0;
};

void TestSealedFile::initTestCase()
{
    m_shippedOps = KdfParams::DefaultOpsLimit();
    m_shippedMem = KdfParams::DefaultMemLimit();
    KdfParams::SetDefaultLimitsForTests(1, 8192);
}

void TestSealedFile::workedExample_data()
{
    QTest::addColumn<bool>("entries");
    QTest::addColumn<QByteArray>("plaintext");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("two entries")
            << true
            << QByteArray("a|b|c|d\r\nMail|me x.org|p w|u|=X1|4D61696C|6D6540782E6F7267|707C77|75")
            << QByteArray("D9K9oJqFzf26AtaMEqySXN1KJvulZg/hlmys+mJlfhN9vC+V0E7wm9Ua3N142Ix+6WhkZt8mwHnv\r\n"
                          "Th8ZRrteY8O95jKlXZvnDNI4MDMKbA1uzNbo");
    QTest::newRow("empty store") << false << QByteArray() << QByteArray("CzWRnPF/C9tPGfsfl41zTw==");
}

void TestSealedFile::workedExample()
{
    QFETCH(bool, entries);
    QFETCH(QByteArray, plaintext);
    QFETCH(QByteArray, body);
    PassCol col;
    if (entries) {
        col.Add("a", "b", "c", "d");
        col.Add("Mail", "me@x.org", "p|w", "u");
    }
    const QByteArray file = ExampleHeader + body;

    // Checked with libsodium's own calls, as any binding would.
    const KdfParams params = exampleParams();
    unsigned char key[32];
    QCOMPARE(crypto_pwhash(key, sizeof key, "key", 3, params.salt.data(), 1, 8192,
                           crypto_pwhash_ALG_ARGON2ID13),
             0);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(key), 32).toHex(), ExampleKeyHex);
    const QByteArray sealed = QByteArray::fromBase64(QByteArray(body).replace("\r\n", ""));
    QByteArray opened(sealed.size() - 16, Qt::Uninitialized);
    unsigned long long openedLength = 0;
    QCOMPARE(crypto_aead_xchacha20poly1305_ietf_decrypt(
                     reinterpret_cast<unsigned char *>(opened.data()), &openedLength, nullptr,
                     reinterpret_cast<const unsigned char *>(sealed.constData()), sealed.size(),
                     reinterpret_cast<const unsigned char *>(ExampleHeader.constData()),
                     ExampleHeader.size(), exampleNonce().data(), key),
             0);
    QCOMPARE(opened, plaintext);

    // Vaultrine writes exactly these bytes and reads the entries back.
    const SealedKey derived = SealedKey::Derive("key", params).value();
    QCOMPARE(SealedFile::Build(col, derived, exampleNonce()).value(), file);
    QVERIFY(writeBytes(dataFile(), file));
    const auto read = StoreFile::Open(dataFile(), "key");
    QVERIFY(read.ok());
    QCOMPARE(entriesOf(read.value().store.entries), entriesOf(col));
    QVERIFY(!read.value().store.firstRun);
    QVERIFY(read.value().store.digestChecked);
    QCOMPARE(read.value().key.Format(), StoreFormat::Sealed);
}

void TestSealedFile::everyCharacterComesBack()
{
    PassCol col = withSpecials();
    // Every character of the Basic Multilingual Plane but the surrogates, a
    // slice per entry, and a few beyond it.
    QString all;
    for (char32_t c = 1; c <= 0xFFFF; ++c)
        if (!QChar::isSurrogate(c))
            all += QChar(c);
    all += QString::fromUtf8("😀𝄞𠀋");
    for (qsizetype i = 0, n = 0; i < all.size(); i += 200, ++n)
        col.Add(QStringLiteral("slice %1").arg(n), all.mid(i, 50), all.mid(i + 50, 100),
                all.mid(i + 150, 50));
    SharedState state(m_dir.path());
    QVERIFY(state.WriteEncryptedFile(col, sealedKey()).ok());
    for (char c : readBytes(dataFile()))
        QVERIFY(uchar(c) < 0x80);
    const auto read = StoreFile::Open(dataFile(), Password);
    QVERIFY(read.ok());
    QVERIFY(read.value().store.skipped.isEmpty());
    QCOMPARE(entriesOf(read.value().store.entries), entriesOf(col));
}

void TestSealedFile::wrongPasswordLoadsNothing()
{
    SharedState state(m_dir.path());
    QVERIFY(state.WriteEncryptedFile(sample(3), sealedKey()).ok());
    for (const QString &wrong : {QString("master kez"), QString("Master key"), QString("master key ")}) {
        const auto read = StoreFile::Open(dataFile(), wrong);
        QVERIFY(!read.ok());
        QCOMPARE(read.error().kind, ErrorKind::WrongPassword);
    }
}

void TestSealedFile::savesKeepSaltAndDrawNewNonces()
{
    SharedState state(m_dir.path());
    const StoreKey key = sealedKey();
    QVERIFY(state.WriteEncryptedFile(sample(2), key).ok());
    const SealedFile::Parsed first = parsed(dataFile());
    QVERIFY(state.WriteEncryptedFile(sample(2), key).ok());
    const SealedFile::Parsed second = parsed(dataFile());
    QVERIFY(first.header.kdf == second.header.kdf);
    QVERIFY(first.header.kdf == key.Sealed()->Params());
    QVERIFY(first.header.nonce != second.header.nonce);
    QVERIFY(first.sealed != second.sealed);
    QCOMPARE(StoreFile::Open(dataFile(), Password).value().store.entries.Count(), 2);
}

void TestSealedFile::newPasswordGetsNewSalt()
{
    SharedState state(m_dir.path());
    QVERIFY(state.WriteEncryptedFile(sample(2), sealedKey("old")).ok());
    const KdfParams before = parsed(dataFile()).header.kdf;
    QVERIFY(state.WriteEncryptedFile(sample(2), sealedKey("new")).ok());
    const KdfParams after = parsed(dataFile()).header.kdf;
    QVERIFY(before.salt != after.salt);
    QCOMPARE(StoreFile::Open(dataFile(), "old").error().kind, ErrorKind::WrongPassword);
    QCOMPARE(StoreFile::Open(dataFile(), "new").value().store.entries.Count(), 2);
    // The same password set again is a new key too.
    QVERIFY(sealedKey("new").Sealed()->Params().salt != after.salt);
}

void TestSealedFile::switchingFormatsKeepsEveryEntry()
{
    const PassCol col = withSpecials();
    SharedState state(m_dir.path());
    QVERIFY(state.WriteEncryptedFile(col, Password).ok());
    const QByteArray compatible = readBytes(dataFile());

    auto opened = StoreFile::Open(dataFile(), Password);
    QCOMPARE(opened.value().key.Format(), StoreFormat::Compatible);
    QVERIFY(state.WriteEncryptedFile(opened.value().store.entries, sealedKey()).ok());
    QCOMPARE(DetectFormat(readBytes(dataFile())), StoreFormat::Sealed);

    opened = StoreFile::Open(dataFile(), Password);
    QCOMPARE(opened.value().key.Format(), StoreFormat::Sealed);
    QCOMPARE(entriesOf(opened.value().store.entries), entriesOf(col));
    QVERIFY(state.WriteEncryptedFile(opened.value().store.entries, Password).ok());
    QCOMPARE(readBytes(dataFile()), compatible);
}

void TestSealedFile::holdsNoneOfTheEntriesText()
{
    PassCol col;
    col.Add("Northwind Bank", "alice.liddell", "Tr0ub4dor&3", "https://bank.example/login");
    col.Add("Café ©", "zoë@example.org", "pässwörd", "mail.example");
    SharedState state(m_dir.path());
    QVERIFY(state.WriteEncryptedFile(col, sealedKey()).ok());
    const QByteArray bytes = readBytes(dataFile());
    for (const auto &item : col)
        for (const QString &field : {item->Site, item->UserName, item->PassWord, item->URL}) {
            for (const QString &word : field.split(QRegularExpression("[ .@/:]"), Qt::SkipEmptyParts))
                if (word.size() >= 4)
                    QVERIFY2(!bytes.contains(word.toUtf8()), qPrintable(word));
            QVERIFY(!bytes.contains(field.toUtf8().toHex().toUpper()));
        }
}

void TestSealedFile::bodyLinesAndEmptyStore()
{
    SharedState state(m_dir.path());
    const StoreKey key = sealedKey();
    QVERIFY(state.WriteEncryptedFile(sample(40), key).ok());
    const QByteArray bytes = readBytes(dataFile());
    QVERIFY(!bytes.endsWith("\r\n"));
    const QList<QByteArray> lines = bytes.split('\n');
    QVERIFY(lines.size() > 5);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = i + 1 < lines.size() ? lines[i].chopped(1) : lines[i];
        QVERIFY(i + 1 == lines.size() || lines[i].endsWith('\r'));
        QVERIFY(!line.contains('\r'));
        if (i >= 3)
            QCOMPARE(line.size(), i + 1 < lines.size() ? SealedFile::LineWidth : line.size());
    }
    QVERIFY(lines.last().size() <= SealedFile::LineWidth);

    // The empty store is a tag alone: it opens as an empty store whose
    // password was checked, not as a first run.
    QVERIFY(state.WriteEncryptedFile(PassCol(), key).ok());
    QCOMPARE(readBytes(dataFile()).split('\n').size(), 4);
    const auto read = StoreFile::Open(dataFile(), Password);
    QVERIFY(read.ok());
    QCOMPARE(read.value().store.entries.Count(), 0);
    QVERIFY(!read.value().store.firstRun);
    QVERIFY(read.value().store.digestChecked);
    QCOMPARE(StoreFile::Open(dataFile(), "other").error().kind, ErrorKind::WrongPassword);
}

void TestSealedFile::compatibleReaderSeesWrongPassword()
{
    SharedState state(m_dir.path());
    QVERIFY(state.WriteEncryptedFile(sample(3), sealedKey()).ok());
    const QByteArray before = readBytes(dataFile());
    const QStringList lines = DataFileText::ReadLines(dataFile()).value();
    for (const QString &password : {Password, QString("other")}) {
        const auto read = DataReader::LoadEncryptedLines(lines, password);
        QVERIFY(!read.ok());
        QCOMPARE(read.error().kind, ErrorKind::WrongPassword);
    }
    QCOMPARE(readBytes(dataFile()), before);
}

void TestSealedFile::formatRecognised_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("format");
    QTest::newRow("missing") << QByteArray() << false << int(StoreFormat::Compatible);
    QTest::newRow("compatible") << EncryptedWriter::BuildFile(sample(2), Password).value() << true
                                << int(StoreFormat::Compatible);
    QTest::newRow("sealed") << SealedFile::Build(sample(2), *sealedKey().Sealed()).value() << true
                            << int(StoreFormat::Sealed);
    // As an editor saves the file with a byte-order mark.
    QTest::newRow("compatible with BOM")
            << "\xEF\xBB\xBF" + EncryptedWriter::BuildFile(sample(2), Password).value() << true
            << int(StoreFormat::Compatible);
    QTest::newRow("sealed with BOM")
            << "\xEF\xBB\xBF" + SealedFile::Build(sample(2), *sealedKey().Sealed()).value() << true
            << int(StoreFormat::Sealed);
}

void TestSealedFile::formatRecognised()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exists);
    QFETCH(int, format);
    QFile::remove(dataFile());
    if (exists)
        QVERIFY(writeBytes(dataFile(), bytes));
    const auto contents = StoreFile::Read(dataFile());
    QVERIFY(contents.ok());
    QCOMPARE(int(contents.value().format), format);
    QCOMPARE(contents.value().sealed.has_value(), format == int(StoreFormat::Sealed));
    QCOMPARE(FormatName(StoreFormat(format)),
             QString(format == int(StoreFormat::Sealed) ? "sealed" : "compatible"));
    const auto opened = StoreFile::Open(contents.value(), Password);
    QVERIFY(opened.ok());
    QCOMPARE(opened.value().store.entries.Count(), exists ? 2 : 0);
    QCOMPARE(int(opened.value().key.Format()), format);
}

void TestSealedFile::byteOrderMarkDropped_data()
{
    QTest::addColumn<bool>("sealed");
    QTest::newRow("compatible") << false;
    QTest::newRow("sealed") << true;
}

void TestSealedFile::byteOrderMarkDropped()
{
    QFETCH(bool, sealed);
    const QByteArray bom("\xEF\xBB\xBF");
    const StoreKey key = sealed ? sealedKey() : StoreKey(Password);
    QVERIFY(SharedState(m_dir.path()).WriteEncryptedFile(sample(2), key).ok());
    const QByteArray written = readBytes(dataFile());
    QVERIFY(writeBytes(dataFile(), bom + written));

    // Opened as the window and the command line open it.
    SharedState state(m_dir.path());
    const auto contents = state.ReadEncryptedContents();
    QVERIFY(contents.ok());
    QCOMPARE(contents.value().format, key.Format());
    if (sealed) {
        // The associated data is lines 1 to 3 without the mark.
        QCOMPARE(contents.value().sealed->associatedData,
                 SealedFile::Parse(written).value().associatedData);
        QCOMPARE(SealedFile::Parse(bom + ExampleHeader + "CzWRnPF/C9tPGfsfl41zTw==")
                         .value()
                         .associatedData,
                 ExampleHeader);
    }
    const auto opened = StoreFile::Open(contents.value(), Password);
    QVERIFY(opened.ok());
    QCOMPARE(entriesOf(opened.value().store.entries), entriesOf(sample(2)));
    state.AdoptKey(opened.value().key);

    // The next save passes the check against the file as read, and writes
    // the file without the mark.
    QVERIFY(state.WriteEncryptedFile(sample(3), opened.value().key).ok());
    const QByteArray saved = readBytes(dataFile());
    QVERIFY(!saved.startsWith(bom));
    QCOMPARE(DetectFormat(saved), key.Format());
    QCOMPARE(entriesOf(StoreFile::Open(dataFile(), Password).value().store.entries),
             entriesOf(sample(3)));

    // The check still notices another writer: an editor saving the file again.
    QVERIFY(writeBytes(dataFile(), bom + saved));
    const Status refused = state.WriteEncryptedFile(sample(4), opened.value().key);
    QVERIFY(!refused.ok());
    QCOMPARE(refused.error().kind, ErrorKind::ChangedOnDisk);
    QCOMPARE(readBytes(dataFile()), bom + saved);
}

void TestSealedFile::repeatedSiteReported()
{
    const LoadedStore store = SealedFile::LoadPlaintext("a|b|c|d\r\nBank|u|p|x\r\n\r\nBANK|v|q|y");
    QCOMPARE(store.entries.Count(), 2);
    QCOMPARE(store.skipped.size(), 1);
    QCOMPARE(store.skipped[0].lineNumber, 4);
    QCOMPARE(store.skipped[0].site, QString("BANK"));
}

void TestSealedFile::writesTakeTheSameCare()
{
    QTemporaryDir dir;
    SharedState state(dir.path());
    const StoreKey key = sealedKey();
    QVERIFY(state.WriteEncryptedFile(sample(2), key).ok());
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(state.EncryptedDataFile()).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0600));
    const QByteArray before = readBytes(state.EncryptedDataFile());

    PassCol tooLong = sample(2);
    tooLong.Add("Long", "u", QString(20000, u'é'), "");
    const Status refused = state.WriteEncryptedFile(tooLong, key);
    QCOMPARE(refused.error().kind, ErrorKind::TooLong);
    QVERIFY(refused.error().reason.contains("65535"));
    QCOMPARE(readBytes(state.EncryptedDataFile()), before);

    state.BackupBeforeWrite = true;
    QVERIFY(state.WriteEncryptedFile(sample(3), key).ok());
    QCOMPARE(readBytes(state.EncryptedDataFile() + ".bak"), before);

    const QByteArray current = readBytes(state.EncryptedDataFile());
    Status full;
    {
        FileSizeLimit limit(256);
        full = state.WriteEncryptedFile(sample(50), key);
    }
    QCOMPARE(full.error().kind, ErrorKind::WriteFailed);
    QCOMPARE(readBytes(state.EncryptedDataFile()), current);
}

void TestSealedFile::verifyMasterPassword_data()
{
    QTest::addColumn<bool>("sealed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    for (const bool sealed : {false, true}) {
        const char *format = sealed ? "sealed" : "compatible";
        QTest::addRow("%s: the password", format) << sealed << Password << true;
        QTest::addRow("%s: another", format) << sealed << "master kez" << false;
        QTest::addRow("%s: a trailing space", format) << sealed << Password + " " << false;
        QTest::addRow("%s: empty", format) << sealed << QString() << false;
    }
}

void TestSealedFile::verifyMasterPassword()
{
    QFETCH(bool, sealed);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    SharedState state(m_dir.path());
    QVERIFY(!state.VerifyMasterPassword(QString()));
    state.AdoptKey(sealed ? sealedKey() : StoreKey(Password));
    QCOMPARE(state.Format(), sealed ? StoreFormat::Sealed : StoreFormat::Compatible);
    QVERIFY(state.HasMasterPassword());
    QCOMPARE(state.MasterPwd.isEmpty(), sealed);
    QCOMPARE(state.VerifyMasterPassword(typed), accepted);
    state.ForgetKey();
    QVERIFY(!state.HasMasterPassword());
    QCOMPARE(state.Format(), StoreFormat::Compatible);
}

void TestSealedFile::defaultLimits()
{
    QCOMPARE(m_shippedOps, quint64(crypto_pwhash_OPSLIMIT_MODERATE));
    QCOMPARE(m_shippedMem, quint64(256) * 1024 * 1024);
    KdfParams::SetDefaultLimitsForTests(m_shippedOps, m_shippedMem);
    const StoreKey key = sealedKey();
    KdfParams::SetDefaultLimitsForTests(1, 8192);
    QCOMPARE(key.Sealed()->Params().opsLimit, m_shippedOps);
    QCOMPARE(key.Sealed()->Params().memLimit, m_shippedMem);
    SharedState state(m_dir.path());
    QVERIFY(state.WriteEncryptedFile(sample(2), key).ok());
    QVERIFY(readBytes(dataFile()).contains("argon2id ops=3 mem=268435456 salt="));
    QCOMPARE(StoreFile::Open(dataFile(), Password).value().store.entries.Count(), 2);
}

void TestSealedFile::newFieldsInEitherFormat_data()
{
    QTest::addColumn<StoreFormat>("format");
    QTest::newRow("compatible") << StoreFormat::Compatible;
    QTest::newRow("sealed") << StoreFormat::Sealed;
}

// Entries with notes and one-time passwords come back whole, those without
// are stored exactly as before, and the sealed store takes what the
// compatible limit refuses.
void TestSealedFile::newFieldsInEitherFormat()
{
    QFETCH(StoreFormat, format);
    PassCol col = withSpecials();
    col.Add(PassItem{"Notes", "n@x", "pw", "", {}, "one\ntwo\r\n|three|", "JBSWY3DPEHPK3PXP"});
    col.Add(PassItem{"Secret", "", "", "", {}, {}, "otpauth://totp/X?secret=JBSWY3DPEHPK3PXP"});
    const StoreKey key = format == StoreFormat::Sealed ? sealedKey() : StoreKey(Password);
    QTemporaryDir dir;
    const QString path = dir.filePath("Data.txt");
    QVERIFY(writeBytes(path, StoreFile::Build(col, key).value()));
    const auto opened = StoreFile::Open(path, Password);
    QVERIFY(opened.ok());
    const PassCol &read = opened.value().store.entries;
    QCOMPARE(read.Count(), col.Count());
    for (qsizetype i = 1; i <= col.Count(); ++i)
        QVERIFY2(Merge::Identical(*read.Item(i).value(), *col.Item(i).value()),
                 qPrintable(col.Item(i).value()->Site));

    // A file written before reads as before and is written back byte for byte.
    const QByteArray before = "51F08A1023115C1E\r\nC7RE8TG\r\n"
                              "aqDNIAHUiL5HILgZSkWaLCf/:z tv7=q=?z3vk .q8|.Evo5rl tzB&l?yk";
    const QString old = dir.filePath("old.txt");
    QVERIFY(writeBytes(old, before));
    const auto reopened = StoreFile::Open(old, "key");
    QVERIFY(reopened.ok());
    QCOMPARE(reopened.value().store.entries.Item(2).value()->PassWord, QString("p|w"));
    QCOMPARE(StoreFile::Build(reopened.value().store.entries, StoreKey("key")).value(), before);

    PassCol longNotes = sample(1);
    longNotes.Add(PassItem{"Long", "", "", "", {}, QString(5000, u'n'), {}});
    const auto built = StoreFile::Build(longNotes, key);
    QCOMPARE(built.ok(), format == StoreFormat::Sealed);
    if (!built.ok())
        QVERIFY(built.error().reason.contains("Strong encryption"));
}

QTEST_GUILESS_MAIN(TestSealedFile)
#include "tst_sealedfile.moc"
