#pragma once

#include "Result.h"
#include "store/LoadedStore.h"
#include "store/StoreFile.h"
#include "store/StoreFormat.h"

#include <QString>

class Console;
class StoreSession;

// A store file other than Data.txt, in either format, opened to be merged: a
// copy that a sync tool left, an old Data.txt.bak, a store from another machine.
namespace OtherStore {

// Reads path before any password is asked: refuses, saying so, a path that is
// no file, Data.txt itself, and a file that is no store or holds no entries.
Result<StoreFile::Contents> Read(const QString &path, const QString &dataFile);

struct Opened {
    LoadedStore store;
    StoreFormat format = StoreFormat::Compatible;
    // It did not open with the store's master password, but with its own.
    bool ownPassword = false;
};

// Opens contents with the open session's master password, or else with the
// file's own, asked for on the console.
Result<Opened> Open(const StoreFile::Contents &contents, const QString &name,
                    StoreSession &session, Console &console);

} // namespace OtherStore
