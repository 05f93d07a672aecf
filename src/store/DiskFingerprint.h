#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>

// What a data file looked like when this program last read or wrote it, so
// that a change by another writer (a second copy, a sync tool, the user
// restoring a file) is noticed before it would be overwritten.
struct DiskFingerprint {
    bool exists = false;
    qint64 size = 0;
    QByteArray hash;

    // The file as it is now; a missing file is a fingerprint too.
    static Result<DiskFingerprint> Of(const QString &path);
    // The file once these bytes have been written to it.
    static DiskFingerprint OfContent(const QByteArray &content);

    friend bool operator==(const DiskFingerprint &, const DiskFingerprint &) = default;
};
