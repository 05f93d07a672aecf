#include "startup/SharedState.h"

#include "store/DataPaths.h"
#include "store/EncryptedWriter.h"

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

Status SharedState::WriteEncryptedFile(const PassCol &entries, const QString &key)
{
    const auto content = EncryptedWriter::BuildFile(entries, key);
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

bool SharedState::VerifyMasterPassword(const QString &password) const
{
    if (password.isEmpty() || MasterPwd.isEmpty() || password.size() != MasterPwd.size())
        return false;
    // Every character is compared, whatever the first difference.
    char16_t difference = 0;
    for (qsizetype i = 0; i < password.size(); ++i)
        difference |= password.at(i).unicode() ^ MasterPwd.at(i).unicode();
    return difference == 0;
}
