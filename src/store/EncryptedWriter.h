#pragma once

#include "Result.h"
#include "entries/PassCol.h"
#include "platform/DurableFile.h"
#include "platform/FileStatus.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Builds and writes the encrypted data file. Nothing reaches the disk until the
// whole content is built, and the old file is replaced only by a complete new one.
namespace EncryptedWriter {

// The check digest line, then one enciphered stored line per entry, CR LF
// between lines and none after the last. Refuses an empty key, and entries
// whose stored lines would reach the digest's limit, naming each.
Result<QByteArray> BuildFile(const PassCol &entries, const QString &key);

// A write that reached the disk. Once the new file has been renamed into
// place the change is made, whatever happens next: a folder that then fails
// to sync leaves a warning that a power cut could still undo it.
struct Written {
    QString warning;
    // The written file's status once renamed into place, when it could be taken.
    std::optional<FileStatus> status;
};

// Writes through a hidden temporary file beside path (".<name>.saving-XXXXXX"),
// synced to disk and renamed over path, readable and writable by the owner
// only; then syncs the folder. Afterwards it removes the temporary files that
// interrupted earlier saves of path left, and no other file.
// syncFolder is the folder sync to use: the system's, or a failing one that
// shows what a save reports when the folder cannot be synced.
using FolderSync = Status (*)(const QString &folder);
Result<Written> WriteAtomically(const QString &path, const QByteArray &content,
                                FolderSync syncFolder = DurableFile::SyncFolder);

// The first free name of path.bak, path.bak2, ...
QString FreeBackupName(const QString &path);

// Copies path whole to FreeBackupName(path) (owner only). A file that cannot
// be read whole, or whose bytes read differ in number from its size, is
// refused, and no backup is written.
Result<QString> KeepBackup(const QString &path);

// Renames path to FreeBackupName(path), for a file that cannot be read and
// so cannot be copied.
Result<QString> SetAside(const QString &path);

} // namespace EncryptedWriter
