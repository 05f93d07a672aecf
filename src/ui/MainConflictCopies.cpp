#include "ui/Main.h"

#include "entries/Merge.h"
#include "platform/FileLinks.h"
#include "platform/PlatformServices.h"
#include "store/ConflictCopies.h"
#include "store/StoreFile.h"
#include "ui/AppTitle.h"
#include "ui/PlainText.h"
#include "ui/StatusLines.h"
#include "ui/StoreOpener.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QToolButton>

// The copies that sync tools leave beside Data.txt when two machines changed
// it while apart: named in the notice line, and folded in by its Merge
// action two ways (Merge::TwoWay), which never deletes an entry.

namespace {

QStringList fileNames(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    return names;
}

} // namespace

void Main::LookForConflictCopies()
{
    const bool had = !m_conflictCopies.isEmpty() || m_fileNoticeShown;
    m_conflictCopies.clear();
    if (m_state.IsEncrypted && m_state.HasMasterPassword()) {
        if (const auto target = FileLinks::FinalTarget(m_state.EncryptedDataFile()))
            m_conflictCopies = ConflictCopies::Find(target.value());
    }
    m_mergeCopies->setVisible(!m_conflictCopies.isEmpty());
    // A changed Data.txt that was not read again is told first (MainFileFollow.cpp).
    m_fileNoticeShown = !m_fileNotice.isEmpty();
    if (m_conflictCopies.isEmpty()) {
        if (had || m_fileNoticeShown)
            SetNotice(m_fileNotice);
        return;
    }
    // The names are long: the line says how many, its tooltip names them.
    const QStringList names = fileNames(m_conflictCopies);
    const QString copies = names.size() == 1
            ? QStringLiteral("A sync tool left a conflict copy of Data.txt.")
            : QStringLiteral("A sync tool left %1 conflict copies of Data.txt.").arg(names.size());
    const QString before = m_fileNoticeShown ? m_fileNotice + u' ' : QString();
    SetNotice(before + copies);
    // File names are text to show, never markup.
    m_lines->SetNoticeTip(PlainText::Tip(QStringLiteral("%1%2\n\nMerge folds %3 entries into Data.txt.")
                                                .arg(m_fileNoticeShown ? m_fileNotice + QStringLiteral("\n\n")
                                                                       : QString(),
                                                     names.join(u'\n'),
                                                     names.size() == 1 ? QStringLiteral("its")
                                                                       : QStringLiteral("their"))));
}

void Main::mergeConflictCopies()
{
    QStringList summary;
    for (const QString &copy : QStringList(m_conflictCopies))
        if (!mergeConflictCopy(copy, summary))
            break;
    if (!summary.isEmpty())
        m_platform.Ask(summary.join(QStringLiteral("\n\n")),
                       PlatformServices::MB_OK | PlatformServices::MB_ICONINFORMATION, AppTitle);
    LookForConflictCopies();
}

bool Main::mergeConflictCopy(const QString &copy, QStringList &summary)
{
    const QString name = QFileInfo(copy).fileName();
    const auto contents = StoreFile::Read(copy);
    if (!contents) {
        summary << QStringLiteral("%1 cannot be read, so it is kept: %2")
                           .arg(name, contents.error().reason);
        return true;
    }
    const auto opened = StoreOpener::Open(contents.value(), m_state.CurrentKey(), name,
                                          m_platform, this);
    if (!opened)
        return false;
    const PassCol &theirs = opened->store.entries;
    const Merge::TwoWayResult merged = Merge::TwoWay(m_state.PassData, theirs);
    PassCol entries = merged.entries;
    StoreKey key = m_state.CurrentKey();
    // Data.txt as it was before the merge is kept as Data.txt.bak.
    m_state.BackupBeforeWrite = true;
    if (!WriteEntries(entries, key, QStringLiteral("Nothing has been merged; %1 is kept.").arg(name)))
        return false;
    showMerged(entries);

    const QString backup = lastBackupName();
    QString told = backup.isEmpty()
            ? QStringLiteral("%1 is merged into Data.txt.").arg(name)
            : QStringLiteral("%1 is merged into Data.txt; the version before the merge is kept "
                             "as %2.")
                      .arg(name, backup);
    if (!merged.added.isEmpty())
        told += QStringLiteral("\nAdded: %1.").arg(merged.added.join(QStringLiteral(", ")));
    QStringList twice;
    for (const Merge::KeptTwice &k : merged.keptTwice)
        twice << QStringLiteral("%1 (the copy's version as \"%2\")").arg(k.site, k.copySite);
    if (!twice.isEmpty())
        told += QStringLiteral("\nKept twice: %1.").arg(twice.join(QStringLiteral(", ")));
    if (merged.added.isEmpty() && twice.isEmpty())
        told += QStringLiteral("\nData.txt already held every entry of it.");

    // The copy goes only when Data.txt, read back, holds every entry of it
    // and every line of it loaded.
    const auto back = StoreFile::Read(m_state.EncryptedDataFile());
    const auto reopened = back ? StoreOpener::WithKeyInUse(back.value(), m_state.CurrentKey())
                               : Result<std::optional<StoreOpener::Opened>>(back.error());
    QString keptBecause;
    if (!reopened || !reopened.value())
        keptBecause = QStringLiteral("Data.txt could not be read back after the merge%1.")
                              .arg(reopened ? QString() : QStringLiteral(": ") + reopened.error().reason);
    else if (const QStringList missing = Merge::NotHeld(reopened.value()->store.entries, theirs);
             !missing.isEmpty())
        keptBecause = QStringLiteral("Data.txt, read back, does not hold these entries of it "
                                     "exactly: %1.")
                              .arg(missing.join(QStringLiteral(", ")));
    else if (!opened->store.skipped.isEmpty())
        keptBecause = QStringLiteral("%1 of its lines could not be loaded, and only the copy "
                                     "holds them.")
                              .arg(opened->store.skipped.size());
    if (keptBecause.isEmpty()) {
        QFile file(copy);
        if (file.remove())
            told += QStringLiteral("\n%1 has been removed.").arg(name);
        else
            told += QStringLiteral("\n%1 could not be removed (%2); delete it yourself.")
                            .arg(name, file.errorString());
    } else {
        told += QStringLiteral("\n%1 is kept: %2").arg(name, keptBecause);
    }
    summary << told;
    return true;
}
