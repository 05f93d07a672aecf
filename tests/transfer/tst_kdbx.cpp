#include "transfer/KeePassXmlReader.h"
#include "transfer/kdbx/KdbxHeader.h"
#include "transfer/kdbx/KdbxKey.h"
#include "transfer/kdbx/KdbxReader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryFile>
#include <QTest>

// KeePass 2 databases read directly: every variant of version, cipher, key
// derivation, inner stream and compression reads exactly what the same
// entries read from a KeePass XML export; a wrong key, damage and costs past
// the limits are refused, saying which and where; key files in every format
// KeePass 2 reads. The fixtures come from tests/transfer/kdbx/make_fixtures.py.
class TestKdbx : public QObject {
    Q_OBJECT
private slots:
    void readsEveryVariant_data();
    void readsEveryVariant();
    void wrongKey_data();
    void wrongKey();
    void damaged_data();
    void damaged();
    void refusedBeforeAnyWork_data();
    void refusedBeforeAnyWork();
    void decompressionBombRefused();
    void keyFileFormats_data();
    void keyFileFormats();
    void keyFileTooLargeRefused();
};

namespace {

const QString Password = QStringLiteral("fixture pass");

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(KDBX_FIXTURES "/fixtures/%1.kdbx").arg(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<SecretBytes> fixtureKeyFile()
{
    auto key = Kdbx::ReadKeyFile(QStringLiteral(KDBX_FIXTURES "/keyfile-v2.keyx"));
    if (!key)
        return std::nullopt;
    return std::move(key.value());
}

Result<Transfer::ReadResult> open(const QByteArray &bytes, const QString &password,
                                  const SecretBytes *keyFile)
{
    const auto header = Kdbx::ReadHeader(bytes);
    if (!header)
        return header.error();
    const auto composite = Kdbx::CompositeKey(password, keyFile);
    if (!composite)
        return composite.error();
    return Kdbx::Read(bytes, header.value(), composite.value());
}

// The entries the fixtures hold, as the KeePass XML reader reads them from
// the template with its values in clear.
QList<Transfer::Record> expectedRecords()
{
    QFile file(QStringLiteral(KDBX_FIXTURES "/entries.xml"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    text.remove(QStringLiteral(" Protected=\"True\""));
    const auto read = KeePassXmlReader::Read(text);
    return read ? read.value().records : QList<Transfer::Record>{};
}

const Transfer::Record *find(const QList<Transfer::Record> &records, const QString &site)
{
    for (const Transfer::Record &r : records)
        if (r.site == site)
            return &r;
    return nullptr;
}

QByteArray flipped(QByteArray bytes, qsizetype at)
{
    bytes[at] = char(bytes[at] ^ 0x01);
    return bytes;
}

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

void TestKdbx::readsEveryVariant_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("withKeyFile");
    QTest::addColumn<QString>("product");
    const QString three = QStringLiteral("KeePass database (KDBX 3.1)");
    const QString four = QStringLiteral("KeePass database (KDBX 4)");
    QTest::newRow("3.1 AES-KDF AES-256 Salsa20 gzip") << "kdbx3-aeskdf-aes-salsa20-gzip" << false << three;
    QTest::newRow("3.1 AES-KDF Twofish Salsa20 none") << "kdbx3-aeskdf-twofish-salsa20-none" << false << three;
    QTest::newRow("3.1 AES-KDF ChaCha20 Salsa20 gzip") << "kdbx3-aeskdf-chacha20-salsa20-gzip" << false << three;
    QTest::newRow("4 Argon2d AES-256 ChaCha20 gzip") << "kdbx4-argon2d-aes-chacha20-gzip" << false << four;
    QTest::newRow("4 Argon2id ChaCha20 ChaCha20 none") << "kdbx4-argon2id-chacha20-chacha20-none" << false << four;
    QTest::newRow("4 AES-KDF Twofish ChaCha20 gzip") << "kdbx4-aeskdf-twofish-chacha20-gzip" << false << four;
    QTest::newRow("4 Argon2d AES-256 with key file") << "kdbx4-argon2d-aes-keyfile" << true << four;
}

void TestKdbx::readsEveryVariant()
{
    QFETCH(QString, name);
    QFETCH(bool, withKeyFile);
    QFETCH(QString, product);
    const QByteArray bytes = fixture(name);
    QVERIFY(Kdbx::IsDatabase(bytes));
    const auto keyFile = fixtureKeyFile();
    QVERIFY(keyFile);
    const auto read = open(bytes, Password, withKeyFile ? &*keyFile : nullptr);
    QVERIFY2(read, qPrintable(read ? QString() : read.error().reason));
    QCOMPARE(read.value().product, product);
    const QList<Transfer::Record> want = expectedRecords();
    QCOMPARE(read.value().records.size(), want.size());
    QVERIFY(!want.isEmpty());
    for (qsizetype i = 0; i < want.size(); ++i)
        QVERIFY2(read.value().records[i].SameFields(want[i]), qPrintable(want[i].site));
    // Protected values decrypted in document order: the entry after one with
    // a protected value in its history still reads whole.
    const Transfer::Record *mail = find(read.value().records, QStringLiteral("Mail"));
    const Transfer::Record *bank = find(read.value().records, QStringLiteral("Bank"));
    QVERIFY(mail && bank);
    QCOMPARE(mail->userName, QStringLiteral("alice"));
    QCOMPARE(mail->password, QStringLiteral("p@ss \"one\", &<two> ünï€"));
    QCOMPARE(mail->url, QStringLiteral("https://mail.example"));
    QVERIFY(mail->notes.startsWith(QStringLiteral("line one\nline two")));
    QVERIFY(mail->notes.contains(QStringLiteral("1234")));
    QCOMPARE(mail->otp, QStringLiteral("otpauth://totp/Mail:alice?secret=JBSWY3DPEHPK3PXP&period=30"
                                       "&digits=6&issuer=Mail"));
    QCOMPARE(bank->password, QStringLiteral("bank-secret-after-the-history"));
}

void TestKdbx::wrongKey_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("withKeyFile");
    QTest::newRow("4, wrong password") << "kdbx4-argon2d-aes-chacha20-gzip" << "fixture pas" << false;
    QTest::newRow("3.1, wrong password") << "kdbx3-aeskdf-aes-salsa20-gzip" << "Fixture pass" << false;
    QTest::newRow("3.1 ChaCha20, wrong password") << "kdbx3-aeskdf-chacha20-salsa20-gzip" << "x" << false;
    QTest::newRow("key file missing") << "kdbx4-argon2d-aes-keyfile" << "fixture pass" << false;
    QTest::newRow("key file not needed") << "kdbx4-argon2d-aes-chacha20-gzip" << "fixture pass" << true;
}

void TestKdbx::wrongKey()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, withKeyFile);
    const auto keyFile = fixtureKeyFile();
    const auto read = open(fixture(name), password, withKeyFile ? &*keyFile : nullptr);
    QVERIFY(!read);
    QCOMPARE(read.error().kind, ErrorKind::WrongPassword);
    QCOMPARE(read.error().reason, QStringLiteral("the database password or key file is wrong."));
}

void TestKdbx::damaged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    const QByteArray four = fixture(QStringLiteral("kdbx4-argon2d-aes-chacha20-gzip"));
    const QByteArray three = fixture(QStringLiteral("kdbx3-aeskdf-twofish-salsa20-none"));
    const auto headerSize = [](const QByteArray &bytes) {
        const auto header = Kdbx::ReadHeader(bytes);
        return header ? header.value().bytes.size() : 0;
    };
    const qsizetype end4 = headerSize(four);
    QVERIFY(end4 > 0);
    QTest::newRow("4, cut inside the header")
            << four.left(40) << "its header is damaged: field 3 at byte 33 runs past the end of the file.";
    QTest::newRow("4, cut before the header's checksum")
            << four.left(end4 + 10)
            << QStringLiteral("it is damaged: it ends at byte %1, before its header's checksum.").arg(end4 + 10);
    QTest::newRow("4, master seed changed")
            << flipped(four, 50)
            << QStringLiteral("it is damaged: its header (bytes 0 to %1) does not match its SHA-256 "
                              "checksum.")
                       .arg(end4 - 1);
    QTest::newRow("4, first block's HMAC flipped")
            << flipped(four, end4 + 64 + 3)
            << QStringLiteral("it is damaged: block 0 at byte %1 does not match its HMAC.").arg(end4 + 64);
    QTest::newRow("4, content flipped")
            << flipped(four, four.size() - 60)
            << QStringLiteral("it is damaged: block 0 at byte %1 does not match its HMAC.").arg(end4 + 64);
    QTest::newRow("4, last block cut off")
            << four.left(four.size() - 36)
            << QStringLiteral("it is damaged: block 1 at byte %1 is cut short (the file ends before "
                              "the last block).")
                       .arg(four.size() - 36);
    QTest::newRow("4, bytes after the last block")
            << four + "xyz"
            << QStringLiteral("it is damaged: 3 bytes follow its last block at byte %1.").arg(four.size());
    QTest::newRow("3.1, cut inside a cipher block")
            << three.left(three.size() - 5)
            << QStringLiteral("its encrypted content is %1 bytes long, not whole 16-byte blocks.")
                       .arg(three.size() - 5 - headerSize(three));
    QTest::newRow("3.1, content flipped")
            << flipped(three, headerSize(three) + 32 + 40 + 100)
            << "it is damaged: block 0 at byte 32 of the decrypted content does not match its hash.";
    QTest::newRow("not KeePass 2") << QByteArray::fromHex("03d9a29a65fb4bb5") + QByteArray(200, 'x')
                                   << "it is a KeePass 1 database (.kdb). Open it in KeePass 2 or "
                                      "KeePassXC, save it as a .kdbx file, and import that.";
}

void TestKdbx::damaged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QVERIFY(Kdbx::IsDatabase(bytes));
    const auto read = open(bytes, Password, nullptr);
    QVERIFY(!read);
    QCOMPARE(read.error().reason, reason);
}

void TestKdbx::refusedBeforeAnyWork_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("what");
    QTest::newRow("Argon2 memory") << "refused-argon2-memory" << "8192 MiB of Argon2 memory (at most 4096 MiB)";
    QTest::newRow("Argon2 iterations") << "refused-argon2-iterations"
                                       << "1000000000 Argon2 iterations (at most 10000)";
    QTest::newRow("AES-KDF rounds") << "refused-aeskdf-rounds"
                                    << "1099511627776 AES-KDF rounds (at most 1073741824)";
}

// The header alone refuses them: no key is derived and no password asked.
void TestKdbx::refusedBeforeAnyWork()
{
    QFETCH(QString, name);
    QFETCH(QString, what);
    const auto header = Kdbx::ReadHeader(fixture(name));
    QVERIFY(!header);
    QCOMPARE(header.error().reason,
             QStringLiteral("its key derivation asks for %1, past what Vaultrine allows, and was not "
                            "run. If the database is yours, lower it in KeePass (Database Settings, "
                            "Security), save and import again.")
                     .arg(what));
}

void TestKdbx::decompressionBombRefused()
{
    const QByteArray bytes = fixture(QStringLiteral("refused-gzip-bomb"));
    QVERIFY(bytes.size() < 64 * 1024);
    const auto read = open(bytes, Password, nullptr);
    QVERIFY(!read);
    QVERIFY2(read.error().reason.startsWith(QStringLiteral("its content decompresses to more than ")),
             qPrintable(read.error().reason));
}

void TestKdbx::keyFileFormats_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("refusal");
    const QByteArray key = QByteArray::fromHex("0F1E2D3C4B5A69788796A5B4C3D2E1F000112233445566778899AABBCCDDEEFF");
    const QByteArray check = sha256(key).left(4).toHex().toUpper();
    const QByteArray v2 = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KeyFile><Meta><Version>2.0</Version>"
                          "</Meta><Key><Data Hash=\"%1\">\n  0F1E2D3C 4B5A6978 8796A5B4 C3D2E1F0\n"
                          "  00112233 44556677 8899AABB CCDDEEFF\n</Data></Key></KeyFile>";
    QTest::newRow("XML 2.0") << QByteArray(v2).replace("%1", check) << key << QString();
    QTest::newRow("XML 2.0, check lower case") << QByteArray(v2).replace("%1", check.toLower()) << key << QString();
    QTest::newRow("XML 2.0, check wrong")
            << QByteArray(v2).replace("%1", "00000000") << QByteArray()
            << "The key file is damaged: its key does not match its check value.";
    QTest::newRow("XML 1.0")
            << "<KeyFile><Meta><Version>1.00</Version></Meta><Key><Data>" + key.toBase64()
                       + "</Data></Key></KeyFile>"
            << key << QString();
    QTest::newRow("XML of a later version")
            << QByteArray("<KeyFile><Meta><Version>3.0</Version></Meta><Key><Data>AA</Data></Key></KeyFile>")
            << QByteArray()
            << "The key file is an XML key file of version \"3.0\"; Vaultrine reads versions 1.0 and 2.0.";
    QTest::newRow("32 bytes") << key << key << QString();
    QTest::newRow("64 hexadecimal characters") << key.toHex() << key << QString();
    QTest::newRow("63 hexadecimal characters") << key.toHex().left(63) << sha256(key.toHex().left(63)) << QString();
    QTest::newRow("any other file") << QByteArray("a photo, say\n") << sha256("a photo, say\n") << QString();
    QTest::newRow("other XML") << QByteArray("<svg/>") << sha256("<svg/>") << QString();
}

void TestKdbx::keyFileFormats()
{
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, key);
    QFETCH(QString, refusal);
    const auto read = Kdbx::KeyFileKey(contents);
    if (!refusal.isEmpty()) {
        QVERIFY(!read);
        QCOMPARE(read.error().reason, refusal);
        return;
    }
    QVERIFY2(read, qPrintable(read ? QString() : read.error().reason));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(read.value().Data()), qsizetype(read.value().Size())),
             key);
}

void TestKdbx::keyFileTooLargeRefused()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(QByteArray(Kdbx::MaxKeyFileSize + 1, 'k'));
    file.close();
    const auto read = Kdbx::ReadKeyFile(file.fileName());
    QVERIFY(!read);
    QVERIFY(read.error().reason.contains(QStringLiteral("is larger than 1 MiB")));
}

QTEST_GUILESS_MAIN(TestKdbx)
#include "tst_kdbx.moc"
