#include "ui/OtpClock.h"

#include <QDateTime>
#include <QTimer>
#include <QWidget>

OtpClock::OtpClock(QWidget *window)
    : QObject(window), m_window(window), m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("CodeTimer"));
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &OtpClock::ticked);
}

void OtpClock::Set(std::function<qint64()> msecsSinceEpoch)
{
    m_clock = std::move(msecsSinceEpoch);
    emit ticked();
}

void OtpClock::Need(const QObject *part, bool needed)
{
    if (needed)
        m_needing.insert(part);
    else
        m_needing.remove(part);
    if (!m_needing.isEmpty() && m_window->isVisible())
        m_timer->start(int(1000 - NowMs() % 1000));
    else
        m_timer->stop();
}

void OtpClock::Stop()
{
    m_timer->stop();
}

QString OtpClock::Grouped(const QString &code)
{
    return code.left(code.size() / 2) + u' ' + code.mid(code.size() / 2);
}
