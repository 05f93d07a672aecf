#include "cli/StoreSession.h"

#include "cli/Console.h"
#include "crypto/CompatibleKeyStrength.h"
#include "platform/FileLinks.h"
#include "startup/StartupMode.h"
#include "store/DataReader.h"
#include "store/StoreFile.h"

#include <QFileInfo>

StoreSession::StoreSession(const QString &programDir, Console &console)
    : m_console(console), m_state(programDir)
{
}

Status StoreSession::Open(Access access, bool quiet)
{
    if (!QFileInfo(m_state.ProgramDir()).isDir())
        return Error{ErrorKind::Unreadable,
                     QStringLiteral("The folder %1 does not exist: give the folder that holds the "
                                    "data files with --dir.")
                             .arg(m_state.ProgramDir())};
    StartupMode::ChooseMode(m_state);
    const bool onlyReads = access == Access::Read || access == Access::Rewrite;
    // A change could never be written through a link to a missing file: say
    // so before any password is asked.
    if (!onlyReads)
        if (const auto target = FileLinks::FinalTarget(m_state.EncryptedDataFile()); !target)
            return target.error();
    if (m_state.IsEncrypted)
        return openEncrypted(access, quiet);
    if (!onlyReads)
        return Error{ErrorKind::Failed,
                     QStringLiteral("Data.Raw.txt in %1 holds the entries in clear, and changes "
                                    "are kept only in the encrypted store: run 'vaultrine-cli "
                                    "passwd' to move them into Data.txt first. Nothing has been "
                                    "changed.")
                             .arg(m_state.ProgramDir())};
    return openPlain(quiet);
}

Status StoreSession::openPlain(bool quiet)
{
    auto loaded = DataReader::ReadPlainFile(m_state.DataFile);
    if (!loaded)
        return loaded.error();
    if (const Status remembered = m_state.RememberEncryptedFile(); !remembered)
        return remembered;
    m_state.PassData = std::move(loaded.value().entries);
    m_skipped = loaded.value().skipped;
    if (!quiet && !m_skipped.isEmpty())
        m_console.Err(DescribeSkipped(m_skipped, SkippedFrom::PlainFile));
    return {};
}

Status StoreSession::openEncrypted(Access access, bool quiet)
{
    auto contents = m_state.ReadEncryptedContents();
    if (!contents)
        return contents.error();
    bool holds = contents.value().format == StoreFormat::Sealed;
    if (!holds) {
        const auto records = DataReader::HoldsRecords(contents.value().bytes);
        if (!records)
            return records.error();
        holds = records.value();
    }
    m_firstRun = !holds;
    // A mistyped --dir must not look like an empty store.
    if (!contents.value().fingerprint.exists && (access == Access::Read || access == Access::Change)
        && !QFileInfo::exists(m_state.PlainDataFile()))
        return Error{ErrorKind::NotFound,
                     QStringLiteral("no store in %1: `add` or `import` creates one")
                             .arg(m_state.ProgramDir())};
    if (m_firstRun) {
        if (access == Access::Read || access == Access::Rewrite)
            return {};
        if (access == Access::Change)
            return Error{ErrorKind::NotFound,
                         QStringLiteral("No store with entries exists in %1 yet, so there is "
                                        "nothing to change: 'vaultrine-cli add SITE' starts one.")
                                 .arg(m_state.ProgramDir())};
        const auto password = m_console.ReadNewPassword(QStringLiteral("New master password"));
        if (!password)
            return password.error();
        if (m_newFormat == StoreFormat::Compatible) {
            if (const QString refusal = CompatibleKeyStrength::Refusal(password.value());
                !refusal.isEmpty())
                return Error{ErrorKind::Failed, refusal + QStringLiteral(" Nothing has been changed.")};
            if (const QString notice = CompatibleKeyStrength::Notice(password.value());
                !notice.isEmpty())
                m_console.Err(notice);
        }
        // A new store gets a new salt; sealing takes about a second.
        const auto key = StoreKey::Create(m_newFormat, password.value());
        if (!key)
            return key.error();
        m_state.AdoptKey(key.value());
        return {};
    }
    const auto key = m_console.ReadPassword(QStringLiteral("Master password"));
    if (!key)
        return key.error();
    auto opened = StoreFile::Open(std::move(contents.value()), key.value());
    if (!opened)
        return opened.error();
    m_typedPassword = key.value();
    LoadedStore loaded = std::move(opened.value().store);
    m_state.AdoptKey(opened.value().key);
    m_state.DigestChecked = loaded.digestChecked;
    m_state.BackupBeforeWrite = !loaded.skipped.isEmpty();
    m_state.PassData = std::move(loaded.entries);
    m_skipped = loaded.skipped;
    if (!quiet && !m_skipped.isEmpty())
        m_console.Err(DescribeSkipped(m_skipped, SkippedFrom::EncryptedFile));
    return {};
}

namespace {

Status unchangedOnFailure(const Status &written)
{
    if (written)
        return written;
    const QString retry = written.error().kind == ErrorKind::ChangedOnDisk
            ? QStringLiteral(" Run the command again to work on what it holds now.")
            : QString();
    return Error{written.error().kind,
                 written.error().reason + QStringLiteral(" Nothing has been changed.") + retry};
}

} // namespace

void StoreSession::tellWarnings()
{
    for (const QString &warning : m_state.TakeWarnings())
        m_console.Err(warning);
}

Status StoreSession::holdLock()
{
    if (m_locked)
        return {};
    if (const Status held = m_state.HoldWriteLock(); !held)
        return unchangedOnFailure(held);
    tellWarnings();
    m_locked = true;
    return {};
}

Status StoreSession::LockForChange()
{
    if (m_locked)
        return {};
    if (const Status held = holdLock(); !held)
        return held;
    // From Data.Raw.txt the entries come from that file; Data.txt is only
    // checked before it is replaced.
    if (!m_state.IsEncrypted)
        return {};
    const auto changed = m_state.ChangedOnDisk();
    if (!changed)
        return unchangedOnFailure(changed.error());
    if (!changed.value())
        return {};
    const bool heldEntries = m_state.PassData.Count() > 0;
    if (const auto found = m_state.FoundWithoutEntries(); found && heldEntries)
        return unchangedOnFailure(Error{ErrorKind::ChangedOnDisk,
                                        QStringLiteral("Data.txt changed while this command ran. %1")
                                                .arg(found->found)});
    const auto reloaded = m_state.ReloadEncryptedFile();
    if (!reloaded)
        return unchangedOnFailure(reloaded.error());
    m_skipped = reloaded.value().skipped;
    m_firstRun = m_firstRun && m_state.PassData.Count() == 0;
    return {};
}

Status StoreSession::Commit(PassCol candidate)
{
    if (const Status locked = holdLock(); !locked)
        return locked;
    if (const Status written = m_state.WriteEncryptedFile(candidate, m_state.CurrentKey()); !written)
        return unchangedOnFailure(written);
    tellWarnings();
    m_state.PassData = std::move(candidate);
    return {};
}

Status StoreSession::Rekey(const StoreKey &key, SharedState::Overwrite overwrite)
{
    if (const Status locked = LockForChange(); !locked)
        return locked;
    if (const Status written = m_state.WriteEncryptedFile(m_state.PassData, key, overwrite); !written)
        return unchangedOnFailure(written);
    tellWarnings();
    m_state.AdoptKey(key);
    return {};
}
