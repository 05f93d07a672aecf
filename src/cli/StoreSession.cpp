#include "cli/StoreSession.h"

#include "cli/Console.h"
#include "startup/StartupMode.h"
#include "store/DataReader.h"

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
    if (m_state.IsEncrypted)
        return openEncrypted(access, quiet);
    if (access != Access::Read)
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
    m_state.PassData = std::move(loaded.value().entries);
    m_skipped = loaded.value().skipped;
    if (!quiet && !m_skipped.isEmpty())
        m_console.Err(DescribeSkipped(m_skipped, QStringLiteral("Data.Raw.txt")));
    return {};
}

Status StoreSession::openEncrypted(Access access, bool quiet)
{
    auto lines = DataReader::ReadEncryptedLines(m_state.DataFile);
    if (!lines)
        return lines.error();
    const auto holds = DataReader::HoldsRecords(lines.value());
    if (!holds)
        return holds.error();
    m_firstRun = !holds.value();
    if (m_firstRun) {
        if (access == Access::Read)
            return {};
        if (access == Access::Change)
            return Error{ErrorKind::NotFound,
                         QStringLiteral("No store with entries exists in %1 yet, so there is "
                                        "nothing to change: 'vaultrine-cli add SITE' starts one.")
                                 .arg(m_state.ProgramDir())};
        const auto key = m_console.ReadNewPassword(QStringLiteral("New master password"));
        if (!key)
            return key.error();
        m_state.MasterPwd = key.value();
        return {};
    }
    const auto key = m_console.ReadPassword(QStringLiteral("Master password"));
    if (!key)
        return key.error();
    auto read = DataReader::LoadEncryptedLines(std::move(lines.value()), key.value());
    if (!read)
        return read.error();
    LoadedStore loaded = std::move(read.value());
    m_state.MasterPwd = key.value();
    m_state.DigestChecked = loaded.digestChecked;
    m_state.BackupBeforeWrite = !loaded.skipped.isEmpty();
    m_state.PassData = std::move(loaded.entries);
    m_skipped = loaded.skipped;
    if (!quiet && !m_skipped.isEmpty())
        m_console.Err(DescribeSkipped(m_skipped, QStringLiteral("Data.txt")));
    return {};
}

namespace {

Status unchangedOnFailure(const Status &written)
{
    if (written)
        return written;
    return Error{written.error().kind,
                 written.error().reason + QStringLiteral(" Nothing has been changed.")};
}

} // namespace

Status StoreSession::Commit(PassCol candidate)
{
    if (const Status written = m_state.WriteEncryptedFile(candidate, m_state.MasterPwd); !written)
        return unchangedOnFailure(written);
    m_state.PassData = std::move(candidate);
    return {};
}

Status StoreSession::Rekey(const QString &key)
{
    if (const Status written = m_state.WriteEncryptedFile(m_state.PassData, key); !written)
        return unchangedOnFailure(written);
    m_state.MasterPwd = key;
    return {};
}
