#pragma once

#include <QWidget>

#include <utility>

class QLabel;

// Controls outside a panel's frame that belong to it, in the strip below the
// bottom buttons: the entry's notes on the left and its one-time password in
// a column on the right, each under a caption. The strip is shown while the
// panel is and hidden while it is hidden.
class PanelStrip : public QWidget {
    Q_OBJECT
public:
    PanelStrip(QWidget *panel, QWidget *parent);

    // The captions over the notes and over the one-time column.
    std::pair<QLabel *, QLabel *> AddCaptions(const QString &notesName, const QString &notesText,
                                              const QString &otpName, const QString &otpText);
    // Places the strip at where and its captions, the one-time column from
    // column on; returns where the notes box goes.
    QRect Place(const QRect &where, int column);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_panel;
    QLabel *m_notesCaption = nullptr;
    QLabel *m_otpCaption = nullptr;
};
