#pragma once

#include "Result.h"
#include "platform/FolderLock.h"
#include "entries/PassCol.h"
#include "store/DiskFingerprint.h"
#include "store/LoadedStore.h"
#include "store/StoreFile.h"
#include "store/StoreKey.h"

#include <QStringList>

#include <optional>

#include <QString>

#include <functional>
#include <memory>

// What the whole program shares while it runs. Nothing here outlives the run.
class SharedState {
public:
    explicit SharedState(QString programDir);

    QString MasterPwd;
    bool IsEncrypted = false;
    bool DigestChecked = false;
    QString DataFile;
    PassCol PassData;

    const QString &ProgramDir() const { return m_programDir; }
    QString PlainDataFile() const;
    QString EncryptedDataFile() const;

    // Set when lines of the encrypted data file could not be loaded: the next
    // write would drop them, so the old file is copied aside first.
    bool BackupBeforeWrite = false;

    // The format the encrypted data file is written in: sealed while a sealed
    // key is held, compatible otherwise.
    StoreFormat Format() const { return m_sealedKey ? StoreFormat::Sealed : StoreFormat::Compatible; }
    // The key every write uses: the sealed key, or MasterPwd.
    StoreKey CurrentKey() const;
    bool HasMasterPassword() const { return m_sealedKey || !MasterPwd.isEmpty(); }
    // Takes key as the master password from now on. A compatible key is kept
    // as MasterPwd; a sealed one as the derived key alone, and MasterPwd stays
    // empty, so the password itself is not kept.
    void AdoptKey(const StoreKey &key);
    void ForgetKey();
    // Whether password is the master password in use. For a sealed store it is
    // derived again with the kept salt and limits (about a second) and compared
    // in constant time.
    bool VerifyMasterPassword(const QString &password) const;

    // How a write treats a Data.txt that no longer looks as this program last
    // read or wrote it.
    enum class Overwrite {
        // Writes nothing and fails with ChangedOnDisk.
        OnlyIfUnchanged,
        // Replaces it after the user agreed, its version kept as Data.txt.bak
        // (or the next free number).
        KeepingBackup,
        // Replaces a file that cannot be read, after the user agreed: it is
        // renamed to Data.txt.bak (or the next free number), since it cannot
        // be copied.
        SettingAside,
    };

    // How long a writer waits for another program's write to end.
    static constexpr int LockWaitMs = 5000;

    // Called once when a write has to wait for another writer (the window
    // shows that it is busy).
    std::function<void()> WaitingForLock;

    // Holds the lock on Data.txt's folder until ReleaseWriteLock, so that a
    // command reads, changes and writes the store without another writer in
    // between. Writes while it is held do not take it again.
    Status HoldWriteLock();
    void ReleaseWriteLock();

    // Where the last write that succeeded kept the file it replaced (a copy,
    // or the file itself set aside); empty when it kept none.
    const QString &LastBackup() const { return m_lastBackup; }

    // What the last write wants the user to know although it succeeded (the
    // folder could not be synced, other writers cannot be held off); emptied
    // by the call.
    QStringList TakeWarnings();

    // Data.txt as found when it no longer holds a store: missing, empty,
    // unreadable, or holding no entries (a sync tool replacing it does this
    // for a moment).
    struct NoEntries {
        // What was found, in a sentence.
        QString found;
        // How to write over it: an unreadable file cannot be copied, so it is
        // set aside; anything else is copied first when it has any bytes.
        Overwrite overwrite = Overwrite::KeepingBackup;
    };
    // Nothing when Data.txt holds entries, or is under another key.
    std::optional<NoEntries> FoundWithoutEntries();

    // Whether Data.txt no longer looks as this program last read or wrote it.
    Result<bool> ChangedOnDisk();

    // Notes how the encrypted data file looks now, missing included; every
    // later write checks it first. Until this is called, writes check nothing.
    Status RememberEncryptedFile();
    // The encrypted data file as read (no lines when it is missing), in
    // either format, remembered as read. A link to a missing file is refused:
    // its folder may only not be mounted, so it is no empty store.
    Result<StoreFile::Contents> ReadEncryptedContents();

    // Writes entries under key to the encrypted data file, in the key's
    // format. Only on success does the program move to encrypted mode
    // (DataFile, IsEncrypted); the caller then adopts entries and key. On
    // failure nothing here changes and the old file stays as it was.
    // asRead, when given, is how the file looked when it was read for a
    // merge: the write fails with ChangedOnDisk unless it still looks so,
    // whatever overwrite says.
    Status WriteEncryptedFile(const PassCol &entries, const StoreKey &key,
                              Overwrite overwrite = Overwrite::OnlyIfUnchanged,
                              const DiskFingerprint *asRead = nullptr);

    // The entries as Data.txt held them when this program last read or wrote
    // it: what a merge with a changed file starts from. Nothing when they are
    // not known (plain mode with a Data.txt that was never opened).
    const std::optional<PassCol> &Base() const { return m_base; }
    // Called with the entries just loaded from Data.txt.
    void RememberBase(PassCol entries) { m_base = std::move(entries); }

    // Reads the encrypted data file again under the key in use and adopts its
    // entries; on failure nothing here changes.
    Result<LoadedStore> ReloadEncryptedFile();
    // Adopts entries loaded from Data.txt as it looked at asRead: they are
    // shown, merges start from them and writes check the file against asRead.
    void AdoptReadEntries(const LoadedStore &loaded, const DiskFingerprint &asRead);

private:
    // Data.txt read at its final target, the one file every write replaces.
    Result<StoreFile::Contents> readEncryptedFile() const;
    // Data.txt's final target, and a refusal of a file with other names.
    Result<QString> writeTarget() const;
    Result<FolderLock> lockFolderOf(const QString &target);

    QString m_programDir;
    FolderLock m_heldLock;
    bool m_toldUnlocked = false;
    QStringList m_warnings;
    QString m_lastBackup;
    std::optional<DiskFingerprint> m_seen;
    std::optional<PassCol> m_base;
    std::shared_ptr<const SealedKey> m_sealedKey;
};
