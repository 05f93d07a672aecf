// What the window says in its status line.
#include "ui/Main.h"

#include "ui/StatusLines.h"

void Main::ShowStatus(const QString &text)
{
    m_lines->Say(text);
}
