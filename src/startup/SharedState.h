#pragma once

#include "Result.h"
#include "entries/PassCol.h"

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

    // Writes entries under key to the encrypted data file. Only on success
    // does the program move to encrypted mode (DataFile, IsEncrypted); the
    // caller then adopts entries and key. On failure nothing here changes and
    // the old file stays as it was.
    Status WriteEncryptedFile(const PassCol &entries, const QString &key);

    // Whether password is the master password in force, as the unlock after
    // a lock asks. Never true for the empty password.
    bool VerifyMasterPassword(const QString &password) const;

private:
    QString m_programDir;
};
