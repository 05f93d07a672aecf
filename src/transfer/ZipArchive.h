#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>

#include <optional>

// One member of a ZIP archive held in memory, read with libzip. Before any
// member is unpacked, every name and size the archive's directory claims is
// checked: a name that climbs out of the archive ("..") or is absolute is
// refused, and so are sizes no export reaches (a member, or all members
// together, past a quarter of a gibibyte, or a member that unpacks to more
// than a hundred times its packed size). Unpacking stops at the claimed size,
// so a directory that lies cannot make it grow.
namespace ZipArchive {

struct Limits {
    qint64 memberBytes = qint64(256) * 1024 * 1024;
    qint64 totalBytes = qint64(256) * 1024 * 1024;
    qint64 ratio = 100;
};

bool LooksLikeZip(const QByteArray &bytes);

// The member's bytes, or nothing when the archive holds no member of that
// name; an error when the archive is damaged or refused.
Result<std::optional<QByteArray>> Member(const QByteArray &archive, const QString &name,
                                         const Limits &limits = {});

} // namespace ZipArchive
