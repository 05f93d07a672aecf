#pragma once

#include "Result.h"

#include <QString>

// What it takes for a file written now to be there after a power cut: its
// bytes on the disk, and the folder entry that names it.
namespace DurableFile {

// Asks the system to start writing length bytes of the open file from offset
// to the disk now, so that a later SyncFile finds them written or under way.
// Only a hint: the bytes are durable once SyncFile returns, not before.
void StartWriting(int handle, qint64 offset, qint64 length);

// Waits until the open file's bytes are on the disk.
Status SyncFile(int handle, const QString &path);

// Renames from to to, replacing to in one step: a reader sees the old file or
// the new one, never neither.
Status Replace(const QString &from, const QString &to);

// Waits until the folder's entries (a rename into it) are on the disk.
// Filesystems that cannot sync a folder count as synced.
Status SyncFolder(const QString &folder);

} // namespace DurableFile
