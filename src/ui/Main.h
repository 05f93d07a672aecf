#pragma once

#include "crypto/Totp.h"
#include "entries/PassCol.h"
#include "startup/SharedState.h"
#include "ui/EntryField.h"
#include "ui/WindowQuestions.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class ClickableLabel;
class EntryList;
class ClipboardGuard;
class FileWatch;
class MaskedLabel;
class NotesBox;
class PanelStrip;
class SecretLineEdit;
class StatusLines;
class QTimer;

class StrengthLabel;
class PlatformServices;
class QAction;
class QActionGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The main window: the entry list on the left; on the right either the detail
// panel (Frame1) or the edit panel (Frame2); below them a strip with the find
// field, the status line and the notice line. Every command that changes the
// entries writes the encrypted data file before it changes anything in memory.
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

    // The key of the entry being edited; none while adding (or viewing). An
    // entry's key may be the empty string.
    const std::optional<QString> &EditKey() const { return m_editKey; }
    // The key of the entry the detail panel shows; none when it is empty.
    const std::optional<QString> &DisplayedKey() const { return m_displayedKey; }

    // A line of text that stays below the window's controls until replaced;
    // empty text hides it.
    void SetNotice(const QString &text);

    // Lists the copies that sync tools left beside Data.txt's final target in
    // the notice line, with a Merge action that folds them in; clears the
    // notice when there are none. Only for an unlocked encrypted store. A
    // changed Data.txt that was not read again is told in the line first.
    void LookForConflictCopies();

    // For tests only: how long a copy stays on the clipboard.
    void SetClipboardClearDelay(std::chrono::milliseconds delay);

    // Lock: hides the window and every secret it shows, keeping in memory
    // what is needed to come back as it was. Unlock brings it back.
    bool CanLock() const;
    void Lock();
    void Unlock();
    bool IsLocked() const { return m_locked; }
    // Before the locked program ends: with changes in the edit panel, asks
    // whether to lose them. True when it may end.
    bool MayEndLocked();

    // Writes entries under key to Data.txt. When another writer changed the
    // file meanwhile, the user chooses: merge both sides' changes (the
    // default; entries and key then hold what was written, and the window
    // shows it), reload it (false is returned, with everything typed kept),
    // replace it keeping its version as a backup, or leave it. A failure is
    // told, with whatRemains. True once written.
    // When Data.txt is missing, empty, unreadable or without entries while
    // the window holds entries, it looks again after a moment; if it is still
    // so, the question offers only to write the entries shown (the default)
    // or to cancel.
    bool WriteEntries(PassCol &entries, StoreKey &key, const QString &whatRemains);
    // One write, with a busy cursor while another writer holds the store,
    // and the warnings of a write that succeeded told. asRead: see
    // SharedState::WriteEncryptedFile.
    Status WriteWithWait(const PassCol &entries, const StoreKey &key,
                         SharedState::Overwrite overwrite = SharedState::Overwrite::OnlyIfUnchanged,
                         const DiskFingerprint *asRead = nullptr);
    static constexpr unsigned long NoEntriesRecheckMs = 1000;

signals:
    // The Create button: the master-password dialog opens in encrypt mode.
    void createRequested();
    // A change could not be written for want of a master password.
    void masterPasswordNeeded();
    // Ctrl+L, the list's Lock, the session's screen lock or the machine's
    // sleep: the owner of the dialog locks the program.
    void lockRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildDetailPanel();
    void buildEditPanel();
    void buildStrip();
    void buildShortcuts();
    void watchSession();
    void setTabOrder();
    void layoutForSize();
    void showEditPanel();
    void clearDetailPanel();
    bool refuseWithoutMasterPassword();
    bool refuseLineBreaks();
    void tellWriteFailed(const QString &reason, const QString &whatRemains);
    bool replaceChangedFile();
    std::optional<SharedState::NoEntries> stillWithoutEntries();
    // The question on a file changed by another writer; a ChangedOnDisk
    // error when the user neither merges nor replaces it.
    Status writeOverChange(PassCol &entries, StoreKey &key);
    // Merges entries with the changed file and writes the result; sets
    // changedAgain when the file changed once more while the user was asked.
    Status mergeChangedFile(PassCol &entries, StoreKey &key, bool &changedAgain);
    // Shows entries, merged in (showEntriesAgain).
    void showMerged(const PassCol &entries);
    void mergeConflictCopies();
    // Folds one conflict copy into Data.txt and adds what happened to summary;
    // false when the user cancelled or the store could not be written.
    bool mergeConflictCopy(const QString &copy, QStringList &summary);
    // The backup the last write kept, as a summary names it; empty for none.
    QString lastBackupName() const;
    void reloadChangedFile();
    void maskSecrets();
    bool focusInTextBox() const;

    void onAdd();
    void onEdit();
    void onSave();
    void onCancel();
    void onDelete();
    void onClose();
    void UpdateSaveButton();
    void onUrlClicked();

    void copyField(EntryField field);
    void generatePassword();
    void showPasswordStrength();
    void toggleReveal();
    void requestLock();

    SharedState &m_state;
    // Every question of the window goes through m_questions, which a lock closes.
    WindowQuestions m_questions;
    PlatformServices &m_platform;
    std::optional<QString> m_editKey;
    std::optional<QString> m_displayedKey;
    // The displayed entry, or null when none is (or it left the collection).
    PassCol::ItemPtr displayedItem() const;

    // Kept while locked.
    bool m_locked = false;
    std::optional<QString> m_lockedKey;
    QString m_lockedEPwd;

    ClipboardGuard *m_clipboard = nullptr;
    QGroupBox *m_frame1 = nullptr;
    QGroupBox *m_frame2 = nullptr;
    QLabel *m_site = nullptr;
    QLabel *m_userName = nullptr;
    MaskedLabel *m_pwd = nullptr;
    QToolButton *m_showPwd = nullptr;
    QToolButton *m_copyUserName = nullptr;
    QToolButton *m_copyPwd = nullptr;
    QToolButton *m_copyUrl = nullptr;
    ClickableLabel *m_url = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_delete = nullptr;
    QLineEdit *m_eSite = nullptr;
    QLineEdit *m_eUserName = nullptr;
    QLineEdit *m_ePwd = nullptr;
    QAction *m_showEPwd = nullptr;
    QToolButton *m_showEPwdButton = nullptr;
    QToolButton *m_generate = nullptr;
    QActionGroup *m_lengths = nullptr;
    QAction *m_symbols = nullptr;
    QAction *m_withoutLookalikes = nullptr;
    StrengthLabel *m_ePwdStrength = nullptr;
    QLineEdit *m_eURL = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancelSave = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_close = nullptr;
    StatusLines *m_lines = nullptr;
    EntryList *m_list = nullptr;
    QToolButton *m_mergeCopies = nullptr;
    QStringList m_conflictCopies;

    // The strip below the bottom buttons: an entry's notes and one-time
    // password, viewed with the detail panel and edited with the edit panel
    // (MainNotes.cpp).
public:
    // For tests only: the clock the one-time codes are computed at, in
    // milliseconds since 1970.
    void SetClock(std::function<qint64()> msecsSinceEpoch);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildNotesStrips();
    void buildDetailStrip();
    void buildEditStrip();
    void layoutNotesStrips(int dy);
    // The displayed entry's notes and code; null empties the detail strip.
    void showEntryExtras(const PassItem *item);
    // The edit strip's boxes take item's notes and one-time password; null empties them.
    void editEntryExtras(const PassItem *item);
    void onEditOtpChanged();
    // A one-time password that Save cannot keep is told with its reason.
    bool refuseInvalidOtp();
    void refreshCodes();
    void copyCode(const QString &otp);
    void copyCodeKey();
    void lockExtras();
    void unlockExtras();

    std::function<qint64()> m_clock;
    QTimer *m_codeTimer = nullptr;
    std::optional<Totp> m_shownTotp;
    std::optional<Totp> m_editTotp;
    QString m_lockedNotes;
    QString m_lockedOtp;
    PanelStrip *m_detailStrip = nullptr;
    NotesBox *m_notes = nullptr;
    QLabel *m_otpCode = nullptr;
    QLabel *m_otpLeft = nullptr;
    QToolButton *m_copyOtp = nullptr;
    PanelStrip *m_editStrip = nullptr;
    NotesBox *m_eNotes = nullptr;
    SecretLineEdit *m_eOtp = nullptr;
    QAction *m_showEOtp = nullptr;
    QToolButton *m_showEOtpButton = nullptr;
    QLabel *m_eOtpCode = nullptr;
    // The edit panel's values and the keys (MainEditedEntry.cpp,
    // MainEditedCopies.cpp, MainKeyboard.cpp).
    // The entry the edit panel holds, as Save would store it.
    PassItem editedItem() const;
    // Whether the edit panel is open and holds other values than it opened with.
    bool editChanged() const;
    // Before an open, changed edit is left: asks whether to save it. True
    // when the caller may go on: nothing to ask, Discard, or Save written.
    bool settleUnsavedEdit();
    void buildEditedCopies();
    void copyFrom(const PassItem &item, EntryField field);
    // Ctrl+C, Ctrl+B, Ctrl+U outside a text box: the edit panel's values
    // while it is open, else the displayed entry's.
    void copyByKey(EntryField field);
    void buildKeyboard();
    PassItem m_editStart;
    QToolButton *m_copyEPwd = nullptr;
    // Addresses, the status line and the names screen readers say
    // (MainAddress.cpp, MainStatus.cpp, MainAccessibility.cpp).
public:
    // A message in the status line; it clears itself after a while.
    void ShowStatus(const QString &text);

private:
    void fitNoticeRow(int change);
    void nameControls();

    // Data.txt followed while unlocked (MainFileFollow.cpp).
    void buildFileFollow();
    bool followsDataFile() const;
    void watchDataFile();
    void followDataFile();
    void readChangedFile();
    // Adopts the changed file when it reads whole; otherwise what was found.
    QString adoptChangedFile();
    void followOpenEdit();
    // Shows the entries anew, keeping the displayed entry where it is still there.
    void showEntriesAgain();
    FileWatch *m_fileWatch = nullptr;
    // What the notice line says about a changed Data.txt that was not adopted.
    QString m_fileNotice;
    bool m_fileNoticeShown = false;
    bool m_writing = false;
};
