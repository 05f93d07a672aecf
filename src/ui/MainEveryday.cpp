#include "ui/Main.h"

#include "crypto/PasswordGenerator.h"
#include "platform/FileWatch.h"
#include "platform/SessionWatch.h"
#include "startup/SharedState.h"
#include "ui/ClipboardGuard.h"
#include "ui/MaskedLabel.h"
#include "ui/PassFilterModel.h"
#include "ui/PassListModel.h"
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
            copyByKey(Field::PassWord);
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_B), "CopyUserNameKey", [this] {
        if (!focusInTextBox())
            copyByKey(Field::UserName);
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_U), "CopyAddressKey", [this] {
        if (!focusInTextBox())
            copyByKey(Field::URL);
    });
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U), "OpenAddressKey", [this] {
        if (!focusInTextBox())
            onUrlClicked();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_F), "FindKey", [this] {
        m_find->setFocus(Qt::ShortcutFocusReason);
        m_find->selectAll();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_G), "GenerateKey", [this] {
        if (m_frame2->isVisible())
            generatePassword();
    });
    key(QKeySequence(Qt::CTRL | Qt::Key_H), "RevealKey", [this] { toggleReveal(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_L), "LockKey", [this] { requestLock(); });
}

void Main::buildRowMenu()
{
    m_rowMenu = new QMenu(this);
    m_rowMenu->setObjectName(QStringLiteral("RowMenu"));
    auto item = [this](const QString &text, const char *name, auto slot) {
        QAction *a = m_rowMenu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The keys are shown, not bound: the window's shortcuts do the binding.
    item(QStringLiteral("Copy &Password\tCtrl+C"), "CopyPasswordAction",
         [this] { copyField(Field::PassWord); });
    item(QStringLiteral("Copy &User Name\tCtrl+B"), "CopyUserNameAction",
         [this] { copyField(Field::UserName); });
    item(QStringLiteral("Copy &Address\tCtrl+U"), "CopyAddressAction",
         [this] { copyField(Field::URL); });
    item(QStringLiteral("&Open Address\tCtrl+Shift+U"), "OpenAddressAction",
         [this] { onUrlClicked(); });
    m_rowMenu->addSeparator();
    m_lockAction = item(QStringLiteral("&Lock\tCtrl+L"), "LockAction", [this] { requestLock(); });
    connect(m_rowMenu, &QMenu::aboutToShow, this, [this] {
        PassItem shown;
        if (const PassCol::ItemPtr found = displayedItem())
            shown = *found;
        const auto actions = m_rowMenu->actions();
        for (QAction *a : actions) {
            if (a->objectName() == u"CopyPasswordAction")
                a->setEnabled(!shown.PassWord.isEmpty());
            else if (a->objectName() == u"CopyUserNameAction")
                a->setEnabled(!shown.UserName.isEmpty());
            else if (a->objectName() == u"CopyAddressAction"
                     || a->objectName() == u"OpenAddressAction")
                a->setEnabled(!shown.URL.isEmpty());
        }
        m_lockAction->setEnabled(CanLock());
    });
}

// The screen locking or the machine going to sleep locks the window as Ctrl+L does.
void Main::watchSession()
{
    connect(new SessionWatch(this), &SessionWatch::lockRequested, this, &Main::requestLock);
}

void Main::onRowMenu(const QPoint &pos)
{
    const QModelIndex index = m_passList->indexAt(pos);
    if (!index.isValid())
        return;
    if (m_passList->currentIndex() != index)
        m_passList->setCurrentIndex(index);
    if (!m_displayedKey || *m_displayedKey != keyAt(index))
        DisplayItem(keyAt(index));
    m_rowMenu->popup(m_passList->viewport()->mapToGlobal(pos));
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

void Main::copyField(Field field)
{
    const PassCol::ItemPtr found = displayedItem();
    if (found)
        copyFrom(*found, field);
}

void Main::copyFrom(const PassItem &item, Field field)
{
    const QString &value = field == Field::PassWord ? item.PassWord
            : field == Field::UserName             ? item.UserName
                                                   : item.URL;
    const QString name = field == Field::PassWord ? QStringLiteral("Password")
            : field == Field::UserName            ? QStringLiteral("User name")
                                                  : QStringLiteral("Address");
    if (value.isEmpty()) {
        m_status->setText(QStringLiteral("This entry has no %1 to copy.").arg(name.toLower()));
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
    m_status->setText(QStringLiteral("A new password of %1 characters is in the password box; "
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

void Main::onFindChanged(const QString &text)
{
    m_refilling = true;
    m_view->SetNeedle(text);
    m_refilling = false;
    if (text.isEmpty()) {
        // Every entry again; the one displayed stays displayed and selected,
        // and after a find without a match the first is.
        if (m_displayedKey) {
            selectRow(*m_displayedKey);
        } else if (m_view->rowCount() > 0) {
            m_refilling = true;
            m_passList->setCurrentIndex(m_view->index(0, 0));
            m_refilling = false;
            DisplaySelected();
        }
        return;
    }
    if (m_view->rowCount() == 0) {
        // As with an empty list: no entry is shown for Edit and Delete to act on.
        m_refilling = true;
        m_passList->selectionModel()->clear();
        m_refilling = false;
        clearDetailPanel();
        m_status->setText(QStringLiteral("No entry holds this text."));
        return;
    }
    const QModelIndex first = m_view->index(0, 0);
    m_refilling = true;
    m_passList->setCurrentIndex(first);
    m_passList->scrollTo(first);
    m_refilling = false;
    DisplayItem(keyAt(first));
    m_status->setText(m_view->rowCount() == 1
                              ? QStringLiteral("1 entry holds this text.")
                              : QStringLiteral("%1 entries hold this text.").arg(m_view->rowCount()));
}

bool Main::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_find && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & ~Qt::KeypadModifier)
            return QWidget::eventFilter(watched, event);
        switch (key->key()) {
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!m_passList->currentIndex().isValid() && m_view->rowCount() > 0)
                m_passList->setCurrentIndex(m_view->index(0, 0));
            m_passList->setFocus(Qt::OtherFocusReason);
            return true;
        case Qt::Key_Escape:
            m_find->clear();
            m_status->clear();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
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
