#include "ui/EntryList.h"

#include "ui/EventHook.h"
#include "ui/FormParts.h"
#include "ui/PassFilterModel.h"
#include "ui/PassListModel.h"
#include "ui/Twips.h"

#include <QAction>
#include <QActionGroup>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>
#include <QTreeView>

EntryList::EntryList(QWidget *window, QWidget *strip, ShownKey shownKey)
    : QObject(window), m_shownKey(std::move(shownKey))
{
    m_model = new PassListModel(this);
    m_view = new PassFilterModel(this);
    m_view->setSourceModel(m_model);
    m_list = FormParts::place(new QTreeView(window), QStringLiteral("PassList"),
                              Twips::Rect(120, 120, 1815, 3135));
    m_list->setModel(m_view);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setItemsExpandable(false);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->header()->setStretchLastSection(true);
    // A click on "Item" cycles A to Z, Z to A, stored order (column -1).
    m_list->header()->setSortIndicatorClearable(true);
    m_list->header()->setSortIndicator(-1, Qt::AscendingOrder);
    m_list->setSortingEnabled(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setAccessibleName(QStringLiteral("Entries"));
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &EntryList::onRowChanged);
    connect(m_list, &QTreeView::customContextMenuRequested, this, &EntryList::openRowMenu);
    // A double click copies the row's password.
    connect(m_list, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        chooseUnlessShown(keyAt(index));
        emit copyRequested(EntryField::PassWord);
    });
    buildFind(strip);
    buildRowMenu(window);
    buildKeys(window);
}

void EntryList::buildFind(QWidget *strip)
{
    m_findLabel = new QLabel(QStringLiteral("&Find:"), strip);
    m_findLabel->setObjectName(QStringLiteral("FindLabel"));
    m_find = new QLineEdit(strip);
    m_find->setObjectName(QStringLiteral("Find"));
    m_find->setPlaceholderText(QStringLiteral("Ctrl+F"));
    m_find->setToolTip(QStringLiteral("Shows the entries whose site, user name, address or notes "
                                      "hold this text. Down or Enter: to the list; Escape: all "
                                      "entries."));
    m_find->setAccessibleName(QStringLiteral("Find"));
    m_findLabel->setBuddy(m_find);
    connect(m_find, &QLineEdit::textChanged, this, &EntryList::onFindChanged);
    EventHook::On(m_find, QEvent::KeyPress, [this](QEvent *event) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // With text selected, the find box copies it as any text box does.
        if (key->matches(QKeySequence::Copy) && !m_find->hasSelectedText()) {
            copyFindMatch();
            return true;
        }
        return !(key->modifiers() & ~Qt::KeypadModifier) && onFindKey(key->key());
    });
}

void EntryList::AddFindClearButton()
{
    if (m_find->isClearButtonEnabled())
        return;
    m_find->setClearButtonEnabled(true);
    for (QToolButton *clear : m_find->findChildren<QToolButton *>())
        clear->setAccessibleName(QStringLiteral("Clear the find text"));
}

void EntryList::buildRowMenu(QWidget *window)
{
    m_rowMenu = new QMenu(window);
    m_rowMenu->setObjectName(QStringLiteral("RowMenu"));
    auto item = [this](const QString &text, const char *name, auto slot) {
        QAction *a = m_rowMenu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The keys are shown, not bound: the window's shortcuts do the binding.
    m_copyPassword = item(QStringLiteral("Copy &Password\tCtrl+C"), "CopyPasswordAction",
                          [this] { emit copyRequested(EntryField::PassWord); });
    m_copyUserName = item(QStringLiteral("Copy &User Name\tCtrl+B"), "CopyUserNameAction",
                          [this] { emit copyRequested(EntryField::UserName); });
    m_copyAddress = item(QStringLiteral("Copy &Address\tCtrl+U"), "CopyAddressAction",
                         [this] { emit copyRequested(EntryField::URL); });
    m_openAddress = item(QStringLiteral("&Open Address\tCtrl+Shift+U"), "OpenAddressAction",
                         [this] { emit openAddressRequested(); });
    m_copyCode = item(QStringLiteral("Copy One-time &Code\tCtrl+T"), "CopyCodeAction",
                      [this] { emit copyCodeRequested(); });
    m_rowMenu->addSeparator();
    m_lock = item(QStringLiteral("&Lock\tCtrl+L"), "LockAction", [this] { emit lockRequested(); });
    connect(m_rowMenu, &QMenu::aboutToShow, this, &EntryList::rowMenuOpening);
    buildSortOrders();
}

void EntryList::EnableRowActions(const PassItem *shown, bool canLock)
{
    m_copyPassword->setEnabled(shown && !shown->PassWord.isEmpty());
    m_copyUserName->setEnabled(shown && !shown->UserName.isEmpty());
    m_copyAddress->setEnabled(shown && !shown->URL.isEmpty());
    m_openAddress->setEnabled(shown && !shown->URL.isEmpty());
    m_copyCode->setEnabled(shown && !shown->Otp.isEmpty());
    m_lock->setEnabled(canLock);
}

// The three orders a click on the "Item" header cycles through.
void EntryList::buildSortOrders()
{
    m_rowMenu->addSeparator();
    QMenu *sort = m_rowMenu->addMenu(QStringLiteral("&Sort"));
    sort->setObjectName(QStringLiteral("SortMenu"));
    auto *orders = new QActionGroup(sort);
    QHeaderView *header = m_list->header();
    auto order = [&](const QString &text, const char *name, int column, Qt::SortOrder direction) {
        QAction *a = sort->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        orders->addAction(a);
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

void EntryList::buildKeys(QWidget *window)
{
    auto *find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), window);
    find->setObjectName(QStringLiteral("FindKey"));
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        m_find->setFocus(Qt::ShortcutFocusReason);
        m_find->selectAll();
    });
    auto key = [this](const QKeySequence &sequence, const char *name, auto slot) {
        auto *shortcut = new QShortcut(sequence, m_list);
        shortcut->setObjectName(QString::fromLatin1(name));
        shortcut->setContext(Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    key(QKeySequence(Qt::Key_Delete), "DeleteKey", [this] { emit deleteRequested(); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_F10), "RowMenuKey", [this] { openRowMenuAtCurrentRow(); });
    // The Menu key arrives as a context menu event: the menu opens at the
    // current row, wherever the mouse is.
    EventHook::On(m_list, QEvent::ContextMenu, [this](QEvent *event) {
        if (static_cast<QContextMenuEvent *>(event)->reason() != QContextMenuEvent::Keyboard)
            return false;
        openRowMenuAtCurrentRow();
        return true;
    });
}

QString EntryList::keyAt(const QModelIndex &viewIndex) const
{
    return m_model->KeyAt(m_view->mapToSource(viewIndex).row());
}

void EntryList::chooseUnlessShown(const QString &key)
{
    const std::optional<QString> shown = m_shownKey();
    if (!shown || *shown != key)
        emit chosen(key);
}

void EntryList::setCurrentQuietly(const QModelIndex &index)
{
    m_refilling = true;
    if (index.isValid())
        m_list->setCurrentIndex(index);
    else
        m_list->selectionModel()->clear();
    m_refilling = false;
}

void EntryList::Refill(const PassCol &entries)
{
    m_refilling = true;
    m_model->Refill(entries);
    if (m_view->rowCount() > 0)
        m_list->setCurrentIndex(m_view->index(0, 0));
    m_refilling = false;
}

std::optional<QString> EntryList::CurrentKey() const
{
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid())
        return std::nullopt;
    return keyAt(current);
}

void EntryList::SelectRow(const QString &key)
{
    const int row = m_model->RowOfKey(key);
    const QModelIndex index = row < 0 ? QModelIndex() : m_view->mapFromSource(m_model->index(row));
    setCurrentQuietly(index);
    if (index.isValid())
        m_list->scrollTo(index);
}

void EntryList::FocusList()
{
    // Not the next control in the Tab order: the keys act on the list again.
    m_list->setFocus(Qt::OtherFocusReason);
}

void EntryList::onRowChanged()
{
    if (m_refilling)
        return;
    const QModelIndex current = m_list->currentIndex();
    if (current.isValid())
        emit chosen(keyAt(current));
}

void EntryList::onFindChanged(const QString &text)
{
    m_refilling = true;
    m_view->SetNeedle(text);
    m_refilling = false;
    if (text.isEmpty()) {
        // Every entry again; the one shown stays shown and selected, and
        // after a find without a match the first is.
        if (const std::optional<QString> shown = m_shownKey()) {
            SelectRow(*shown);
        } else if (m_view->rowCount() > 0) {
            setCurrentQuietly(m_view->index(0, 0));
            emit chosen(keyAt(m_view->index(0, 0)));
        }
        return;
    }
    if (m_view->rowCount() == 0) {
        // As with an empty list: no entry is shown for Edit and Delete to act on.
        setCurrentQuietly(QModelIndex());
        emit choseNone();
        emit said(QStringLiteral("No entry holds this text."));
        return;
    }
    const QModelIndex first = m_view->index(0, 0);
    setCurrentQuietly(first);
    m_list->scrollTo(first);
    emit chosen(keyAt(first));
    emit said(m_view->rowCount() == 1
                      ? QStringLiteral("1 entry holds this text.")
                      : QStringLiteral("%1 entries hold this text.").arg(m_view->rowCount()));
}

// Down or Enter: to the list; Escape: every entry again.
bool EntryList::onFindKey(int key)
{
    switch (key) {
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!m_list->currentIndex().isValid() && m_view->rowCount() > 0)
            m_list->setCurrentIndex(m_view->index(0, 0));
        FocusList();
        return true;
    case Qt::Key_Escape:
        m_find->clear();
        emit said(QString());
        return true;
    default:
        return false;
    }
}

// Ctrl+C in the find box: the shown entry's password, as long as the find
// keeps it in the list.
void EntryList::copyFindMatch()
{
    const std::optional<QString> shown = m_shownKey();
    if (!shown)
        return;
    const int row = m_model->RowOfKey(*shown);
    if (row < 0 || !m_view->mapFromSource(m_model->index(row)).isValid()) {
        emit said(QStringLiteral("No entry holds this text."));
        return;
    }
    emit copyRequested(EntryField::PassWord);
}

void EntryList::openRowMenu(const QPoint &pos)
{
    const QModelIndex index = m_list->indexAt(pos);
    if (!index.isValid())
        return;
    if (m_list->currentIndex() != index)
        m_list->setCurrentIndex(index);
    chooseUnlessShown(keyAt(index));
    m_rowMenu->popup(m_list->viewport()->mapToGlobal(pos));
}

void EntryList::openRowMenuAtCurrentRow()
{
    const QModelIndex current = m_list->currentIndex();
    if (!current.isValid())
        return;
    m_list->scrollTo(current);
    openRowMenu(m_list->visualRect(current).center());
}

void EntryList::PlaceList(const QRect &where)
{
    m_list->setGeometry(where);
}

void EntryList::PlaceFind(int left, int right)
{
    const int labelWidth = m_findLabel->sizeHint().width();
    const int findLeft = left + labelWidth + 3;
    m_findLabel->setGeometry(left, 5, labelWidth, 17);
    m_find->setGeometry(findLeft, 2, right + 1 - findLeft, 21);
}

QWidget *EntryList::List() const
{
    return m_list;
}

QWidget *EntryList::FindBox() const
{
    return m_find;
}
