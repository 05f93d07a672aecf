#include "startup/SharedState.h"

#include "store/DataPaths.h"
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
    return !password.isEmpty() && password == MasterPwd;
}

Status SharedState::WriteEncryptedFile(const PassCol &entries, const StoreKey &key)
{
    const auto content = StoreFile::Build(entries, key);
    if (!content)
        return content.error();
    const QString path = EncryptedDataFile();
    if (BackupBeforeWrite && QFileInfo::exists(path)) {
        const auto backup = EncryptedWriter::KeepBackup(path);
        if (!backup)
            return backup.error();
    }
    if (const Status written = EncryptedWriter::WriteAtomically(path, content.value()); !written)
        return written;
    BackupBeforeWrite = false;
    DataFile = path;
    IsEncrypted = true;
    return {};
}
