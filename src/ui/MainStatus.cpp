// What the window says in its status line.
#include "ui/Main.h"

#include "ui/ClipboardGuard.h"

void Main::ShowStatus(const QString &text)
{
    m_status->setText(text);
}

// A copy's countdown stays until the copy is cleared; what is said then goes
// after a while, like any other message. The window itself is not called: the
// guard clears the clipboard, and says so, while the window is destroyed.
void Main::followClipboard()
{
    connect(m_clipboard, &ClipboardGuard::statusChanged, m_status,
            [status = m_status, guard = m_clipboard](const QString &text) {
                if (guard->IsCountingDown())
                    status->Hold(text);
                else
                    status->setText(text);
            });
}
