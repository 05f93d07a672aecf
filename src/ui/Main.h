#pragma once

#include "entries/PassCol.h"
#include "startup/SharedState.h"
#include "ui/EntryField.h"
#include "ui/WindowQuestions.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class BrowserBridge;
class ClipboardGuard;
class DetailPanel;
class EditPanel;
class EntryList;
class FileFollow;
class MainForm;
class OtpClock;
class PlatformServices;
class SessionWatch;
class StatusLines;
class SyncCopies;
class WriteQuestions;

// The main window: the entry list on the left; on the right either the detail
// panel (Frame1) or the edit panel (Frame2), each with its strip below the
// bottom buttons; at the foot the find box, the status line and the notice
// line. Each of these is a part that owns its controls; the window composes
// them in the designed layout and routes the commands between them. Every
// command that changes the entries writes the encrypted data file before it
// changes anything in memory.
class Main : public QWidget {
    Q_OBJECT
public:
    Main(SharedState &state, PlatformServices &platform, QWidget *parent = nullptr);

    void UpdatePassList();
    void DisplayItem(const QString &iKey);
    // Shows the list's selected row, its first after a refill, or empties the
    // detail panel when the list is empty.
    void DisplaySelected();
    void SetEncryptFileButton();
    // The edit panel waits for its first use (Add or Edit); this builds it now.
    void BuildEditPanel();

    // The key of the entry being edited; none while adding (or viewing). An
    // entry's key may be the empty string.
    const std::optional<QString> &EditKey() const;
    // The key of the entry the detail panel shows; none when it is empty.
    const std::optional<QString> &DisplayedKey() const;

    // A message in the status line; it clears itself after a while.
    void ShowStatus(const QString &text);
    // A line of text that stays below the window's controls until replaced;
    // empty text hides it.
    void SetNotice(const QString &text);
    // Names the copies that sync tools left beside Data.txt in the notice
    // line, with a Merge action that folds them in (see SyncCopies).
    void LookForConflictCopies();

    // For tests only: how long a copy stays on the clipboard, and the clock
    // the one-time codes are computed at, in milliseconds since 1970.
    void SetClipboardClearDelay(std::chrono::milliseconds delay);
    void SetClock(std::function<qint64()> msecsSinceEpoch);

    // The browser's way to the entries (see BrowserBridge).
    BrowserBridge &Browser() { return *m_browser; }

    // Lock: hides the window and every secret it shows, keeping in memory
    // what is needed to come back as it was. Unlock brings it back.
    bool CanLock() const;
    void Lock();
    void Unlock();
    bool IsLocked() const { return m_locked; }
    // Before the locked program ends: with changes in the edit panel, asks
    // whether to lose them. True when it may end.
    bool MayEndLocked();

    // Writes to Data.txt with the questions around a write (see WriteQuestions).
    bool WriteEntries(PassCol &entries, StoreKey &key, const QString &whatRemains);
    Status WriteWithWait(const PassCol &entries, const StoreKey &key,
                         SharedState::Overwrite overwrite = SharedState::Overwrite::OnlyIfUnchanged,
                         const DiskFingerprint *asRead = nullptr);

signals:
    // The Create button: the master-password dialog opens in encrypt mode.
    void createRequested();
    // A change could not be written for want of a master password.
    void masterPasswordNeeded();
    // Ctrl+L, the list's Lock, the session's screen lock or the machine's
    // sleep: the owner of the dialog locks the program.
    void lockRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // Composing the parts, the keys and the lock (Main.cpp).
    void connectParts();
    void buildKeys();
    // The keys act on the edit panel while it is open, else on the detail panel.
    void copyByKey(EntryField field);
    void copyCodeKey();
    void toggleReveal();
    void requestLock();
    void finishAfterFirstShow();
    EditPanel &edit();
    bool editOpen() const;

    // What the window shows, and the commands (MainCommands.cpp).
    void maskSecrets();
    void onAdd();
    void onEdit();
    void onSave();
    void onCancel();
    void onDelete();
    void onClose();
    bool refuseWithoutMasterPassword();
    // Before an open, changed edit is left: asks whether to save it. True
    // when the caller may go on: nothing to ask, Discard, or Save written.
    bool settleUnsavedEdit();
    void showEditPanel();
    void closeEditPanel();
    // Shows the entries anew, keeping the displayed entry where it is still there.
    void showEntriesAgain();
    // An open edit panel without changes takes its entry's new values, and
    // closes when the entry is gone, so that Save never writes back old values.
    void followOpenEdit();

    SharedState &m_state;
    // Every question of the window goes through m_questions, which a lock closes.
    WindowQuestions m_questions;
    PlatformServices &m_platform;
    bool m_locked = false;
    bool m_shownOnce = false;

    ClipboardGuard *m_clipboard = nullptr;
    OtpClock *m_clock = nullptr;
    StatusLines *m_lines = nullptr;
    EntryList *m_list = nullptr;
    DetailPanel *m_detail = nullptr;
    // Null until its first use.
    EditPanel *m_edit = nullptr;
    WriteQuestions *m_writes = nullptr;
    FileFollow *m_follow = nullptr;
    SyncCopies *m_copies = nullptr;
    SessionWatch *m_watch = nullptr;
    MainForm *m_form = nullptr;
    BrowserBridge *m_browser = nullptr;
};
