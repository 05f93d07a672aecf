#include "ui/WriteQuestions.h"

#include "Counted.h"
#include "entries/Merge.h"
#include "platform/PlatformServices.h"
#include "store/StoreFile.h"
#include "ui/AppTitle.h"
#include "ui/StoreOpener.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopedValueRollback>
#include <QThread>
#include <QWidget>

namespace {

// At most ten names, then how many more there are.
QString someNames(const QStringList &names)
{
    constexpr qsizetype Shown = 10;
    QString text = names.mid(0, Shown).join(QStringLiteral(", "));
    if (names.size() > Shown)
        text += QStringLiteral(" and %1 more").arg(names.size() - Shown);
    return text;
}

QStringList sitesOf(const QList<Merge::Deletion> &deletions, Merge::Side by)
{
    QStringList sites;
    for (const Merge::Deletion &d : deletions)
        if (d.deletedBy == by)
            sites << d.site;
    return sites;
}

QString formatName(StoreFormat format)
{
    return format == StoreFormat::Sealed ? QStringLiteral("sealed") : QStringLiteral("compatible");
}

} // namespace

WriteQuestions::WriteQuestions(QWidget *window, SharedState &state, PlatformServices &platform)
    : QObject(window), m_window(window), m_state(state), m_platform(platform)
{
}

void WriteQuestions::tellWriteFailed(const QString &reason, const QString &whatRemains)
{
    m_platform.Ask(QStringLiteral("Your change could not be saved.\n\n%1\n\n%2")
                           .arg(reason, whatRemains),
                   PlatformServices::MB_OK | PlatformServices::MB_ICONERROR, AppTitle);
}

Status WriteQuestions::WriteWithWait(const PassCol &entries, const StoreKey &key,
                                     SharedState::Overwrite overwrite, const DiskFingerprint *asRead)
{
    bool waited = false;
    m_state.WaitingForLock = [&waited] {
        waited = true;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    };
    const Status written = m_state.WriteEncryptedFile(entries, key, overwrite, asRead);
    m_state.WaitingForLock = nullptr;
    if (waited)
        QGuiApplication::restoreOverrideCursor();
    if (written)
        emit fileWritten();
    for (const QString &warning : m_state.TakeWarnings())
        m_platform.Ask(warning, PlatformServices::MB_OK | PlatformServices::MB_ICONWARNING, AppTitle);
    return written;
}

std::optional<SharedState::NoEntries> WriteQuestions::stillWithoutEntries()
{
    if (m_state.PassData.Count() == 0 || !m_state.FoundWithoutEntries())
        return std::nullopt;
    // A sync tool replaces the file in steps: look again once it has had time
    // to finish.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QThread::msleep(NoEntriesRecheckMs);
    QGuiApplication::restoreOverrideCursor();
    return m_state.FoundWithoutEntries();
}

bool WriteQuestions::WriteEntries(PassCol &entries, StoreKey &key, const QString &whatRemains)
{
    const QScopedValueRollback busy(m_writing, true);
    Status written = WriteWithWait(entries, key);
    if (!written && written.error().kind == ErrorKind::ChangedOnDisk) {
        if (const auto vanished = stillWithoutEntries()) {
            // Nothing on disk to lose: reloading would empty the window.
            const int choice = m_platform.Choose(
                    QStringLiteral("%1\n\nNothing has been written yet.\n\n"
                                   "Write the entries shown: save the entries this window holds "
                                   "as Data.txt.\n"
                                   "Cancel: leave the file and your change as they are.")
                            .arg(vanished->found),
                    {QStringLiteral("&Write the entries shown"), QStringLiteral("Cancel")}, 0, 1,
                    AppTitle);
            if (choice != 0)
                return false;
            written = WriteWithWait(entries, key, vanished->overwrite);
        } else {
            written = writeOverChange(entries, key);
            if (!written && written.error().kind == ErrorKind::ChangedOnDisk)
                return false;
        }
    }
    if (!written) {
        tellWriteFailed(written.error().reason, whatRemains);
        return false;
    }
    return true;
}

bool WriteQuestions::replaceChangedFile()
{
    return m_platform.Ask(QStringLiteral("Replace Data.txt with the entries shown here?\n\nWhat "
                                         "the other program wrote is kept beside it as "
                                         "Data.txt.bak (or the next free number)."),
                          PlatformServices::MB_YESNO | PlatformServices::MB_ICONWARNING
                                  | PlatformServices::MB_DEFBUTTON2,
                          AppTitle)
            == PlatformServices::IDYES;
}

void WriteQuestions::reloadChangedFile()
{
    const auto loaded = m_state.ReloadEncryptedFile();
    if (!loaded) {
        m_platform.Ask(QStringLiteral("Data.txt could not be read again.\n\n%1\n\nNothing has been "
                                      "changed; what you typed is still here.")
                               .arg(loaded.error().reason),
                       PlatformServices::MB_OK | PlatformServices::MB_ICONERROR, AppTitle);
        return;
    }
    emit entriesReplaced();
    const QString report = DescribeSkipped(loaded.value().skipped, SkippedFrom::EncryptedFile);
    if (!report.isEmpty())
        m_platform.Ask(report, PlatformServices::MB_OK | PlatformServices::MB_ICONWARNING, AppTitle);
}

Status WriteQuestions::writeOverChange(PassCol &entries, StoreKey &key)
{
    for (;;) {
        // Only a file that reads whole can be merged, and only with the
        // entries this window last read or wrote to start from.
        const bool canMerge = m_state.Base().has_value()
                && StoreFile::Read(m_state.EncryptedDataFile()).ok();
        QString prompt = QStringLiteral("Data.txt has been changed by another program since "
                                        "Vaultrine last read or wrote it, so nothing has been "
                                        "written.\n\n");
        QStringList buttons;
        if (canMerge) {
            prompt += QStringLiteral("Merge: keep your change and the other program's changes "
                                     "together; an entry changed differently on both sides is "
                                     "kept twice.\n");
            buttons << QStringLiteral("&Merge");
        }
        prompt += QStringLiteral("Reload: read the store from the file again. What you typed "
                                 "stays, to be saved again.\n"
                                 "Replace: write the entries shown here over the file; its "
                                 "current version is kept as a backup.\n"
                                 "Cancel: leave the file and your change as they are.");
        buttons << QStringLiteral("&Reload") << QStringLiteral("Re&place...")
                << QStringLiteral("Cancel");
        const int offset = canMerge ? 0 : 1;
        const int choice = m_platform.Choose(prompt, buttons, 0, int(buttons.size()) - 1, AppTitle)
                + offset;
        if (choice == 0) {
            bool changedAgain = false;
            const Status merged = mergeChangedFile(entries, key, changedAgain);
            if (changedAgain)
                continue;
            return merged;
        }
        if (choice == 1)
            reloadChangedFile();
        if (choice != 2 || !replaceChangedFile())
            return Error{ErrorKind::ChangedOnDisk, QString()};
        return WriteWithWait(entries, key, SharedState::Overwrite::KeepingBackup);
    }
}

Status WriteQuestions::mergeChangedFile(PassCol &entries, StoreKey &key, bool &changedAgain)
{
    const Error cancelled{ErrorKind::ChangedOnDisk, QString()};
    const auto contents = StoreFile::Read(m_state.EncryptedDataFile());
    if (!contents)
        return contents.error();
    const auto opened = StoreOpener::Open(contents.value(), m_state.CurrentKey(),
                                          QStringLiteral("Data.txt"), m_platform, m_window);
    if (!opened)
        return cancelled;
    const PassCol &base = *m_state.Base();
    const PassCol &theirs = opened->store.entries;

    // Deletions of mine are the pending Delete or a renaming Save: carried
    // out. Those of the other program are asked about, and kept by default.
    auto keep = Merge::KeepDeleted::None;
    const QStringList theirDeletions =
            sitesOf(Merge::ThreeWay(base, entries, theirs).deletions, Merge::Side::Theirs);
    if (!theirDeletions.isEmpty()) {
        const int choice = m_platform.Choose(
                QStringLiteral("The merge would delete %1 that the other program deleted and you "
                               "have not changed: %2.\n\n"
                               "Keep them: the merged store keeps these entries.\n"
                               "Delete them: the merged store leaves them out, as the other "
                               "program did.\n"
                               "Cancel: leave the file and your change as they are.")
                        .arg(Counted(theirDeletions.size(), QStringLiteral("entry"),
                                     QStringLiteral("entries")),
                             someNames(theirDeletions)),
                {QStringLiteral("&Keep them"), QStringLiteral("&Delete them"),
                 QStringLiteral("Cancel")},
                0, 2, AppTitle);
        if (choice == 2)
            return cancelled;
        if (choice == 0)
            keep = Merge::KeepDeleted::DeletedByTheirs;
    }
    const Merge::ThreeWayResult result = Merge::ThreeWay(base, entries, theirs, keep);

    // The file's own key where the key in use does not open it; never the
    // compatible format over a sealed file.
    StoreKey writeKey = key;
    if (!opened->underKeyInUse
        || (contents.value().format == StoreFormat::Sealed && key.Format() != StoreFormat::Sealed))
        writeKey = opened->key;
    // Lines of the file that did not load would be dropped: its version is kept first.
    const bool hadBackup = m_state.BackupBeforeWrite;
    m_state.BackupBeforeWrite = hadBackup || !opened->store.skipped.isEmpty();
    const Status written = WriteWithWait(result.entries, writeKey,
                                         SharedState::Overwrite::OnlyIfUnchanged,
                                         &contents.value().fingerprint);
    if (!written) {
        m_state.BackupBeforeWrite = hadBackup;
        changedAgain = written.error().kind == ErrorKind::ChangedOnDisk;
        return written;
    }
    const bool keyChanged = !opened->underKeyInUse;
    const bool keptSealed = !keyChanged && writeKey.Format() != key.Format();
    if (keyChanged)
        m_state.AdoptKey(writeKey);
    entries = result.entries;
    key = writeKey;
    m_state.PassData = entries;
    emit entriesReplaced();

    QString told = QStringLiteral("Your change and the other program's changes to Data.txt have "
                                  "been merged and saved.");
    QStringList twice;
    for (const Merge::KeptTwice &k : result.keptTwice)
        twice << QStringLiteral("%1 (the other program's version as \"%2\")").arg(k.site, k.copySite);
    if (!twice.isEmpty())
        told += QStringLiteral("\n\nChanged differently on both sides, kept twice: %1.")
                        .arg(someNames(twice));
    QStringList despite;
    for (const Merge::Deletion &d : result.keptDespiteDeletion)
        despite << d.site;
    if (!despite.isEmpty())
        told += QStringLiteral("\n\nDeleted on one side but changed on the other, kept in the "
                               "changed version: %1.")
                        .arg(someNames(despite));
    if (keep == Merge::KeepDeleted::DeletedByTheirs)
        told += QStringLiteral("\n\nDeleted by the other program, kept: %1.")
                        .arg(someNames(theirDeletions));
    if (!opened->store.skipped.isEmpty())
        told += QStringLiteral("\n\n%1 of the changed file could not be loaded; that version is "
                               "kept as %2.")
                        .arg(Counted(opened->store.skipped.size(), QStringLiteral("line"),
                                     QStringLiteral("lines")),
                             LastBackupName());
    if (keyChanged)
        told += QStringLiteral("\n\nData.txt had been written under another master password or "
                               "in the other format. The merged store is written as the file "
                               "was: in the %1 format, under the master password you typed for "
                               "it, which this window uses from now on.")
                        .arg(formatName(writeKey.Format()));
    else if (keptSealed)
        told += QStringLiteral("\n\nData.txt is a sealed store, so the merged store stays "
                               "sealed, under its master password.");
    m_platform.Ask(told, PlatformServices::MB_OK | PlatformServices::MB_ICONINFORMATION, AppTitle);
    return {};
}

QString WriteQuestions::LastBackupName() const
{
    const QFileInfo backup(m_state.LastBackup());
    if (m_state.LastBackup().isEmpty())
        return {};
    // Beside Data.txt its name says where it is; beside a linked file's
    // target, only its whole path does.
    return backup.absolutePath() == QFileInfo(m_state.EncryptedDataFile()).absolutePath()
            ? backup.fileName()
            : QDir::toNativeSeparators(backup.absoluteFilePath());
}
