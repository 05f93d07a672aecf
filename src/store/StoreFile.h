#pragma once

#include "Result.h"
#include "entries/PassCol.h"
#include "store/DiskFingerprint.h"
#include "store/EncryptedWriter.h"
#include "store/LoadedStore.h"
#include "store/SealedFile.h"
#include "store/StoreFormat.h"
#include "store/StoreKey.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Data.txt in either format: what start-up, the writer and the command line
// share, so that no caller needs to know how each format is laid out.
namespace StoreFile {

// Data.txt as read, before any password is tried.
struct Contents {
    StoreFormat format = StoreFormat::Compatible;
    // The compatible file's bytes; none for a missing file (a first run).
    QByteArray bytes;
    // The sealed file, taken apart.
    std::optional<SealedFile::Parsed> sealed;
    // The file as these contents were read from it, for the check before a write.
    DiskFingerprint fingerprint;
};

// Reads path and recognises its format. A sealed file whose header or body
// does not parse is refused here, before a password is asked for.
Result<Contents> Read(const QString &path);

// The entries and the key to write them back under.
struct Opened {
    LoadedStore store;
    StoreKey key;
};

// Opens contents with password: deciphers and checks a compatible file;
// derives the key (slow) and verifies the tag of a sealed one. Taken by value:
// moved in, the file's bytes are freed as soon as its entries are read.
Result<Opened> Open(Contents contents, const QString &password);
Result<Opened> Open(const QString &path, const QString &password);

// The whole file for entries in the key's format. A sink, if given, is handed
// the file's bytes in order: as they are built in the compatible format, whole
// once sealed.
Result<QByteArray> Build(const PassCol &entries, const StoreKey &key,
                         const EncryptedWriter::Sink &sink = {});

} // namespace StoreFile
