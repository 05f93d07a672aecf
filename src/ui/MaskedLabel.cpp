#include "ui/MaskedLabel.h"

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

void MaskedLabel::refresh()
{
    // A fixed-length mask: the length of a password is itself a hint.
    setText(m_revealed ? m_caption
                       : (m_caption.isEmpty() ? QString() : QString(8, QChar(0x2022))));
}
