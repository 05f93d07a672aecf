#include "ui/Main.h"

#include "platform/PlatformServices.h"
#include "platform/SessionWatch.h"
#include "ui/AccessibleRoles.h"
#include "ui/AppIcon.h"
#include "ui/AppTitle.h"
#include "ui/BrowserBridge.h"
#include "ui/ClipboardGuard.h"
#include "ui/DetailPanel.h"
#include "ui/EditPanel.h"
#include "ui/EntryList.h"
#include "ui/FileFollow.h"
#include "ui/MainForm.h"
#include "ui/OtpClock.h"
#include "ui/StatusLines.h"
#include "ui/SyncCopies.h"
#include "ui/WindowFont.h"
#include "ui/WriteQuestions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>

#include <utility>

Main::Main(SharedState &state, PlatformServices &platform, QWidget *parent)
    : QWidget(parent), m_state(state), m_questions(platform), m_platform(m_questions)
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(AppTitle);
    setFont(WindowFont());
    AccessibleRoles::Install();

    m_clipboard = new ClipboardGuard(this);
    m_clock = new OtpClock(this);
    m_lines = new StatusLines(this);
    m_list = new EntryList(this, m_lines->Strip(), [this] { return m_detail->ShownKey(); });
    m_detail = new DetailPanel(this, m_state, m_platform, *m_clipboard, *m_clock);
    m_writes = new WriteQuestions(this, m_state, m_platform);
    m_follow = new FileFollow(this, m_state,
                              {.writing = [this] { return m_writes->IsWriting(); },
                               .editing = [this] { return m_edit && m_edit->Changed(); }});
    m_copies = new SyncCopies(this, m_state, m_platform, *m_writes, *m_lines, *m_follow);
    m_form = new MainForm(this, {*m_list, *m_detail, *m_lines, *m_copies});
    m_browser = new BrowserBridge(this, {.state = m_state,
                                         .questions = m_questions,
                                         .editing = [this] { return m_edit && m_edit->Changed(); },
                                         .writes = *m_writes,
                                         .lines = *m_lines,
                                         .requestLock = [this] { requestLock(); },
                                         .showEntries = [this] {
                                             SetEncryptFileButton();
                                             showEntriesAgain();
                                             followOpenEdit();
                                         }});
    connectParts();
    buildKeys();
    m_detail->Clear();
    m_list->FocusList();
}

void Main::connectParts()
{
    connect(m_form, &MainForm::createClicked, this, &Main::createRequested);
    connect(m_form, &MainForm::addClicked, this, &Main::onAdd);
    connect(m_form, &MainForm::closeClicked, this, &Main::onClose);
    m_lines->Follow(m_clipboard);
    connect(m_list, &EntryList::said, m_lines, &StatusLines::Say);
    connect(m_detail, &DetailPanel::said, m_lines, &StatusLines::Say);

    connect(m_list, &EntryList::chosen, this, &Main::DisplayItem);
    connect(m_list, &EntryList::choseNone, m_detail, &DetailPanel::Clear);
    connect(m_list, &EntryList::rowMenuOpening, this,
            [this] { m_list->EnableRowActions(m_detail->ShownItem().get(), CanLock()); });
    connect(m_list, &EntryList::copyRequested, m_detail, &DetailPanel::Copy);
    connect(m_list, &EntryList::openAddressRequested, m_detail, &DetailPanel::OpenAddress);
    connect(m_list, &EntryList::copyCodeRequested, m_detail, &DetailPanel::CopyCode);
    connect(m_list, &EntryList::lockRequested, this, &Main::requestLock);
    // As a click on Delete: only while the detail panel shows an entry.
    connect(m_list, &EntryList::deleteRequested, this, [this] {
        if (m_detail->OffersDelete())
            onDelete();
    });

    connect(m_detail, &DetailPanel::editRequested, this, &Main::onEdit);
    connect(m_detail, &DetailPanel::deleteRequested, this, &Main::onDelete);

    connect(m_writes, &WriteQuestions::fileWritten, m_follow, &FileFollow::OnWritten);
    connect(m_writes, &WriteQuestions::entriesReplaced, this, &Main::showEntriesAgain);
    connect(m_copies, &SyncCopies::entriesReplaced, this, &Main::showEntriesAgain);
    connect(m_follow, &FileFollow::adopted, this, [this] {
        showEntriesAgain();
        followOpenEdit();
    });
    connect(m_follow, &FileFollow::lookedAt, this, &Main::LookForConflictCopies);
}

// The keys that desktop keepers' users know. Inside a text box the copy keys
// keep the box's own meaning.
void Main::buildKeys()
{
    auto key = [this](const QKeySequence &sequence, const char *name, auto slot) {
        auto *shortcut = new QShortcut(sequence, this);
        shortcut->setObjectName(QString::fromLatin1(name));
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    const auto outsideTextBox = [](auto act) {
        return [act] {
            QWidget *focus = QApplication::focusWidget();
            if (!qobject_cast<QLineEdit *>(focus) && !qobject_cast<QPlainTextEdit *>(focus))
                act();
        };
    };
    key(QKeySequence(Qt::CTRL | Qt::Key_C), "CopyPasswordKey",
        outsideTextBox([this] { copyByKey(EntryField::PassWord); }));
    key(QKeySequence(Qt::CTRL | Qt::Key_B), "CopyUserNameKey",
        outsideTextBox([this] { copyByKey(EntryField::UserName); }));
    key(QKeySequence(Qt::CTRL | Qt::Key_U), "CopyAddressKey",
        outsideTextBox([this] { copyByKey(EntryField::URL); }));
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U), "OpenAddressKey",
        outsideTextBox([this] { m_detail->OpenAddress(); }));
    key(QKeySequence(Qt::CTRL | Qt::Key_T), "CopyCodeKey",
        outsideTextBox([this] { copyCodeKey(); }));
    key(QKeySequence(Qt::CTRL | Qt::Key_G), "GenerateKey", [this] {
        if (editOpen())
            m_edit->Generate();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_H), "RevealKey", [this] { toggleReveal(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_L), "LockKey", [this] { requestLock(); });
    // The screen locking or the machine going to sleep locks the window as Ctrl+L does.
    m_watch = new SessionWatch(this, SessionWatch::Begin::Later);
    connect(m_watch, &SessionWatch::lockRequested, this, &Main::requestLock);
}

// The edit panel is hidden at the start, and most starts never open it: it is
// built at its first use, in its designed place and tab order.
EditPanel &Main::edit()
{
    if (!m_edit) {
        m_edit = new EditPanel(this, m_platform, *m_clipboard, *m_clock);
        connect(m_edit, &EditPanel::said, m_lines, &StatusLines::Say);
        connect(m_edit, &EditPanel::saveRequested, this, &Main::onSave);
        connect(m_edit, &EditPanel::cancelRequested, this, &Main::onCancel);
        m_form->AddEditPanel(*m_edit);
    }
    return *m_edit;
}

void Main::BuildEditPanel()
{
    edit();
}

bool Main::editOpen() const
{
    return m_edit && m_edit->IsOpen();
}

const std::optional<QString> &Main::EditKey() const
{
    static const std::optional<QString> none;
    return m_edit ? m_edit->EditKey() : none;
}

const std::optional<QString> &Main::DisplayedKey() const
{
    return m_detail->ShownKey();
}

void Main::ShowStatus(const QString &text)
{
    m_lines->Say(text);
}

void Main::SetNotice(const QString &text)
{
    m_lines->SetNotice(text);
}

void Main::LookForConflictCopies()
{
    m_copies->Look();
}

void Main::SetClipboardClearDelay(std::chrono::milliseconds delay)
{
    m_clipboard->SetClearDelay(delay);
}

void Main::SetClock(std::function<qint64()> msecsSinceEpoch)
{
    m_clock->Set(std::move(msecsSinceEpoch));
}

bool Main::WriteEntries(PassCol &entries, StoreKey &key, const QString &whatRemains)
{
    return m_writes->WriteEntries(entries, key, whatRemains);
}

Status Main::WriteWithWait(const PassCol &entries, const StoreKey &key,
                           SharedState::Overwrite overwrite, const DiskFingerprint *asRead)
{
    return m_writes->WriteWithWait(entries, key, overwrite, asRead);
}

void Main::copyByKey(EntryField field)
{
    if (editOpen())
        m_edit->Copy(field);
    else
        m_detail->Copy(field);
}

void Main::copyCodeKey()
{
    if (editOpen())
        m_edit->CopyCode();
    else
        m_detail->CopyCode();
}

void Main::toggleReveal()
{
    if (editOpen())
        m_edit->ToggleReveal();
    else
        m_detail->ToggleReveal();
}

bool Main::CanLock() const
{
    return m_state.IsEncrypted && m_state.HasMasterPassword();
}

void Main::requestLock()
{
    if (CanLock() && !m_locked)
        emit lockRequested();
}

void Main::Lock()
{
    if (m_locked)
        return;
    m_locked = true;
    // A question left open would act on the entries when answered: it is
    // closed first, with the answer that changes nothing, and so is a menu.
    m_questions.CloseAll();
    m_browser->WindowLocked();
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    m_detail->Lock();
    if (m_edit)
        m_edit->Lock();
    m_clipboard->ClearNow();
    m_follow->Pause();
    hide();
}

void Main::Unlock()
{
    if (!m_locked)
        return;
    m_locked = false;
    m_questions.Reopen();
    m_browser->WindowUnlocked();
    m_follow->Resume();
    if (m_edit)
        m_edit->Unlock();
    if (!m_detail->Unlock())
        DisplaySelected();
    show();
    raise();
    activateWindow();
}

bool Main::MayEndLocked()
{
    if (!m_locked || !m_edit || !m_edit->Changed())
        return true;
    const QString site = m_edit->Site();
    // No is the default: a stray Enter never loses the edit. Asked of the
    // desktop itself, since the locked window's questions are closed.
    return m_questions.Desktop().Ask(
                   QStringLiteral("Quit and lose the changes to %1?")
                           .arg(site.isEmpty() ? QStringLiteral("the new entry") : site),
                   PlatformServices::MB_YESNO | PlatformServices::MB_DEFBUTTON2
                           | PlatformServices::MB_ICONWARNING,
                   AppTitle)
            == PlatformServices::IDYES;
}

void Main::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_clock->Tick();
    // Shown after a lock or at the start: followed from now on, and what
    // changed meanwhile is read once the window is up.
    m_follow->Watch();
    QMetaObject::invokeMethod(m_follow, &FileFollow::Follow, Qt::QueuedConnection);
    if (!std::exchange(m_shownOnce, true))
        QMetaObject::invokeMethod(this, &Main::finishAfterFirstShow, Qt::QueuedConnection);
}

// What the first paint does not need waits until the window is up.
void Main::finishAfterFirstShow()
{
    // Painted at five sizes and sent to the desktop: not needed to map the window.
    setWindowIcon(AppIcon());
    m_watch->Start();
    m_list->AddFindClearButton();
    m_browser->Start();
}

void Main::hideEvent(QHideEvent *event)
{
    maskSecrets();
    m_clock->Stop();
    QWidget::hideEvent(event);
}

void Main::closeEvent(QCloseEvent *event)
{
    // The close box ends the program like Close: an unsaved edit is asked
    // about, then the clipboard goes.
    if (!settleUnsavedEdit()) {
        event->ignore();
        return;
    }
    m_clipboard->ClearNow();
    QWidget::closeEvent(event);
}
