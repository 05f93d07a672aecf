#pragma once

#include "store/LoadedStore.h"
#include "store/StoreFile.h"
#include "store/StoreKey.h"

#include <QString>

#include <optional>

class PlatformServices;
class QWidget;

// Opens a store file that another machine may have written under another
// master password or in the other format: with the key in use first,
// otherwise with the file's own master password, asked for until it is right
// or the user cancels. A sealed key is derived on a worker thread while the
// window shows a busy cursor and takes no input.
namespace StoreOpener {

struct Opened {
    LoadedStore store;
    // The key the file opened with: the key in use, or one made from the
    // password the user typed.
    StoreKey key;
    bool underKeyInUse = true;
};

// The file opened with the key in use; nothing when it needs another key.
// Any other failure is an error.
Result<std::optional<Opened>> WithKeyInUse(const StoreFile::Contents &contents,
                                           const StoreKey &inUse);

// The file opened, asking for its password when the key in use does not open
// it. Nothing when the user cancelled or the file could not be opened, which
// has then been told. fileName names the file in the questions.
std::optional<Opened> Open(const StoreFile::Contents &contents, const StoreKey &inUse,
                           const QString &fileName, PlatformServices &platform, QWidget *window);

} // namespace StoreOpener
