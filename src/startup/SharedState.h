#pragma once

#include "Result.h"
#include "entries/PassCol.h"
#include "store/DiskFingerprint.h"
#include "store/LoadedStore.h"

#include <QStringList>

#include <optional>

#include <QString>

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

    // How a write treats a Data.txt that no longer looks as this program last
    // read or wrote it.
    enum class Overwrite {
        // Writes nothing and fails with ChangedOnDisk.
        OnlyIfUnchanged,
        // Replaces it after the user agreed, its version kept as Data.txt.bak
        // (or the next free number).
        KeepingBackup,
    };

    // Notes how the encrypted data file looks now, missing included; every
    // later write checks it first. Until this is called, writes check nothing.
    Status RememberEncryptedFile();
    // The encrypted data file's lines (none when it is missing), remembered
    // as read.
    Result<QStringList> ReadEncryptedLines();

    // Writes entries under key to the encrypted data file. Only on success
    // does the program move to encrypted mode (DataFile, IsEncrypted); the
    // caller then adopts entries and key. On failure nothing here changes and
    // the old file stays as it was.
    Status WriteEncryptedFile(const PassCol &entries, const QString &key,
                              Overwrite overwrite = Overwrite::OnlyIfUnchanged);

    // Reads the encrypted data file again under the master password and
    // adopts its entries; on failure nothing here changes.
    Result<LoadedStore> ReloadEncryptedFile();

private:
    QString m_programDir;
    std::optional<DiskFingerprint> m_seen;
};
