#pragma once

#include <QLabel>
#include <QString>
#include <QTimer>

#include <chrono>

// The window's status line: one line that is never cut off (a message too long
// for it ends in "…" and shows whole in its tooltip), and that clears itself a
// while after it was set, unless it is held, as a copy's countdown is. Screen
// readers find it as a status bar named "Status" whose description is the
// message, and hear of each change. text() is always the whole message.
//
// setText and clear hide QLabel's own on purpose: every message set through a
// StatusLine pointer clears itself in time.
class StatusLine : public QLabel {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultClearDelay{10'000};

    explicit StatusLine(QWidget *parent = nullptr);

    // Shows text until it is replaced or the delay has passed.
    void setText(const QString &text);
    // Shows text until it is replaced.
    void Hold(const QString &text);
    void clear();

    // For tests only: how long a message stays.
    void SetClearDelay(std::chrono::milliseconds delay) { m_clearDelay = delay; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void put(const QString &text, bool clearLater);
    QString shownText() const;
    void refreshTip();

    std::chrono::milliseconds m_clearDelay = DefaultClearDelay;
    QTimer m_clearTimer;
};
