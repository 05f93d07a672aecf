#include "ui/Main.h"

#include "crypto/PasswordGenerator.h"
#include "platform/FileWatch.h"
#include "platform/SessionWatch.h"
#include "startup/SharedState.h"
#include "ui/ClipboardGuard.h"
#include "ui/MaskedLabel.h"
#include "ui/PassFilterModel.h"
#include "ui/PassListModel.h"
#include "ui/StatusLines.h"
#include "ui/StrengthLabel.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QTreeView>

// The window's everyday use beyond viewing and editing: copying to the
// clipboard, finding, sorting, generating, locking, and the keys for them.

void Main::buildShortcuts()
{
    auto key = [this](const QKeySequence &sequence, const char *name, auto slot) {
        auto *shortcut = new QShortcut(sequence, this);
        shortcut->setObjectName(QString::fromLatin1(name));
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    // Inside a text box these keys keep the box's own meaning.
    key(QKeySequence(Qt::CTRL | Qt::Key_C), "CopyPasswordKey", [this] {
        if (!focusInTextBox())
            copyByKey(EntryField::PassWord);
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_B), "CopyUserNameKey", [this] {
        if (!focusInTextBox())
            copyByKey(EntryField::UserName);
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_U), "CopyAddressKey", [this] {
        if (!focusInTextBox())
            copyByKey(EntryField::URL);
    });
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U), "OpenAddressKey", [this] {
        if (!focusInTextBox())
            onUrlClicked();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_G), "GenerateKey", [this] {
        if (m_frame2->isVisible())
            generatePassword();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_H), "RevealKey", [this] { toggleReveal(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_L), "LockKey", [this] { requestLock(); });
}

// The screen locking or the machine going to sleep locks the window as Ctrl+L does.
void Main::watchSession()
{
    connect(new SessionWatch(this), &SessionWatch::lockRequested, this, &Main::requestLock);
}

bool Main::focusInTextBox() const
{
    QWidget *focus = QApplication::focusWidget();
    return qobject_cast<QLineEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus);
}

void Main::SetClipboardClearDelay(std::chrono::milliseconds delay)
{
    m_clipboard->SetClearDelay(delay);
}

void Main::copyField(EntryField field)
{
    const PassCol::ItemPtr found = displayedItem();
    if (found)
        copyFrom(*found, field);
}

void Main::copyFrom(const PassItem &item, EntryField field)
{
    const QString &value = field == EntryField::PassWord ? item.PassWord
            : field == EntryField::UserName             ? item.UserName
                                                   : item.URL;
    const QString name = field == EntryField::PassWord ? QStringLiteral("Password")
            : field == EntryField::UserName            ? QStringLiteral("User name")
                                                  : QStringLiteral("Address");
    if (value.isEmpty()) {
        m_lines->Say(QStringLiteral("This entry has no %1 to copy.").arg(name.toLower()));
        return;
    }
    m_clipboard->Copy(value, name);
}

void Main::generatePassword()
{
    const QAction *checked = m_lengths->checkedAction();
    const int length = checked ? checked->data().toInt() : PasswordGenerator::DefaultLength;
    m_ePwd->setText(PasswordGenerator::Generate(
            length, {.symbols = m_symbols->isChecked(),
                     .withoutLookalikes = m_withoutLookalikes->isChecked()}));
    m_ePwd->setFocus(Qt::OtherFocusReason);
    m_lines->Say(QStringLiteral("A new password of %1 characters is in the password box; "
                                     "Save keeps it.")
                              .arg(length));
}

// The site and the user name make a password that holds them weaker.
void Main::showPasswordStrength()
{
    m_ePwdStrength->ShowFor(m_ePwd->text(), {m_eSite->text(), m_eUserName->text()});
}

void Main::toggleReveal()
{
    if (m_frame2->isVisible())
        m_showEPwd->toggle();
    else if (m_displayedKey)
        m_showPwd->toggle();
}

void Main::maskSecrets()
{
    m_showPwd->setChecked(false);
    m_showEPwd->setChecked(false);
    m_showEOtp->setChecked(false);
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
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    m_lockedKey = m_displayedKey;
    m_lockedEPwd = m_ePwd->text();
    // setText, unlike clear, leaves no undo step that would bring the text back.
    m_ePwd->setText(QString());
    lockExtras();
    clearDetailPanel();
    m_clipboard->ClearNow();
    m_fileWatch->Stop();
    hide();
}

void Main::Unlock()
{
    if (!m_locked)
        return;
    m_locked = false;
    m_questions.Reopen();
    m_ePwd->setText(m_lockedEPwd);
    m_lockedEPwd.clear();
    unlockExtras();
    if (m_lockedKey && m_state.PassData.Contains(*m_lockedKey))
        DisplayItem(*m_lockedKey);
    else
        DisplaySelected();
    m_lockedKey.reset();
    show();
    raise();
    activateWindow();
}

void Main::hideEvent(QHideEvent *event)
{
    maskSecrets();
    m_codeTimer->stop();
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
