#include "platform/SessionWatch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QThread>

namespace {

const QString Login1 = QStringLiteral("org.freedesktop.login1");
const QString Login1Path = QStringLiteral("/org/freedesktop/login1");
// The session's path comes from logind; a hung logind must not keep the
// watch's thread, and the program's end that waits for it, for long.
constexpr int SessionLookupMs = 3000;

} // namespace

SessionWatch::SessionWatch(QObject *parent, Begin begin) : QObject(parent)
{
    m_thread.reset(QThread::create([this] { subscribe(); }));
    m_thread->setObjectName(QStringLiteral("SessionWatch"));
    if (begin == Begin::Now)
        Start();
}

void SessionWatch::Start()
{
    if (!m_thread->isRunning() && !m_thread->isFinished())
        m_thread->start();
}

SessionWatch::~SessionWatch()
{
    m_thread->wait();
}

// Runs on the watch's thread; the slots run on the object's own thread.
void SessionWatch::subscribe()
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        // Desktops emit these from differing objects and bus names: the
        // interface alone tells the signal.
        for (const QString &screenSaver :
             {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver")})
            session.connect(QString(), QString(), screenSaver, QStringLiteral("ActiveChanged"), this,
                            SLOT(onActiveChanged(bool)));
    }
    QDBusConnection system = QDBusConnection::systemBus();
    if (system.isConnected()) {
        system.connect(Login1, Login1Path, QStringLiteral("org.freedesktop.login1.Manager"),
                       QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
        QDBusMessage ask = QDBusMessage::createMethodCall(
                Login1, Login1Path, QStringLiteral("org.freedesktop.login1.Manager"),
                QStringLiteral("GetSession"));
        ask << QStringLiteral("auto");
        const QDBusMessage reply = system.call(ask, QDBus::Block, SessionLookupMs);
        // Outside a login session there is no session to watch.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            const QString path = reply.arguments().constFirst().value<QDBusObjectPath>().path();
            if (!path.isEmpty())
                system.connect(Login1, path, QStringLiteral("org.freedesktop.login1.Session"),
                               QStringLiteral("Lock"), this, SLOT(onSessionLock()));
        }
    }
    // Emitted on the object's own thread, so that a receiver connected right
    // after construction never misses it.
    QMetaObject::invokeMethod(this, &SessionWatch::watching, Qt::QueuedConnection);
}

void SessionWatch::onActiveChanged(bool active)
{
    if (active)
        emit lockRequested();
}

void SessionWatch::onPrepareForSleep(bool sleeping)
{
    if (sleeping)
        emit lockRequested();
}

void SessionWatch::onSessionLock()
{
    emit lockRequested();
}
