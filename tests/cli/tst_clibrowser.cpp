// vaultrine-cli browser install, uninstall and status, run as the real
// program in a HOME of its own.
#include "CliRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString ManifestName = QStringLiteral("org.keepassxc.keepassxc_browser.json");
const QString Firefox = QStringLiteral(".mozilla/native-messaging-hosts");
const QString Chromium = QStringLiteral(".config/chromium/NativeMessagingHosts");
const QString Chrome = QStringLiteral(".config/google-chrome/NativeMessagingHosts");
const QByteArray OtherManifest = R"({"name":"org.keepassxc.keepassxc_browser","path":"/usr/bin/keepassxc-proxy","type":"stdio"})";

QString hostPath()
{
    return QFileInfo(QStringLiteral(VAULTRINE_CLI_PATH)).absoluteDir().filePath(QStringLiteral("vaultrine-browser-host"));
}

} // namespace

class TestCliBrowser : public QObject {
    Q_OBJECT
private slots:
    void init();
    void installWritesManifests_data();
    void installWritesManifests();
    void anotherProgramsManifestKept();
    void uninstallRemovesOnlyOurs();
    void statusSaysWhatIsWhere();

private:
    CliResult browser(const QStringList &words);
    QString manifest(const QString &folder) const;
    bool writeOther(const QString &folder) const;
    QByteArray contents(const QString &folder) const;

    std::unique_ptr<QTemporaryDir> m_home;
};

void TestCliBrowser::init()
{
    m_home = std::make_unique<QTemporaryDir>();
}

CliResult TestCliBrowser::browser(const QStringList &words)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home->path());
    return runCli(m_home->path(), QStringList{QStringLiteral("browser")} + words, {}, env);
}

QString TestCliBrowser::manifest(const QString &folder) const
{
    return m_home->path() + u'/' + folder + u'/' + ManifestName;
}

bool TestCliBrowser::writeOther(const QString &folder) const
{
    QFile file(manifest(folder));
    return QDir().mkpath(QFileInfo(file).path()) && file.open(QIODevice::WriteOnly)
            && file.write(OtherManifest) == OtherManifest.size();
}

QByteArray TestCliBrowser::contents(const QString &folder) const
{
    QFile file(manifest(folder));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestCliBrowser::installWritesManifests_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("allowedKey");
    QTest::addColumn<QStringList>("allowed");
    const QStringList stores = {QStringLiteral("chrome-extension://oboonakemofpalcgghocfoadofidjkkk/"),
                                QStringLiteral("chrome-extension://pdffhmdngciaglkoonimfcmckehcpafo/")};
    QTest::newRow("Firefox") << Firefox << "allowed_extensions"
                             << QStringList{QStringLiteral("keepassxc-browser@keepassxc.org")};
    QTest::newRow("Chromium") << Chromium << "allowed_origins" << stores;
    QTest::newRow("Chrome") << Chrome << "allowed_origins" << stores;
}

void TestCliBrowser::installWritesManifests()
{
    QFETCH(QString, folder);
    QFETCH(QString, allowedKey);
    QFETCH(QStringList, allowed);
    const CliResult result = browser({QStringLiteral("install")});
    QVERIFY2(result.status == 0, qPrintable(result.err));

    const QJsonObject written = QJsonDocument::fromJson(contents(folder)).object();
    QCOMPARE(written.value("name").toString(), QStringLiteral("org.keepassxc.keepassxc_browser"));
    QCOMPARE(written.value("type").toString(), QStringLiteral("stdio"));
    QCOMPARE(written.value("path").toString(), hostPath());
    QVERIFY(QFileInfo(written.value("path").toString()).isExecutable());
    QVariantList expected;
    for (const QString &id : allowed)
        expected << id;
    QCOMPARE(written.value(allowedKey).toArray().toVariantList(), expected);
    QCOMPARE(QFile::permissions(manifest(folder)) & 0x0777,
             QFileDevice::Permissions(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup
                                      | QFileDevice::ReadOther));
}

void TestCliBrowser::anotherProgramsManifestKept()
{
    QVERIFY(writeOther(Chromium));
    CliResult result = browser({QStringLiteral("install")});
    QCOMPARE(result.status, 1);
    QVERIFY2(result.err.contains(QStringLiteral("/usr/bin/keepassxc-proxy"))
                     && result.err.contains(QStringLiteral("--replace")),
             qPrintable(result.err));
    QCOMPARE(contents(Chromium), OtherManifest);
    QCOMPARE(QJsonDocument::fromJson(contents(Firefox)).object().value("path").toString(), hostPath());

    result = browser({QStringLiteral("install"), QStringLiteral("--replace")});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(QJsonDocument::fromJson(contents(Chromium)).object().value("path").toString(), hostPath());
}

void TestCliBrowser::uninstallRemovesOnlyOurs()
{
    QVERIFY(writeOther(Firefox));
    QCOMPARE(browser({QStringLiteral("install")}).status, 1);
    const CliResult result = browser({QStringLiteral("uninstall")});
    QVERIFY2(result.status == 0, qPrintable(result.err));
    QCOMPARE(contents(Firefox), OtherManifest);
    QVERIFY(!QFile::exists(manifest(Chromium)));
    QVERIFY(!QFile::exists(manifest(Chrome)));
}

void TestCliBrowser::statusSaysWhatIsWhere()
{
    QVERIFY(writeOther(Firefox));
    QCOMPARE(browser({QStringLiteral("install")}).status, 1);
    QVERIFY(QFile::remove(manifest(Chrome)));
    const CliResult result = browser({QStringLiteral("status")});
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out.split(u'\n', Qt::SkipEmptyParts),
             QStringList({QStringLiteral("Firefox: another program's, %1 starts /usr/bin/keepassxc-proxy.")
                                  .arg(manifest(Firefox)),
                          QStringLiteral("Chromium: Vaultrine's, %1 starts %2.").arg(manifest(Chromium), hostPath()),
                          QStringLiteral("Chrome: none (%1).").arg(manifest(Chrome))}));
}

QTEST_GUILESS_MAIN(TestCliBrowser)
#include "tst_clibrowser.moc"
