#include "startup/SharedState.h"

#include "platform/FileLinks.h"
#include "store/DataPaths.h"
#include "store/DataReader.h"
#include "store/EncryptedWriter.h"
#include "store/StoreFile.h"

#include <QFileInfo>

SharedState::SharedState(QString programDir) : m_programDir(std::move(programDir)) {}

QString SharedState::PlainDataFile() const
{
    return DataPaths::PlainDataFile(m_programDir);
}

QString SharedState::EncryptedDataFile() const
{
    return DataPaths::EncryptedDataFile(m_programDir);
}

Status SharedState::RememberEncryptedFile()
{
    const auto seen = DiskFingerprint::Of(EncryptedDataFile());
    if (!seen)
        return seen.error();
    m_seen = seen.value();
    // A missing file holds no entries; an existing one has not been opened.
    m_base = seen.value().exists ? std::nullopt : std::optional<PassCol>(PassCol());
    return {};
}

Result<StoreFile::Contents> SharedState::readEncryptedFile() const
{
    const auto target = FileLinks::FinalTarget(EncryptedDataFile());
    if (!target)
        return target.error();
    return StoreFile::Read(target.value());
}

Result<StoreFile::Contents> SharedState::ReadEncryptedContents()
{
    auto contents = readEncryptedFile();
    if (contents)
        m_seen = contents.value().fingerprint;
    return contents;
}

StoreKey SharedState::CurrentKey() const
{
    return m_sealedKey ? StoreKey(m_sealedKey) : StoreKey(MasterPwd);
}

void SharedState::AdoptKey(const StoreKey &key)
{
    m_sealedKey = key.Sealed();
    MasterPwd = key.Password();
}

void SharedState::ForgetKey()
{
    AdoptKey(StoreKey());
}

bool SharedState::VerifyMasterPassword(const QString &password) const
{
    if (m_sealedKey)
        return m_sealedKey->Matches(password);
    if (password.isEmpty() || MasterPwd.isEmpty() || password.size() != MasterPwd.size())
        return false;
    // Every character is compared, whatever the first difference.
    char16_t difference = 0;
    for (qsizetype i = 0; i < password.size(); ++i)
        difference |= password.at(i).unicode() ^ MasterPwd.at(i).unicode();
    return difference == 0;
}

Result<QString> SharedState::writeTarget() const
{
    const auto target = FileLinks::FinalTarget(EncryptedDataFile());
    if (!target)
        return target.error();
    const auto names = FileLinks::NameCount(target.value());
    if (!names)
        return names.error();
    if (names.value() > 1)
        return Error{ErrorKind::WriteFailed,
                     QStringLiteral("Data.txt has another name (a hard link), and a save would "
                                    "leave the old entries under that name. Remove the other "
                                    "name, or, to keep the store in another folder, replace "
                                    "Data.txt by a symbolic link to it (ln -s).")};
    return target;
}

Result<FolderLock> SharedState::lockFolderOf(const QString &target)
{
    FolderLock lock = FolderLock::Acquire(QFileInfo(target).absolutePath(), LockWaitMs,
                                          WaitingForLock);
    switch (lock.Outcome()) {
    case FolderLock::State::Held:
        break;
    case FolderLock::State::Unsupported:
        if (!m_toldUnlocked)
            m_warnings << QStringLiteral("The folder of Data.txt does not support locks, so "
                                         "Vaultrine cannot hold off other programs that write "
                                         "it at the same time; it relies on its check before "
                                         "each write alone.");
        m_toldUnlocked = true;
        break;
    case FolderLock::State::Busy:
        return Error{ErrorKind::Busy,
                     QStringLiteral("Another program is writing Data.txt, and it has not "
                                    "finished within %1 seconds, so nothing has been written. "
                                    "Try again in a moment.")
                             .arg(LockWaitMs / 1000)};
    case FolderLock::State::Failed:
        return Error{ErrorKind::WriteFailed,
                     QStringLiteral("The folder of Data.txt could not be locked: %1.")
                             .arg(lock.Reason())};
    }
    return lock;
}

Status SharedState::HoldWriteLock()
{
    const auto target = writeTarget();
    if (!target)
        return target.error();
    auto lock = lockFolderOf(target.value());
    if (!lock)
        return lock.error();
    m_heldLock = std::move(lock.value());
    return {};
}

void SharedState::ReleaseWriteLock()
{
    m_heldLock = FolderLock();
}

QStringList SharedState::TakeWarnings()
{
    return std::exchange(m_warnings, {});
}

Result<bool> SharedState::ChangedOnDisk()
{
    if (!m_seen)
        return false;
    return m_seen->ChangedAt(EncryptedDataFile());
}

std::optional<SharedState::NoEntries> SharedState::FoundWithoutEntries()
{
    const auto target = FileLinks::FinalTarget(EncryptedDataFile());
    if (!target)
        return NoEntries{target.error().reason};
    if (!QFileInfo::exists(target.value()))
        return NoEntries{QStringLiteral("Data.txt is missing: another program has deleted or "
                                        "moved it.")};
    const auto contents = StoreFile::Read(target.value());
    if (!contents)
        return NoEntries{QStringLiteral("Data.txt cannot be read: %1").arg(contents.error().reason),
                         Overwrite::SettingAside};
    const StoreFile::Contents &file = contents.value();
    if (file.fingerprint.size == 0)
        return NoEntries{QStringLiteral("Data.txt is empty: another program has emptied it.")};
    if (file.format == StoreFormat::Compatible) {
        const auto records = DataReader::HoldsRecords(file.bytes);
        if (records && !records.value())
            return NoEntries{QStringLiteral("Data.txt holds no entries: another program has cut "
                                            "it to its first line.")};
        return std::nullopt;
    }
    if (m_sealedKey && file.sealed->header.kdf == m_sealedKey->Params()) {
        const auto opened = SealedFile::Open(*file.sealed, *m_sealedKey);
        if (opened && opened.value().entries.Count() == 0)
            return NoEntries{QStringLiteral("Data.txt holds no entries: another program has "
                                            "emptied the store.")};
    }
    return std::nullopt;
}

Status SharedState::WriteEncryptedFile(const PassCol &entries, const StoreKey &key,
                                       Overwrite overwrite, const DiskFingerprint *asRead)
{
    const auto target = writeTarget();
    if (!target)
        return target.error();
    const QString path = target.value();
    FolderLock lock;
    if (m_heldLock.Outcome() != FolderLock::State::Held) {
        auto taken = lockFolderOf(path);
        if (!taken)
            return taken.error();
        lock = std::move(taken.value());
    }
    // The new file is written while it is built, and the disk takes its bytes
    // while the rest is built, the file it replaces is checked and its own
    // fingerprint is taken.
    auto pending = EncryptedWriter::PendingWrite::Begin(path);
    if (!pending)
        return pending.error();
    const auto content = StoreFile::Build(entries, key, [&](QByteArrayView piece) {
        return pending.value().Append(piece);
    });
    if (!content)
        return content.error();
    const DiskFingerprint *seen = asRead ? asRead : m_seen ? &*m_seen : nullptr;
    const auto now = FileStatus::Of(path);
    if (!now)
        return now.error();
    if (seen && (asRead || overwrite == Overwrite::OnlyIfUnchanged)) {
        const auto compared = seen->Compare(path, now.value());
        if (!compared)
            return compared.error();
        if (compared.value().changed)
            return Error{ErrorKind::ChangedOnDisk,
                         QStringLiteral("Data.txt has been changed by another program since "
                                        "Vaultrine last read or wrote it.")};
    }
    QString kept;
    if (now.value().exists) {
        if (overwrite == Overwrite::SettingAside) {
            const auto aside = EncryptedWriter::SetAside(path);
            if (!aside)
                return aside.error();
            kept = aside.value();
        } else if ((overwrite == Overwrite::KeepingBackup || BackupBeforeWrite)
                   && now.value().size > 0) {
            const auto backup = EncryptedWriter::KeepBackup(path);
            if (!backup)
                return backup.error();
            kept = backup.value();
        }
    }
    DiskFingerprint written = DiskFingerprint::OfContent(content.value());
    const auto committed = pending.value().Commit();
    if (!committed)
        return committed.error();
    if (!committed.value().warning.isEmpty())
        m_warnings << committed.value().warning;
    written.RecordStatus(committed.value().status);
    m_seen = std::move(written);
    m_lastBackup = kept;
    m_base = entries;
    BackupBeforeWrite = false;
    DataFile = EncryptedDataFile();
    IsEncrypted = true;
    return {};
}

Result<LoadedStore> SharedState::ReloadEncryptedFile()
{
    const auto contents = readEncryptedFile();
    if (!contents)
        return contents.error();
    // The key in use opens the file only if it is still in the same format
    // and, sealed, under the same salt and limits.
    const StoreFile::Contents &file = contents.value();
    Result<LoadedStore> loaded = Error{ErrorKind::WrongPassword, QString()};
    if (file.format == StoreFormat::Compatible && Format() == StoreFormat::Compatible)
        loaded = DataReader::LoadEncryptedBytes(file.bytes, MasterPwd);
    else if (file.sealed && m_sealedKey && file.sealed->header.kdf == m_sealedKey->Params())
        loaded = SealedFile::Open(*file.sealed, *m_sealedKey);
    if (!loaded) {
        if (loaded.error().kind == ErrorKind::WrongPassword)
            return Error{ErrorKind::WrongPassword,
                         QStringLiteral("Data.txt no longer opens with the master password in "
                                        "use: another program has written it under another "
                                        "password or in the other format. Start Vaultrine again "
                                        "to open it.")};
        return loaded.error();
    }
    AdoptReadEntries(loaded.value(), file.fingerprint);
    return loaded;
}

void SharedState::AdoptReadEntries(const LoadedStore &loaded, const DiskFingerprint &asRead)
{
    PassData = loaded.entries;
    m_base = PassData;
    DigestChecked = loaded.digestChecked;
    BackupBeforeWrite = !loaded.skipped.isEmpty();
    m_seen = asRead;
}
