// What the window says in its status line.
#include "ui/Main.h"

#include "ui/ClipboardGuard.h"

void Main::ShowStatus(const QString &text)
{
    m_status->setText(text);
}

// A copy's countdown stays until the copy is cleared; what is said then goes
// after a while, like any other message.
void Main::showClipboardStatus(const QString &text)
{
    if (m_clipboard->IsCountingDown())
        m_status->Hold(text);
    else
        m_status->setText(text);
}
