#pragma once

#include "Result.h"
#include "platform/FileStatus.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What a data file looked like when this program last read or wrote it, so
// that a change by another writer (a second copy, a sync tool, the user
// restoring a file) is noticed before it would be overwritten.
//
// The file's status (device, inode, size, modification and change times) is
// kept beside a hash of its bytes. The status alone vouches for the file only
// when it is unchanged and the file had last been modified more than
// RacyWindowNs before the status was taken: a file written again within the
// same timestamp tick, at the same size, shows the same status, so a file
// modified that recently ("racily clean") is always hashed again.
struct DiskFingerprint {
    bool exists = false;
    qint64 size = 0;
    QByteArray hash;
    // The status as the bytes were read or written, and when it was taken;
    // nothing when it is not known, and the file is then always hashed.
    std::optional<FileStatus> status;
    qint64 takenNs = 0;

    static constexpr qint64 RacyWindowNs = 2'000'000'000;

    // The file as it is now; a missing file is a fingerprint too.
    static Result<DiskFingerprint> Of(const QString &path);
    // The file once these bytes have been written to it, with the status the
    // written file had, when it is known.
    static DiskFingerprint OfContent(const QByteArray &content,
                                     const std::optional<FileStatus> &status = std::nullopt);
    // Sets the status the file had once written with this fingerprint's
    // bytes, taken now; the bytes can be hashed before the file is in place.
    void RecordStatus(const std::optional<FileStatus> &written);
    // A file read whole: its bytes, and the fingerprint they were read with.
    struct ReadFile;
    static Result<ReadFile> Read(const QString &path);

    // Whether a file whose status was seen at seenAtNs, and is now now, is
    // vouched for by its status alone, without hashing its bytes.
    static bool StatusVouches(const FileStatus &seen, qint64 seenAtNs, const FileStatus &now);

    struct Comparison {
        bool changed = false;
        // Whether the file's bytes had to be read and hashed to tell.
        bool hashed = false;
    };
    // The file at path against this fingerprint: by its status where the
    // status vouches for it, by its size where that differs, by its bytes
    // otherwise.
    Result<Comparison> Compare(const QString &path) const;
    // Compare(path) where the file's status has just been taken as now.
    Result<Comparison> Compare(const QString &path, const FileStatus &now) const;
    // Compare(path).changed.
    Result<bool> ChangedAt(const QString &path) const;
};

struct DiskFingerprint::ReadFile {
    QByteArray bytes;
    DiskFingerprint fingerprint;
};
