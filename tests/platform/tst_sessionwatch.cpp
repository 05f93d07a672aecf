// The session watch on a private bus that stands in for both the session and
// the system bus: a screen saver's and logind's signals lock the program,
// others do not.
#include "platform/SessionWatch.h"
#include "ui/GuiFixture.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QProcess>
#include <QSignalSpy>

namespace {

const QString Login1 = "org.freedesktop.login1";
const QString Login1Path = "/org/freedesktop/login1";
const QString ThisSession = "/org/freedesktop/login1/session/_32";
const QString OtherSession = "/org/freedesktop/login1/session/_33";

// What logind answers about the session this process runs in.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    QDBusObjectPath GetSession(const QString &id)
    {
        return QDBusObjectPath(id == u"auto" ? ThisSession : OtherSession);
    }
};

} // namespace

class TestSessionWatch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void reactsToSignals_data();
    void reactsToSignals();
    void windowLocks_data();
    void windowLocks();

public slots:
    void onSentinel() { ++m_sentinels; }

private:
    // Sends a signal from the given connection.
    static void emitFrom(QDBusConnection &from, const QString &path, const QString &interface,
                         const QString &name, const QVariantList &args);
    // Returns once the signals sent from `from` so far have reached their
    // receivers on both buses: a sentinel sent after them has arrived there.
    void settle(QDBusConnection &from);

    QProcess m_bus;
    QString m_address;
    FakeLogind m_logind;
    int m_sentinels = 0;
};

void TestSessionWatch::initTestCase()
{
    m_bus.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    if (!m_bus.waitForStarted() || !m_bus.waitForReadyRead())
        QSKIP(qPrintable("dbus-daemon could not start a private bus (install the dbus-daemon "
                         "package): " + m_bus.errorString()));
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
    // Before any connection to a bus in this process: both default buses are the private one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
    QDBusConnection logind = QDBusConnection::connectToBus(m_address, "logind");
    QVERIFY(logind.isConnected());
    QVERIFY(logind.registerService(Login1));
    QVERIFY(logind.registerObject(Login1Path, &m_logind, QDBusConnection::ExportAllSlots));
    for (QDBusConnection bus : {QDBusConnection::sessionBus(), QDBusConnection::systemBus()})
        QVERIFY(bus.connect(QString(), QString(), "test.Sentinel", "Done", this, SLOT(onSentinel())));
    KdfParams::SetDefaultLimitsForTests(1, 8192);
}

void TestSessionWatch::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus("logind");
    QDBusConnection::disconnectFromBus("emitter");
    m_bus.kill();
    m_bus.waitForFinished();
}

void TestSessionWatch::emitFrom(QDBusConnection &from, const QString &path,
                                const QString &interface, const QString &name,
                                const QVariantList &args)
{
    QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
    signal.setArguments(args);
    QVERIFY(from.send(signal));
}

void TestSessionWatch::settle(QDBusConnection &from)
{
    const int before = m_sentinels;
    emitFrom(from, "/test", "test.Sentinel", "Done", {});
    // One sentinel on each bus; on each, signals arrive in the order sent.
    QTRY_COMPARE(m_sentinels, before + 2);
}

void TestSessionWatch::reactsToSignals_data()
{
    QTest::addColumn<QString>("sender"); // "logind", or "other" for any other program
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<bool>("locks");

    const QString freedesktop = "org.freedesktop.ScreenSaver";
    const QString gnome = "org.gnome.ScreenSaver";
    const QString manager = "org.freedesktop.login1.Manager";
    const QString session = "org.freedesktop.login1.Session";
    QTest::newRow("screen saver starts") << "other" << "/org/freedesktop/ScreenSaver" << freedesktop
                                         << "ActiveChanged" << QVariantList{true} << true;
    QTest::newRow("screen saver starts, at /ScreenSaver")
            << "other" << "/ScreenSaver" << freedesktop << "ActiveChanged" << QVariantList{true}
            << true;
    QTest::newRow("GNOME screen saver starts") << "other" << "/org/gnome/ScreenSaver" << gnome
                                               << "ActiveChanged" << QVariantList{true} << true;
    QTest::newRow("screen saver ends") << "other" << "/org/freedesktop/ScreenSaver" << freedesktop
                                       << "ActiveChanged" << QVariantList{false} << false;
    QTest::newRow("GNOME screen saver ends") << "other" << "/org/gnome/ScreenSaver" << gnome
                                             << "ActiveChanged" << QVariantList{false} << false;
    QTest::newRow("going to sleep") << "logind" << Login1Path << manager << "PrepareForSleep"
                                    << QVariantList{true} << true;
    QTest::newRow("waking up") << "logind" << Login1Path << manager << "PrepareForSleep"
                               << QVariantList{false} << false;
    QTest::newRow("sleep said by another program") << "other" << Login1Path << manager
                                                   << "PrepareForSleep" << QVariantList{true}
                                                   << false;
    QTest::newRow("this session locks") << "logind" << ThisSession << session << "Lock"
                                        << QVariantList{} << true;
    QTest::newRow("another session locks") << "logind" << OtherSession << session << "Lock"
                                           << QVariantList{} << false;
    QTest::newRow("this session unlocks") << "logind" << ThisSession << session << "Unlock"
                                          << QVariantList{} << false;
}

void TestSessionWatch::reactsToSignals()
{
    QFETCH(QString, sender);
    QFETCH(QString, path);
    QFETCH(QString, interface);
    QFETCH(QString, name);
    QFETCH(QVariantList, args);
    QFETCH(bool, locks);

    SessionWatch watch;
    QSignalSpy watching(&watch, &SessionWatch::watching);
    QSignalSpy lockRequested(&watch, &SessionWatch::lockRequested);
    QVERIFY(watching.wait());
    QDBusConnection from = sender == u"logind" ? QDBusConnection("logind")
                                               : QDBusConnection::connectToBus(m_address, "emitter");
    QVERIFY(from.isConnected());
    emitFrom(from, path, interface, name, args);
    settle(from);
    QCOMPARE(lockRequested.count(), locks ? 1 : 0);
}

void TestSessionWatch::windowLocks_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("compatible") << "compatible";
    QTest::newRow("sealed") << "sealed";
}

// The window locks as Ctrl+L locks it, in either format, keeping what the
// edit panel holds.
void TestSessionWatch::windowLocks()
{
    QFETCH(QString, format);
    GuiFixture f;
    const QString password = "watch pw";
    if (format == u"compatible") {
        f.writeStore({"Alpha|ann|pa|alpha.example"}, password);
    } else {
        const auto key = StoreKey::Create(StoreFormat::Sealed, password);
        QVERIFY(key.ok());
        QVERIFY(SharedState(f.dir.path())
                        .WriteEncryptedFile(
                                DataReader::LoadPlainLines({"Alpha|ann|pa|alpha.example"}).entries,
                                key.value())
                        .ok());
    }
    f.start();
    auto *watch = f.main().findChild<SessionWatch *>();
    QVERIFY(watch);
    QSignalSpy watching(watch, &SessionWatch::watching);
    f.unlock(password);
    QTRY_VERIFY(f.main().isVisible());
    f.click("Add");
    f.mainChild<QLineEdit>("ePwd")->setText("typed, not saved");
    if (watching.isEmpty())
        QVERIFY(watching.wait());

    QDBusConnection emitter = QDBusConnection::connectToBus(m_address, "emitter");
    emitFrom(emitter, "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", {true});
    QTRY_VERIFY(f.main().IsLocked());
    QVERIFY(!f.main().isVisible());
    QVERIFY(f.login().isVisible());
    QCOMPARE(f.login().StartMode(), 0);

    f.unlock(password);
    QTRY_VERIFY(!f.main().IsLocked());
    QCOMPARE(f.mainChild<QLineEdit>("ePwd")->text(), QString("typed, not saved"));
}

QTEST_MAIN(TestSessionWatch)
#include "tst_sessionwatch.moc"
