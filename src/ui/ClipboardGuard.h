#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

// Puts a secret on the clipboard and takes it off again: after a delay, or at
// once when asked (the program ends or locks), but only while the clipboard
// still holds what was put there; someone else's later copy is never touched.
// The copy carries the hint that desktop clipboard managers read as "a
// password: keep it out of the history".
class ClipboardGuard : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultDelay{20'000};
    static constexpr const char *HintFormat = "x-kde-passwordManagerHint";

    explicit ClipboardGuard(QObject *parent = nullptr);
    ~ClipboardGuard() override;

    // For tests only: how long a copy stays.
    void SetClearDelay(std::chrono::milliseconds delay) { m_delay = delay; }
    std::chrono::milliseconds ClearDelay() const { return m_delay; }

    // what names the value in the status line ("Password"); the value itself
    // is never shown.
    void Copy(const QString &text, const QString &what);
    // Clears the clipboard now if it still holds our copy.
    void ClearNow();
    bool HoldsOurCopy() const;
    // True from a copy until it is cleared or replaced: the status line then
    // counts down.
    bool IsCountingDown() const { return m_active; }

signals:
    // One line for the status strip; empty when there is nothing to say.
    void statusChanged(const QString &status);

private:
    void tick();
    void expire();
    void stop();

    std::chrono::milliseconds m_delay = DefaultDelay;
    QString m_copied;
    QString m_what;
    bool m_active = false;
    QDeadlineTimer m_deadline;
    QTimer m_expiry;
    QTimer m_ticker;
};
