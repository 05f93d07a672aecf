#pragma once

#include <QObject>
#include <QString>

class ClipboardGuard;
class QLabel;
class QWidget;
class StatusLine;

// The strip at the window's foot: the status line, which says what a command
// did and clears itself after a while, and below it the notice line, which
// stays until replaced. The strip also carries the find box and the notice's
// action, which their own parts make and this one places.
class StatusLines : public QObject {
    Q_OBJECT
public:
    explicit StatusLines(QWidget *window);

    // The parent of what other parts put in the strip.
    QWidget *Strip() const { return m_strip; }

    // A message in the status line until replaced or a while has passed;
    // empty text clears the line.
    void Say(const QString &text);
    // A copy's countdown stays until the copy is cleared; what is said then
    // goes after a while, like any other message.
    void Follow(ClipboardGuard *clipboard);

    // Shows text in the notice line, its tooltip the whole text; empty text
    // hides the line.
    void SetNotice(const QString &text);
    void SetNoticeTip(const QString &tip);
    bool HasNotice() const;
    QString Notice() const;
    // A button at the right end of the notice line, shown by its owner.
    void SetNoticeAction(QWidget *action) { m_action = action; }

    // The strip's height: the status row, and the notice row while there is one.
    int Height() const;
    // Lays the strip out from top down, across the window's width; the
    // status line starts at statusLeft, the notice line at margin.
    void Place(int top, int width, int margin, int statusLeft);

signals:
    // The notice row came (change > 0), went (change < 0) or stayed (0).
    void noticeRowChanged(int change);

private:
    QWidget *m_strip;
    StatusLine *m_status;
    QLabel *m_notice;
    QWidget *m_action = nullptr;
};
