#pragma once

#include "Result.h"
#include "entries/PassCol.h"
#include "platform/DurableFile.h"
#include "platform/FileStatus.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QTemporaryFile;

// Builds and writes the encrypted data file. The new file goes to a hidden
// temporary file, and the old one is replaced only by a complete new one.
namespace EncryptedWriter {

// Takes the bytes of a file as they are built, each piece once, in order;
// an error stops the build.
using Sink = std::function<Status(QByteArrayView piece)>;

// The check digest line, then one enciphered stored line per entry, CR LF
// between lines and none after the last. Refuses an empty key, and entries
// whose stored lines would reach the digest's limit, naming each. A sink, if
// given, is handed the bytes every SinkPieceBytes or so while the build goes
// on, and the rest at its end.
Result<QByteArray> BuildFile(const PassCol &entries, const QString &key, const Sink &sink = {});
inline constexpr qsizetype SinkPieceBytes = 256 * 1024;

// A write that reached the disk. Once the new file has been renamed into
// place the change is made, whatever happens next: a folder that then fails
// to sync leaves a warning that a power cut could still undo it.
struct Written {
    QString warning;
    // The written file's status once renamed into place, when it could be taken.
    std::optional<FileStatus> status;
};

// syncFolder is the folder sync to use: the system's, or a failing one that
// shows what a save reports when the folder cannot be synced.
using FolderSync = Status (*)(const QString &folder);

// A new file for path, written to a hidden temporary file beside it
// (".<name>.saving-XXXXXX"), readable and writable by the owner only, and not
// yet in place. The disk writes each piece as it is appended while the caller
// goes on (building the rest, checking the file it is about to replace);
// Commit puts the file in place, and a pending write dropped without Commit
// leaves nothing behind.
class PendingWrite {
public:
    static Result<PendingWrite> Begin(const QString &path);
    PendingWrite(PendingWrite &&) noexcept;
    PendingWrite &operator=(PendingWrite &&) noexcept;
    ~PendingWrite();

    Status Append(QByteArrayView piece);
    // Syncs the new file to disk and renames it over path; then syncs the
    // folder. The first commit to path in a run also removes the temporary
    // files that interrupted saves of path left, and no other file.
    Result<Written> Commit(FolderSync syncFolder = DurableFile::SyncFolder);

private:
    PendingWrite(const QString &path, std::unique_ptr<QTemporaryFile> file);
    QString m_path;
    std::unique_ptr<QTemporaryFile> m_file;
    qint64 m_written = 0;
};

// Begin, Append of content, then Commit at once.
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
