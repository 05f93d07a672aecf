#include "ui/Main.h"

#include "platform/PlatformServices.h"
#include "startup/SharedState.h"
#include "ui/AppIcon.h"
#include "ui/AppTitle.h"
#include "ui/ClickableLabel.h"
#include "ui/ClipboardGuard.h"
#include "ui/FormParts.h"
#include "ui/MainGeometry.h"
#include "ui/MaskedLabel.h"
#include "ui/PassFilterModel.h"
#include "ui/PassListModel.h"
#include "ui/PlainText.h"
#include "ui/WindowFont.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

using namespace FormParts;
using namespace MainGeometry;

Main::Main(SharedState &state, PlatformServices &platform, QWidget *parent)
    : QWidget(parent), m_state(state), m_questions(platform), m_platform(m_questions)
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(AppTitle);
    setWindowIcon(AppIcon());
    setFont(WindowFont());

    m_clipboard = new ClipboardGuard(this);

    m_model = new PassListModel(this);
    m_view = new PassFilterModel(this);
    m_view->setSourceModel(m_model);
    m_passList = place(new QTreeView(this), QStringLiteral("PassList"),
                       Twips::Rect(120, 120, 1815, 3135));
    m_passList->setModel(m_view);
    m_passList->setRootIsDecorated(false);
    m_passList->setUniformRowHeights(true);
    m_passList->setItemsExpandable(false);
    m_passList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_passList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_passList->header()->setStretchLastSection(true);
    // A click on "Item" cycles A to Z, Z to A, stored order (column -1).
    m_passList->header()->setSortIndicatorClearable(true);
    m_passList->header()->setSortIndicator(-1, Qt::AscendingOrder);
    m_passList->setSortingEnabled(true);
    m_passList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_passList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &Main::onRowChanged);
    connect(m_passList, &QTreeView::customContextMenuRequested, this, &Main::onRowMenu);
    connect(m_passList, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        if (!m_displayedKey || keyAt(index) != *m_displayedKey)
            DisplayItem(keyAt(index));
        copyField(Field::PassWord);
    });

    buildDetailPanel();
    buildEditPanel();

    m_create = button(this, QStringLiteral("Create"), QStringLiteral("&Create Encrypted File"),
                      Twips::Rect(120, 3360, 2415, 375));
    m_add = button(this, QStringLiteral("Add"), QStringLiteral("&Add"),
                   Twips::Rect(2640, 3360, 1335, 375));
    m_close = button(this, QStringLiteral("Close"), QStringLiteral("Clo&se"),
                     Twips::Rect(4080, 3360, 1335, 375));
    connect(m_create, &QPushButton::clicked, this, &Main::createRequested);
    connect(m_add, &QPushButton::clicked, this, &Main::onAdd);
    connect(m_close, &QPushButton::clicked, this, &Main::onClose);

    buildStrip();
    buildShortcuts();
    buildRowMenu();
    buildNotesStrips();
    watchSession();
    buildEditedCopies();
    buildKeyboard();
    followClipboard();
    buildFileFollow();

    const QSize opening(DesignSize.width(), DesignSize.height() + NotesStripHeight + StripRowHeight);
    setMinimumSize(opening);
    resize(opening);
    layoutForSize();

    setTabOrder();
    nameControls();
    clearDetailPanel();
    m_passList->setFocus();
}

void Main::SetEncryptFileButton()
{
    m_create->setText(m_state.IsEncrypted ? QStringLiteral("&Change Encryption Password")
                                          : QStringLiteral("&Create Encrypted File"));
}

QString Main::keyAt(const QModelIndex &viewIndex) const
{
    return m_model->KeyAt(m_view->mapToSource(viewIndex).row());
}

void Main::UpdatePassList()
{
    m_refilling = true;
    m_model->Refill(m_state.PassData);
    if (m_view->rowCount() > 0)
        m_passList->setCurrentIndex(m_view->index(0, 0));
    m_refilling = false;
}

void Main::DisplayItem(const QString &iKey)
{
    const auto found = m_state.PassData.Item(iKey);
    if (!found)
        return;
    const PassItem &item = *found.value();
    // A command that ends while the window is locked shows its entry at the unlock.
    if (m_locked) {
        m_lockedKey = item.Key;
        return;
    }
    m_displayedKey = item.Key;
    // Another entry, or the same one anew: its password starts masked.
    m_showPwd->setChecked(false);
    showValue(m_site, item.Site);
    showValue(m_userName, item.UserName);
    m_pwd->SetCaption(item.PassWord);
    const int lines = qMax(1, m_url->contentsRect().height() / m_url->fontMetrics().lineSpacing());
    const int urlWidth = m_url->contentsRect().width();
    const QString url = PlainText::ElidedLines(item.URL, m_url->font(), urlWidth, lines,
                                               urlWidth - ToolWidth - 2);
    m_url->setText(url);
    m_url->setToolTip(QString(url).remove(u'\n') == item.URL ? QString() : PlainText::Tip(item.URL));
    m_edit->setEnabled(true);
    m_delete->setEnabled(true);
    m_copyUserName->setEnabled(!item.UserName.isEmpty());
    m_copyPwd->setEnabled(!item.PassWord.isEmpty());
    m_copyUrl->setEnabled(!item.URL.isEmpty());
    showEntryExtras(&item);
}

void Main::DisplaySelected()
{
    const QModelIndex current = m_passList->currentIndex();
    if (current.isValid())
        DisplayItem(keyAt(current));
    else
        clearDetailPanel();
}

void Main::clearDetailPanel()
{
    m_displayedKey.reset();
    m_showPwd->setChecked(false);
    for (QLabel *l : {m_site, m_userName, static_cast<QLabel *>(m_url)}) {
        l->clear();
        l->setToolTip(QString());
    }
    m_pwd->SetCaption(QString());
    for (QWidget *w : std::initializer_list<QWidget *>{m_edit, m_delete, m_copyUserName, m_copyPwd, m_copyUrl})
        w->setEnabled(false);
    showEntryExtras(nullptr);
}

// Selects the row of key in the list as viewed; a row the find hides leaves
// the list without a selected row.
void Main::selectRow(const QString &key)
{
    const int row = m_model->RowOfKey(key);
    const QModelIndex index = row < 0 ? QModelIndex() : m_view->mapFromSource(m_model->index(row));
    m_refilling = true;
    if (index.isValid()) {
        m_passList->setCurrentIndex(index);
        m_passList->scrollTo(index);
    } else {
        m_passList->selectionModel()->clear();
    }
    m_refilling = false;
}

void Main::onRowChanged()
{
    if (m_refilling)
        return;
    const QModelIndex current = m_passList->currentIndex();
    if (current.isValid())
        DisplayItem(keyAt(current));
}

PassCol::ItemPtr Main::displayedItem() const
{
    if (!m_displayedKey)
        return nullptr;
    const auto found = m_state.PassData.Item(*m_displayedKey);
    return found ? found.value() : nullptr;
}
