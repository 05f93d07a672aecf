#pragma once

#include <QLabel>
#include <QString>

// A label that holds a secret and shows it masked until it is revealed. Its
// caption is the secret itself; the shown text is only a mask of it, or, when
// revealed, the secret as plain text, cut short with "…" to the label's width
// so it never runs under what stands beside it. Revealed, its tooltip shows
// the secret whole in a fixed-width font, and screen readers get it as the
// description; masked, neither tells it.
class MaskedLabel : public QLabel {
    Q_OBJECT
public:
    explicit MaskedLabel(QWidget *parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    void SetRevealed(bool revealed);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QString m_caption;
    bool m_revealed = false;
};
