#include "ui/Main.h"

#include "platform/PlatformServices.h"
#include "startup/SharedState.h"
#include "ui/AppIcon.h"
#include "ui/AppTitle.h"
#include "ui/ClickableLabel.h"
#include "ui/ClipboardGuard.h"
#include "ui/EntryList.h"
#include "ui/FormParts.h"
#include "ui/MainGeometry.h"
#include "ui/MaskedLabel.h"
#include "ui/PlainText.h"
#include "ui/StatusLines.h"
#include "ui/WindowFont.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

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

    m_lines = new StatusLines(this);
    m_list = new EntryList(this, m_lines->Strip(), [this] { return m_displayedKey; });
    connect(m_list, &EntryList::chosen, this, &Main::DisplayItem);
    connect(m_list, &EntryList::choseNone, this, &Main::clearDetailPanel);
    connect(m_list, &EntryList::said, m_lines, &StatusLines::Say);
    connect(m_list, &EntryList::rowMenuOpening, this,
            [this] { m_list->EnableRowActions(displayedItem().get(), CanLock()); });
    connect(m_list, &EntryList::copyRequested, this, &Main::copyField);
    connect(m_list, &EntryList::openAddressRequested, this, &Main::onUrlClicked);
    connect(m_list, &EntryList::copyCodeRequested, this, [this] {
        if (const PassCol::ItemPtr item = displayedItem())
            copyCode(item->Otp);
    });
    connect(m_list, &EntryList::lockRequested, this, &Main::requestLock);
    // As a click on Delete: only while the detail panel shows an entry.
    connect(m_list, &EntryList::deleteRequested, this, [this] {
        if (!m_frame1->isHidden() && m_delete->isEnabled())
            onDelete();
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
    buildNotesStrips();
    watchSession();
    buildEditedCopies();
    buildKeyboard();
    buildFileFollow();

    const QSize opening(DesignSize.width(), DesignSize.height() + NotesStripHeight + StripRowHeight);
    setMinimumSize(opening);
    resize(opening);
    layoutForSize();

    setTabOrder();
    nameControls();
    clearDetailPanel();
    m_list->FocusList();
}

void Main::SetEncryptFileButton()
{
    m_create->setText(m_state.IsEncrypted ? QStringLiteral("&Change Encryption Password")
                                          : QStringLiteral("&Create Encrypted File"));
}

void Main::UpdatePassList()
{
    m_list->Refill(m_state.PassData);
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
    if (const std::optional<QString> key = m_list->CurrentKey())
        DisplayItem(*key);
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

PassCol::ItemPtr Main::displayedItem() const
{
    if (!m_displayedKey)
        return nullptr;
    const auto found = m_state.PassData.Item(*m_displayedKey);
    return found ? found.value() : nullptr;
}
