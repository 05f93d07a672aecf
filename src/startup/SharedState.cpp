#include "startup/SharedState.h"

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
    return {};
}

Result<StoreFile::Contents> SharedState::ReadEncryptedContents()
{
    auto contents = StoreFile::Read(EncryptedDataFile());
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

Status SharedState::WriteEncryptedFile(const PassCol &entries, const StoreKey &key,
                                       Overwrite overwrite)
{
    const auto content = StoreFile::Build(entries, key);
    if (!content)
        return content.error();
    const QString path = EncryptedDataFile();
    const auto now = DiskFingerprint::Of(path);
    if (!now)
        return now.error();
    const bool changed = m_seen && now.value() != *m_seen;
    if (changed && overwrite == Overwrite::OnlyIfUnchanged)
        return Error{ErrorKind::ChangedOnDisk,
                     QStringLiteral("Data.txt has been changed by another program since Vaultrine "
                                    "last read or wrote it.")};
    const bool keepOld = overwrite == Overwrite::KeepingBackup || BackupBeforeWrite;
    if (keepOld && now.value().exists) {
        const auto backup = EncryptedWriter::KeepBackup(path);
        if (!backup)
            return backup.error();
    }
    if (const Status written = EncryptedWriter::WriteAtomically(path, content.value()); !written)
        return written;
    m_seen = DiskFingerprint::OfContent(content.value());
    BackupBeforeWrite = false;
    DataFile = path;
    IsEncrypted = true;
    return {};
}

Result<LoadedStore> SharedState::ReloadEncryptedFile()
{
    const auto contents = StoreFile::Read(EncryptedDataFile());
    if (!contents)
        return contents.error();
    // The key in use opens the file only if it is still in the same format
    // and, sealed, under the same salt and limits.
    const StoreFile::Contents &file = contents.value();
    Result<LoadedStore> loaded = Error{ErrorKind::WrongPassword, QString()};
    if (file.format == StoreFormat::Compatible && Format() == StoreFormat::Compatible)
        loaded = DataReader::LoadEncryptedLines(file.lines, MasterPwd);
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
    PassData = loaded.value().entries;
    DigestChecked = loaded.value().digestChecked;
    BackupBeforeWrite = !loaded.value().skipped.isEmpty();
    m_seen = file.fingerprint;
    return loaded;
}
