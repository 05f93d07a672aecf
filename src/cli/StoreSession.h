#pragma once

#include "Result.h"
#include "startup/SharedState.h"
#include "store/StoreFormat.h"
#include "store/LoadedStore.h"

#include <QString>

class Console;

// One command's hold on the store: opened as start-up opens it (the same mode
// choice, the same reader), changed only through SharedState's writer.
class StoreSession {
public:
    enum class Access {
        // Entries are only read: an encrypted store asks for its master
        // password. A folder without a store is refused.
        Read,
        // Entries are read to be written again under a new key: as Read, but
        // a folder without a store is left to the command to tell.
        Rewrite,
        // Entries will be written: plain mode is refused, since its changes
        // belong in the encrypted store, and a store that does not exist yet
        // asks for its new master password.
        Write,
        // Existing entries will be changed: as Write, but a store that does
        // not exist yet has none to change, and is refused as Read refuses it.
        Change,
    };

    StoreSession(const QString &programDir, Console &console);

    // The one way a command opens the store. Lines that could not be loaded
    // are reported on standard error unless quiet.
    Status Open(Access access, bool quiet = false);

    SharedState &State() { return m_state; }
    const PassCol &Entries() const { return m_state.PassData; }
    const QList<SkippedLine> &Skipped() const { return m_skipped; }
    // No store holds a record yet: nothing could check a master password.
    bool FirstRun() const { return m_firstRun; }
    // The master password as typed at Open; empty when none was asked. Another
    // store file is tried with it, whatever its format and salt.
    const QString &TypedMasterPassword() const { return m_typedPassword; }

    // The format of a store that does not exist yet: sealed unless the user
    // asks for the compatible one. Set before Open.
    void SetNewStoreFormat(StoreFormat format) { m_newFormat = format; }

    // Takes the lock on the store's folder, after every password has been
    // read, and reads Data.txt again if another program wrote it since Open:
    // Entries() is then what the change must be made to. Held until the
    // command ends, so that concurrent commands run one after another.
    Status LockForChange();

    // Writes candidate under the master password and only then adopts it.
    // Takes the lock first if LockForChange has not; then a store that
    // changed since Open is not overwritten.
    Status Commit(PassCol candidate);
    // Writes the entries under a new key (and so in its format) and only then
    // adopts it. KeepingBackup replaces a Data.txt the user agreed to replace.
    Status Rekey(const StoreKey &key,
                 SharedState::Overwrite overwrite = SharedState::Overwrite::OnlyIfUnchanged);

private:
    Status openPlain(bool quiet);
    Status openEncrypted(Access access, bool quiet);
    // The folder lock alone, without reading Data.txt again.
    Status holdLock();
    // Prints what the last write wants the user to know although it succeeded.
    void tellWarnings();

    Console &m_console;
    SharedState m_state;
    QList<SkippedLine> m_skipped;
    QString m_typedPassword;
    bool m_firstRun = false;
    bool m_locked = false;
    StoreFormat m_newFormat = StoreFormat::Sealed;
};
