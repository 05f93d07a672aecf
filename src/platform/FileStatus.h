#pragma once

#include "Result.h"

#include <QString>
#include <QtGlobal>

// What the file system says of a file without reading it: enough to tell that
// it was replaced (device, inode) or written (size, times) since it was looked at.
struct FileStatus {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    // Modification and change times, in nanoseconds since the epoch.
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    // The file at path; a missing one is a status too (exists false). Any
    // other failure is an error with the system's reason.
    static Result<FileStatus> Of(const QString &path);
    // The open file behind a descriptor.
    static Result<FileStatus> OfHandle(int handle, const QString &path);
    // The system clock that file times are taken from, in nanoseconds.
    static qint64 ClockNs();

    friend bool operator==(const FileStatus &, const FileStatus &) = default;
};
