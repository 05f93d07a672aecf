#pragma once

#include <QObject>

#include <memory>

class QThread;

// Watches the desktop session over D-Bus and asks for a lock when the screen
// locks or the machine goes to sleep: ActiveChanged(true) of the
// org.freedesktop.ScreenSaver and org.gnome.ScreenSaver interfaces on the
// session bus; logind's Lock of this session and PrepareForSleep(true) on
// the system bus. A bus or service that is missing is simply not watched.
class SessionWatch : public QObject {
    Q_OBJECT
public:
    enum class Begin { Now, Later };
    // Subscribes on a thread of its own, so that a slow or missing bus never
    // holds up the window: at once, or at Start() when the window is up.
    explicit SessionWatch(QObject *parent = nullptr, Begin begin = Begin::Now);
    void Start();
    ~SessionWatch() override;

signals:
    void lockRequested();
    // The subscriptions are in place, for each bus and service found.
    void watching();

private slots:
    void onActiveChanged(bool active);
    void onPrepareForSleep(bool sleeping);
    void onSessionLock();

private:
    void subscribe();

    std::unique_ptr<QThread> m_thread;
};
