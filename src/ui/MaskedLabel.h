#pragma once

#include <QLabel>
#include <QString>

// A label that holds a secret and shows it masked until it is revealed. Its
// caption is the secret itself; the shown text is only a mask of it.
class MaskedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    void SetRevealed(bool revealed);

private:
    void refresh();

    QString m_caption;
    bool m_revealed = false;
};
