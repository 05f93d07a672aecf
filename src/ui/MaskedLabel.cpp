#include "ui/MaskedLabel.h"

#include "ui/PlainText.h"
#include "ui/SecretTip.h"

#include <QEvent>

MaskedLabel::MaskedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void MaskedLabel::SetCaption(const QString &caption)
{
    m_caption = caption;
    refresh();
}

void MaskedLabel::SetRevealed(bool revealed)
{
    m_revealed = revealed;
    refresh();
}

void MaskedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refresh();
}

void MaskedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        refresh();
}

void MaskedLabel::refresh()
{
    // A fixed-length mask: the length of a password is itself a hint.
    if (!m_revealed)
        setText(m_caption.isEmpty() ? QString() : QString(8, QChar(0x2022)));
    else
        setText(PlainText::Elided(m_caption, font(), contentsRect().width()));
    const QString told = m_revealed ? m_caption : QString();
    SecretTip::Set(this, told);
    setAccessibleDescription(told);
}
