#include "ui/SyncCopies.h"

#include "entries/Merge.h"
#include "platform/FileLinks.h"
#include "platform/PlatformServices.h"
#include "startup/SharedState.h"
#include "store/ConflictCopies.h"
#include "store/StoreFile.h"
#include "ui/AppTitle.h"
#include "ui/FileFollow.h"
#include "ui/PlainText.h"
#include "ui/StatusLines.h"
#include "ui/StoreOpener.h"
#include "ui/WriteQuestions.h"

#include <QFile>
#include <QFileInfo>
#include <QToolButton>

namespace {

QStringList fileNames(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    return names;
}

} // namespace

SyncCopies::SyncCopies(QWidget *window, SharedState &state, PlatformServices &platform,
                       WriteQuestions &writes, StatusLines &lines, const FileFollow &follow)
    : QObject(window), m_window(window), m_state(state), m_platform(platform), m_writes(writes),
      m_lines(lines), m_follow(follow)
{
    m_mergeButton = new QToolButton(lines.Strip());
    m_mergeButton->setObjectName(QStringLiteral("MergeCopies"));
    m_mergeButton->setText(QStringLiteral("&Merge..."));
    m_mergeButton->setToolTip(QStringLiteral("Fold the conflict copies' entries into Data.txt; "
                                             "an entry never goes, one that differs is kept "
                                             "twice."));
    m_mergeButton->hide();
    connect(m_mergeButton, &QToolButton::clicked, this, &SyncCopies::mergeAll);
    lines.SetNoticeAction(m_mergeButton);
}

QWidget *SyncCopies::MergeButton() const
{
    return m_mergeButton;
}

void SyncCopies::Look()
{
    const bool had = !m_copies.isEmpty() || m_fileNoticeShown;
    m_copies.clear();
    if (m_state.IsEncrypted && m_state.HasMasterPassword()) {
        if (const auto target = FileLinks::FinalTarget(m_state.EncryptedDataFile()))
            m_copies = ConflictCopies::Find(target.value());
    }
    m_mergeButton->setVisible(!m_copies.isEmpty());
    // A changed Data.txt that was not read again is told first.
    const QString &fileNotice = m_follow.Notice();
    m_fileNoticeShown = !fileNotice.isEmpty();
    if (m_copies.isEmpty()) {
        if (had || m_fileNoticeShown)
            m_lines.SetNotice(fileNotice);
        return;
    }
    // The names are long: the line says how many, its tooltip names them.
    const QStringList names = fileNames(m_copies);
    const QString copies = names.size() == 1
            ? QStringLiteral("A sync tool left a conflict copy of Data.txt.")
            : QStringLiteral("A sync tool left %1 conflict copies of Data.txt.").arg(names.size());
    const QString before = m_fileNoticeShown ? fileNotice + u' ' : QString();
    m_lines.SetNotice(before + copies);
    // File names are text to show, never markup.
    m_lines.SetNoticeTip(PlainText::Tip(QStringLiteral("%1%2\n\nMerge folds %3 entries into Data.txt.")
                                                .arg(m_fileNoticeShown ? fileNotice + QStringLiteral("\n\n")
                                                                       : QString(),
                                                     names.join(u'\n'),
                                                     names.size() == 1 ? QStringLiteral("its")
                                                                       : QStringLiteral("their"))));
}

void SyncCopies::mergeAll()
{
    QStringList summary;
    for (const QString &copy : QStringList(m_copies))
        if (!merge(copy, summary))
            break;
    if (!summary.isEmpty())
        m_platform.Ask(summary.join(QStringLiteral("\n\n")),
                       PlatformServices::MB_OK | PlatformServices::MB_ICONINFORMATION, AppTitle);
    Look();
}

bool SyncCopies::merge(const QString &copy, QStringList &summary)
{
    const QString name = QFileInfo(copy).fileName();
    const auto contents = StoreFile::Read(copy);
    if (!contents) {
        summary << QStringLiteral("%1 cannot be read, so it is kept: %2")
                           .arg(name, contents.error().reason);
        return true;
    }
    const auto opened = StoreOpener::Open(contents.value(), m_state.CurrentKey(), name,
                                          m_platform, m_window);
    if (!opened)
        return false;
    const PassCol &theirs = opened->store.entries;
    const Merge::TwoWayResult merged = Merge::TwoWay(m_state.PassData, theirs);
    PassCol entries = merged.entries;
    StoreKey key = m_state.CurrentKey();
    // Data.txt as it was before the merge is kept as Data.txt.bak.
    m_state.BackupBeforeWrite = true;
    if (!m_writes.WriteEntries(entries, key, QStringLiteral("Nothing has been merged; %1 is kept.").arg(name)))
        return false;
    m_state.PassData = entries;
    emit entriesReplaced();

    const QString backup = m_writes.LastBackupName();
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
