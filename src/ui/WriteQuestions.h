#pragma once

#include "Result.h"
#include "entries/PassCol.h"
#include "startup/SharedState.h"

#include <QObject>
#include <QString>

class PlatformServices;
class QWidget;

// The questions around a write of Data.txt: a file that another writer
// changed since this window read or wrote it (merge, reload, replace), and a
// file that vanished or lost its entries. The merge itself is
// Merge::ThreeWay; here the user is asked and told.
class WriteQuestions : public QObject {
    Q_OBJECT
public:
    WriteQuestions(QWidget *window, SharedState &state, PlatformServices &platform);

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

    // Whether WriteEntries is under way, its questions included.
    bool IsWriting() const { return m_writing; }
    // The backup the last write kept, as a summary names it; empty for none.
    QString LastBackupName() const;

signals:
    // Data.txt holds what this window wrote: it is the window's own now.
    void fileWritten();
    // The collection was read again or merged: the window shows it anew.
    void entriesReplaced();

private:
    void tellWriteFailed(const QString &reason, const QString &whatRemains);
    std::optional<SharedState::NoEntries> stillWithoutEntries();
    // The question on a file changed by another writer; a ChangedOnDisk
    // error when the user neither merges nor replaces it.
    Status writeOverChange(PassCol &entries, StoreKey &key);
    // Merges entries with the changed file and writes the result; sets
    // changedAgain when the file changed once more while the user was asked.
    Status mergeChangedFile(PassCol &entries, StoreKey &key, bool &changedAgain);
    bool replaceChangedFile();
    void reloadChangedFile();

    QWidget *m_window;
    SharedState &m_state;
    PlatformServices &m_platform;
    bool m_writing = false;
};
