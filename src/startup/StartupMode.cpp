#include "startup/StartupMode.h"

#include <QFileInfo>

namespace StartupMode {

bool FileExists(const QString &tFile)
{
    if (tFile.isEmpty())
        return false;
    const QFileInfo info(tFile);
    return info.isFile() && info.size() > 0;
}

void ChooseMode(SharedState &state)
{
    state.PassData = PassCol();
    state.DigestChecked = false;
    state.ForgetKey();
    state.DataFile = state.PlainDataFile();
    if (FileExists(state.DataFile)) {
        state.IsEncrypted = false;
    } else {
        state.IsEncrypted = true;
        state.DataFile = state.EncryptedDataFile();
    }
}

} // namespace StartupMode
