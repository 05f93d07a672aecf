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
    // As a click on Delete: only while the detail panel shows an entry.
    key(m_passList, QKeySequence(Qt::Key_Delete), "DeleteKey", [this] {
        if (!m_frame1->isHidden() && m_delete->isEnabled())
            onDelete();
    });
    key(m_generate, QKeySequence(Qt::ALT | Qt::Key_Down), "GenerateMenuKey",
        [this] { m_generate->showMenu(); });
    key(m_passList, QKeySequence(Qt::SHIFT | Qt::Key_F10), "RowMenuKey",
        [this] { openRowMenuAtCurrentRow(); });
    // The Menu key arrives as a context menu event: the menu opens at the
    // current row, wherever the mouse is.
    EventHook::On(m_passList, QEvent::ContextMenu, [this](QEvent *event) {
        if (static_cast<QContextMenuEvent *>(event)->reason() != QContextMenuEvent::Keyboard)
            return false;
        openRowMenuAtCurrentRow();
        return true;
    });
    buildSortOrders();

    const auto buttons = findChildren<QToolButton *>();
    for (QToolButton *button : buttons)
        if (button->focusPolicy() != Qt::NoFocus)
            FocusRing::Add(button);
}

void Main::openRowMenuAtCurrentRow()
{
    const QModelIndex current = m_passList->currentIndex();
    if (!current.isValid())
        return;
    m_passList->scrollTo(current);
    onRowMenu(m_passList->visualRect(current).center());
}

// The three orders a click on the "Item" header cycles through.
void Main::buildSortOrders()
{
    m_rowMenu->addSeparator();
    QMenu *sort = m_rowMenu->addMenu(QStringLiteral("&Sort"));
    sort->setObjectName(QStringLiteral("SortMenu"));
    m_sortOrders = new QActionGroup(sort);
    QHeaderView *header = m_passList->header();
    auto order = [&](const QString &text, const char *name, int column, Qt::SortOrder direction) {
        QAction *a = sort->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        m_sortOrders->addAction(a);
        connect(a, &QAction::triggered, this,
                [header, column, direction] { header->setSortIndicator(column, direction); });
        connect(m_rowMenu, &QMenu::aboutToShow, a, [a, header, column, direction] {
            const bool stored = header->sortIndicatorSection() < 0;
            a->setChecked(column < 0 ? stored
                                     : !stored && header->sortIndicatorOrder() == direction);
        });
    };
    order(QStringLiteral("&A to Z"), "SortAscending", 0, Qt::AscendingOrder);
    order(QStringLiteral("&Z to A"), "SortDescending", 0, Qt::DescendingOrder);
    order(QStringLiteral("&Stored order"), "SortStored", -1, Qt::AscendingOrder);
}
