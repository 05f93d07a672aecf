#include "ui/FileFollow.h"

#include "Counted.h"

#include "platform/FileLinks.h"
#include "platform/FileWatch.h"
#include "startup/SharedState.h"
#include "store/StoreFile.h"
#include "ui/StoreOpener.h"

#include <QApplication>
#include <QFileInfo>

FileFollow::FileFollow(QObject *parent, SharedState &state, Holds holds)
    : QObject(parent), m_state(state), m_holds(std::move(holds)), m_watch(new FileWatch(this))
{
    connect(m_watch, &FileWatch::changed, this, &FileFollow::Follow);
}

// A store just encrypted is watched from its first write on, before the
// window adopts the key it was written with.
bool FileFollow::follows() const
{
    return !m_paused && m_state.IsEncrypted;
}

void FileFollow::Pause()
{
    m_paused = true;
    m_watch->Stop();
}

void FileFollow::OnWritten()
{
    m_notice.clear();
    Watch();
}

// Data.txt, each link on the way to its final target, and their folders: a
// sync tool replaces a file by renaming another over it, which only its folder
// sees, and a target that vanished is watched for where it would come back.
void FileFollow::Watch()
{
    if (!follows()) {
        m_watch->Stop();
        return;
    }
    QStringList paths;
    for (const QString &name : FileLinks::Chain(m_state.EncryptedDataFile()))
        paths << name << QFileInfo(name).absolutePath();
    m_watch->Watch(paths);
}

void FileFollow::Follow()
{
    Watch();
    if (!follows() || !m_state.HasMasterPassword())
        return;
    // A write asks its own questions about a changed file, and the entries a
    // question is about must not change under it: looked at again later.
    if (m_holds.writing() || QApplication::activeModalWidget()) {
        m_watch->Retry();
        return;
    }
    readChangedFile();
    emit lookedAt();
}

void FileFollow::readChangedFile()
{
    const auto changed = m_state.ChangedOnDisk();
    if (changed && !changed.value()) {
        m_notice.clear();
        return;
    }
    if (m_holds.editing())
        return;
    const QString found = adoptChangedFile();
    m_notice = found.isEmpty()
            ? QString()
            : found + QStringLiteral(" The window keeps the entries it shows, and Save asks what "
                                     "to do.");
}

QString FileFollow::adoptChangedFile()
{
    const QString name = m_state.EncryptedDataFile();
    if (const auto target = FileLinks::FinalTarget(name); !target)
        return target.error().reason;
    // The same findings as Save's question on a file without entries.
    if (m_state.PassData.Count() > 0)
        if (const auto without = m_state.FoundWithoutEntries())
            return without->found;
    const auto contents = StoreFile::Read(name);
    if (!contents)
        return QStringLiteral("Data.txt cannot be read: %1").arg(contents.error().reason);
    const auto opened = StoreOpener::WithKeyInUse(contents.value(), m_state.CurrentKey());
    if (!opened)
        return QStringLiteral("Data.txt cannot be read: %1").arg(opened.error().reason);
    if (!opened.value()) {
        // A sealed store under the same salt and limits that does not open has been changed
        // without its key.
        const auto &sealed = contents.value().sealed;
        const auto inUse = m_state.CurrentKey().Sealed();
        if (sealed && inUse && sealed->header.kdf == inUse->Params())
            return QStringLiteral("Data.txt does not open: it is damaged, or another program has "
                                  "not finished writing it.");
        return QStringLiteral("Data.txt no longer opens with the master password in use: another "
                              "program has written it under another password or in the other "
                              "format, or it is damaged.");
    }
    const LoadedStore &store = opened.value()->store;
    // A file cut short or damaged is looked at again on its next change.
    if (!store.skipped.isEmpty())
        return Counted(store.skipped.size(), QStringLiteral("line"), QStringLiteral("lines"))
               + QStringLiteral(" of Data.txt cannot be loaded: it is damaged, or another "
                                "program has not finished writing it.");
    if (store.entries.Count() == 0 && m_state.PassData.Count() > 0)
        return QStringLiteral("Data.txt holds no entries: another program has emptied the store.");
    m_state.AdoptReadEntries(store, contents.value().fingerprint);
    emit adopted();
    return {};
}
