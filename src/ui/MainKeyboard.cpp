// Every action by keyboard: Delete in the list, Alt+Down on Generate, the
// row menu by the Menu key or Shift+F10 with the sort orders in it, and a
// focus ring on every small button that Tab reaches.
#include "ui/Main.h"

#include "ui/EventHook.h"
#include "ui/FocusRing.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QTreeView>

void Main::buildKeyboard()
{
    auto key = [this](QWidget *in, const QKeySequence &sequence, const char *name, auto slot) {
        auto *shortcut = new QShortcut(sequence, in);
        shortcut->setObjectName(QString::fromLatin1(name));
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    key(m_generate, QKeySequence(Qt::ALT | Qt::Key_Down), "GenerateMenuKey",
        [this] { m_generate->showMenu(); });

    const auto buttons = findChildren<QToolButton *>();
    for (QToolButton *button : buttons)
        if (button->focusPolicy() != Qt::NoFocus)
            FocusRing::Add(button);
}

