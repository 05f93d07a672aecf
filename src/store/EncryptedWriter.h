#pragma once

#include "Result.h"
#include "entries/PassCol.h"

#include <QByteArray>
#include <QString>

// Builds and writes the encrypted data file. Nothing reaches the disk until the
// whole content is built, and the old file is replaced only by a complete new one.
namespace EncryptedWriter {

// The check digest line, then one enciphered stored line per entry, CR LF
// between lines and none after the last. Refuses an empty key and any entry
// whose stored line would reach the digest's limit.
Result<QByteArray> BuildFile(const PassCol &entries, const QString &key);

// Writes through a hidden temporary file beside path (".<name>.saving-XXXXXX"),
// synced to disk and renamed over path, readable and writable by the owner
// only; then syncs the folder. Afterwards it removes the temporary files that
// interrupted earlier saves of path left, and no other file.
Status WriteAtomically(const QString &path, const QByteArray &content);

// Copies path to the first free name of path.bak, path.bak2, ... (owner only).
Result<QString> KeepBackup(const QString &path);

} // namespace EncryptedWriter
