#include "ui/ClipboardGuard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

ClipboardGuard::ClipboardGuard(QObject *parent) : QObject(parent)
{
    m_expiry.setSingleShot(true);
    m_ticker.setSingleShot(true);
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_expiry, &QTimer::timeout, this, &ClipboardGuard::expire);
    connect(&m_ticker, &QTimer::timeout, this, &ClipboardGuard::tick);
}

ClipboardGuard::~ClipboardGuard()
{
    // Also the last chance before the program ends: on X11 an owner that quits
    // hands its clipboard to the clipboard manager, which would keep it.
    if (m_active && QGuiApplication::instance())
        ClearNow();
}

void ClipboardGuard::Copy(const QString &text, const QString &what)
{
    auto *data = new QMimeData;
    data->setText(text);
    data->setData(QString::fromLatin1(HintFormat), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    m_copied = text;
    m_what = what;
    m_active = true;
    m_deadline.setRemainingTime(m_delay, Qt::PreciseTimer);
    m_expiry.start(m_delay);
    tick();
}

bool ClipboardGuard::HoldsOurCopy() const
{
    if (!m_active)
        return false;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return data && data->hasText() && data->text() == m_copied;
}

void ClipboardGuard::ClearNow()
{
    if (!m_active)
        return;
    const bool ours = HoldsOurCopy();
    if (ours)
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    stop();
    emit statusChanged(ours ? QStringLiteral("The clipboard has been cleared.") : QString());
}

void ClipboardGuard::tick()
{
    if (!m_active)
        return;
    if (!HoldsOurCopy()) {
        // Something else was copied since: it is not ours to clear.
        stop();
        emit statusChanged(QString());
        return;
    }
    // The whole seconds left, rounded up; the next tick comes just after the
    // count drops by one.
    const qint64 ms = qMax<qint64>(0, m_deadline.remainingTime());
    const qint64 seconds = qMax<qint64>(1, (ms + 999) / 1000);
    emit statusChanged(QStringLiteral("%1 copied; the clipboard clears in %2 s.").arg(m_what).arg(seconds));
    if (seconds > 1)
        m_ticker.start(int(ms - (seconds - 1) * 1000 + 1));
}

void ClipboardGuard::expire()
{
    ClearNow();
}

void ClipboardGuard::stop()
{
    m_active = false;
    m_copied.clear();
    m_expiry.stop();
    m_ticker.stop();
}
