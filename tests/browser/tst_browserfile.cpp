#include "browser/BrowserFile.h"
#include "entries/PassCol.h"

#include "TestFiles.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Advice = QStringLiteral("move it aside and connect the browser again");

Origin origin(const QString &url)
{
    return PageOrigin(url).value();
}

int modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

QDateTime wholeSecond()
{
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
}

// A valid file's text with one part replaced.
QByteArray fileWith(const QByteArray &version, const QByteArray &identifier,
                    const QByteArray &associations, const QByteArray &answers)
{
    return "{\"version\": " + version + ", \"identifier\": " + identifier
           + ", \"associations\": " + associations + ", \"answers\": " + answers + "}";
}

const QByteArray GoodIdentifier = "\"" + QByteArray(32, 'x').toBase64() + "\"";
const QByteArray GoodAssociation =
        "[{\"name\": \"Firefox\", \"idKey\": \"" + QByteArray(32, 'k').toBase64()
        + "\", \"made\": \"2026-01-02T03:04:05Z\"}]";
const QByteArray GoodAnswer =
        "[{\"association\": \"Firefox\", \"site\": \"Bank\", \"origin\": \"https://bank.test\", "
        "\"allowed\": true}]";

} // namespace

// Data.browser: what it keeps, where it lies, who may read it, and what a
// damaged one does.
class TestBrowserFile : public QObject {
    Q_OBJECT
private slots:
    void keepsAssociationsAndAnswers();
    void missingFileIsNewAndUnwritten();
    void ownerOnly_data();
    void ownerOnly();
    void besideTheFinalTarget_data();
    void besideTheFinalTarget();
    void damagedFileRefusedAndLeft_data();
    void damagedFileRefusedAndLeft();
    void unwritableFolderNamesTheFile();
    void noPasswordInFile();
};

void TestBrowserFile::keepsAssociationsAndAnswers()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Data.browser");
    auto loaded = BrowserFile::Load(path);
    QVERIFY(loaded);
    BrowserFile file = std::move(loaded).value();
    const QDateTime made = wholeSecond();
    const QByteArray key(32, '\x07');
    file.AddAssociation({"Firefox", key, made});
    QCOMPARE(file.FreeName("Firefox"), QStringLiteral("Firefox 2"));
    file.AddAssociation({"Firefox 2", QByteArray(32, '\x08'), made});
    QCOMPARE(file.FreeName("Firefox"), QStringLiteral("Firefox 3"));
    QCOMPARE(file.FreeName("Chromium"), QStringLiteral("Chromium"));
    file.Remember("Firefox", "Bank", origin("https://bank.test/login"), true);
    file.Remember("Firefox", "Shop", origin("http://shop.test:8080/"), false);
    file.Remember("Firefox 2", "Bank", origin("https://bank.test/"), false);
    // A second answer for the same question replaces the first.
    file.Remember("Firefox", "Mail", origin("https://mail.test/"), false);
    file.Remember("Firefox", "mail", origin("https://mail.test/"), true);
    const QString hash = file.DatabaseHash();
    QVERIFY2(QRegularExpression("^[0-9a-f]{64}$").match(hash).hasMatch(), qPrintable(hash));
    const Status saved = file.Save();
    QVERIFY2(saved, qPrintable(saved ? QString() : saved.error().reason));

    const auto again = BrowserFile::Load(path);
    QVERIFY2(again, qPrintable(again ? QString() : again.error().reason));
    const BrowserFile &read = again.value();
    QCOMPARE(read.DatabaseHash(), hash);
    const BrowserFile::Association *firefox = read.FindAssociation(u"Firefox");
    QVERIFY(firefox);
    QCOMPARE(firefox->idKey, key);
    QCOMPARE(firefox->made, made);
    QVERIFY(read.FindAssociation(u"Firefox 2"));
    QVERIFY(!read.FindAssociation(u"firefox"));
    using A = BrowserFile::Answer;
    QCOMPARE(read.AnswerFor(u"Firefox", u"BANK", origin("https://bank.test/other")), A::Allowed);
    QCOMPARE(read.AnswerFor(u"Firefox 2", u"Bank", origin("https://bank.test/")), A::Denied);
    QCOMPARE(read.AnswerFor(u"Firefox", u"Shop", origin("http://shop.test:8080/")), A::Denied);
    QCOMPARE(read.AnswerFor(u"Firefox", u"Mail", origin("https://mail.test/")), A::Allowed);
    // Another origin, site or association was never asked.
    QCOMPARE(read.AnswerFor(u"Firefox", u"Bank", origin("http://bank.test/")), A::Unasked);
    QCOMPARE(read.AnswerFor(u"Firefox", u"Bank", origin("https://www.bank.test/")), A::Unasked);
    QCOMPARE(read.AnswerFor(u"Firefox", u"Shop", origin("http://shop.test/")), A::Unasked);
    QCOMPARE(read.AnswerFor(u"Chromium", u"Bank", origin("https://bank.test/")), A::Unasked);
}

void TestBrowserFile::missingFileIsNewAndUnwritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Data.browser");
    const auto first = BrowserFile::Load(path);
    const auto second = BrowserFile::Load(path);
    QVERIFY(first && second);
    QVERIFY(!QFile::exists(path));
    // Each new file draws its own identifier.
    QVERIFY(first.value().DatabaseHash() != second.value().DatabaseHash());
    QVERIFY(!first.value().FindAssociation(u"Firefox"));
    QVERIFY(first.value().Save());
    QCOMPARE(BrowserFile::Load(path).value().DatabaseHash(), first.value().DatabaseHash());
}

void TestBrowserFile::ownerOnly_data()
{
    QTest::addColumn<int>("before");  // -1: no file yet
    QTest::newRow("new file") << -1;
    QTest::newRow("file readable by all") << 0644;
    QTest::newRow("file writable by all") << 0666;
}

void TestBrowserFile::ownerOnly()
{
    QFETCH(int, before);
    QTemporaryDir dir;
    const QString path = dir.filePath("Data.browser");
    if (before >= 0) {
        QVERIFY(BrowserFile::Load(path).value().Save());
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(before)), 0);
    }
    // With no umask to help, the file is still the owner's alone.
    const mode_t mask = ::umask(0);
    const Status saved = BrowserFile::Load(path).value().Save();
    ::umask(mask);
    QVERIFY(saved);
    QCOMPARE(modeOf(path), 0600);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Data.browser"});
}

void TestBrowserFile::besideTheFinalTarget_data()
{
    // Data.txt as the folder "store" holds it; the file that PathFor names.
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain file") << QString() << "store/Data.browser";
    QTest::newRow("relative link") << "../real/Data.txt" << "real/Data.browser";
    QTest::newRow("link to another name") << "../real/store.txt" << "real/Data.browser";
    QTest::newRow("link to a link") << "../hop/Data.txt" << "real/Data.browser";
    QTest::newRow("link to a missing file") << "../gone/Data.txt" << "gone/Data.browser";
}

void TestBrowserFile::besideTheFinalTarget()
{
    QFETCH(QString, link);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    const QString root = QFileInfo(tmp.path()).canonicalFilePath();
    for (const char *folder : {"store", "real", "hop", "gone"})
        QVERIFY(QDir(root).mkpath(folder));
    QVERIFY(writeBytes(root + "/real/Data.txt", "data"));
    QVERIFY(writeBytes(root + "/real/store.txt", "data"));
    QCOMPARE(::symlink("../real/Data.txt", QFile::encodeName(root + "/hop/Data.txt").constData()), 0);
    const QString dataFile = root + "/store/Data.txt";
    if (link.isEmpty())
        QVERIFY(writeBytes(dataFile, "data"));
    else
        QCOMPARE(::symlink(QFile::encodeName(link).constData(),
                           QFile::encodeName(dataFile).constData()), 0);

    const QString path = BrowserFile::PathFor(dataFile);
    QCOMPARE(path, root + "/" + expected);
    if (expected.startsWith("gone"))
        return;
    QVERIFY(BrowserFile::Load(path).value().Save());
    QVERIFY(QFile::exists(root + "/" + expected));
    if (!link.isEmpty())
        QVERIFY(!QFile::exists(root + "/store/Data.browser"));
}

void TestBrowserFile::damagedFileRefusedAndLeft_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut short") << fileWith("1", GoodIdentifier, GoodAssociation, GoodAnswer).chopped(9);
    QTest::newRow("not JSON") << QByteArray("version=1\nidentifier=abc\n");
    QTest::newRow("a list") << QByteArray("[1, 2]");
    QTest::newRow("another program's JSON") << QByteArray(R"({"name": "Firefox", "hosts": []})");
    QTest::newRow("newer version") << fileWith("2", GoodIdentifier, GoodAssociation, GoodAnswer);
    QTest::newRow("version as text") << fileWith("\"1\"", GoodIdentifier, GoodAssociation, GoodAnswer);
    QTest::newRow("short identifier") << fileWith("1", "\"YWJj\"", GoodAssociation, GoodAnswer);
    QTest::newRow("identifier not base64") << fileWith("1", "\"!!not base64!!\"", GoodAssociation, GoodAnswer);
    QTest::newRow("identifier a number") << fileWith("1", "42", GoodAssociation, GoodAnswer);
    QTest::newRow("associations an object") << fileWith("1", GoodIdentifier, "{}", GoodAnswer);
    QTest::newRow("no answers") << fileWith("1", GoodIdentifier, GoodAssociation, "null");
    QTest::newRow("association without key")
            << fileWith("1", GoodIdentifier, R"([{"name": "F", "made": "2026-01-02T03:04:05Z"}])", "[]");
    QTest::newRow("association name a number")
            << fileWith("1", GoodIdentifier,
                        "[{\"name\": 7, \"idKey\": \"a2V5\", \"made\": \"2026-01-02T03:04:05Z\"}]", "[]");
    QTest::newRow("association without time")
            << fileWith("1", GoodIdentifier, R"([{"name": "F", "idKey": "a2V5"}])", "[]");
    QTest::newRow("association a string") << fileWith("1", GoodIdentifier, "[\"Firefox\"]", "[]");
    QTest::newRow("answer allowed as text")
            << fileWith("1", GoodIdentifier, "[]",
                        R"([{"association": "F", "site": "Bank", "origin": "https://bank.test", "allowed": "yes"}])");
    QTest::newRow("answer without site")
            << fileWith("1", GoodIdentifier, "[]",
                        R"([{"association": "F", "origin": "https://bank.test", "allowed": true}])");
    QTest::newRow("answer origin not one")
            << fileWith("1", GoodIdentifier, "[]",
                        R"([{"association": "F", "site": "Bank", "origin": "javascript:1", "allowed": true}])");
    QTest::newRow("answer origin with path")
            << fileWith("1", GoodIdentifier, "[]",
                        R"([{"association": "F", "site": "Bank", "origin": "https://bank.test/login", "allowed": true}])");
}

void TestBrowserFile::damagedFileRefusedAndLeft()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath("Data.browser");
    QVERIFY(writeBytes(path, bytes));
    const auto loaded = BrowserFile::Load(path);
    QVERIFY(!loaded);
    const QString reason = loaded.error().reason;
    QVERIFY2(reason.contains(path) && reason.contains(Advice), qPrintable(reason));
    QCOMPARE(readBytes(path), bytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Data.browser"});
}

void TestBrowserFile::unwritableFolderNamesTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("missing folder/Data.browser");
    const Status saved = BrowserFile::Load(path).value().Save();
    QVERIFY(!saved);
    QVERIFY2(saved.error().reason.contains(path), qPrintable(saved.error().reason));
}

void TestBrowserFile::noPasswordInFile()
{
    // Entries whose addresses carry the password as user info too, as some
    // people keep them.
    PassCol entries;
    QVERIFY(entries.Add("Bank", "me", "Tr0ub4dor&3", "https://me:Tr0ub4dor&3@bank.test/login"));
    QVERIFY(entries.Add(QString::fromUtf8("Café"), "me", QString::fromUtf8("pässwörd-ünïcode"),
                        QString::fromUtf8("https://me:pässwörd-ünïcode@café.test/")));
    QVERIFY(entries.Add("Shop", "me", "hunter2hunter2", "shop.test:8443"));
    QTemporaryDir dir;
    const QString path = dir.filePath("Data.browser");
    BrowserFile file = BrowserFile::Load(path).value();
    file.AddAssociation({"Firefox", QByteArray(32, 'k'), wholeSecond()});
    for (qsizetype p = 1; p <= entries.Count(); ++p) {
        const auto entry = entries.Item(p).value();
        file.Remember("Firefox", entry->Site, EntryOrigin(entry->URL).value(), p % 2 == 0);
    }
    QVERIFY(file.Save());
    const QByteArray bytes = readBytes(path);
    QVERIFY(bytes.contains("https://bank.test") && bytes.contains("https://shop.test:8443"));
    for (qsizetype p = 1; p <= entries.Count(); ++p) {
        const QByteArray password = entries.Item(p).value()->PassWord.toUtf8();
        QVERIFY2(!bytes.contains(password), password.constData());
        QVERIFY2(!bytes.contains(password.toPercentEncoding()), password.constData());
    }
}

QTEST_GUILESS_MAIN(TestBrowserFile)
#include "tst_browserfile.moc"
