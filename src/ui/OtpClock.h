#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class QTimer;
class QWidget;

// The clock that one-time codes are computed at, and its tick: at each turn
// of the second while a part of the window has a code to show and the window
// is shown. The parts refresh their codes at each tick.
class OtpClock : public QObject {
    Q_OBJECT
public:
    explicit OtpClock(QWidget *window);

    // For tests only: the clock, in milliseconds since 1970.
    void Set(std::function<qint64()> msecsSinceEpoch);
    qint64 NowMs() const { return m_clock(); }
    // Refreshes every code now.
    void Tick() { emit ticked(); }
    // Whether part has a code to show: the next tick comes as the clock
    // turns to the next second while one has and the window is shown.
    void Need(const QObject *part, bool needed);
    void Stop();

    // The code in two halves, easier to read and type: "287 082".
    static QString Grouped(const QString &code);

signals:
    void ticked();

private:
    QWidget *m_window;
    std::function<qint64()> m_clock;
    QTimer *m_timer;
    QSet<const QObject *> m_needing;
};
