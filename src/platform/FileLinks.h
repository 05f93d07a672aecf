#pragma once

#include "Result.h"

#include <QString>
#include <QStringList>

// The names a file goes by: symbolic links that point at it, hard links that
// share it. A writer that renames over a name must know which file it replaces.
namespace FileLinks {

// The file that path finally names, following a chain of symbolic links as
// the kernel does: each relative target starts from the real path of the
// folder that holds its link. The result lies in a folder given by its real
// path, so that reading, writing, locking, backups and the search for copies
// beside it all meet the same file. A path that is not a link, or that does
// not exist, names itself. A link whose final target is missing, or a chain
// that does not end, is refused with a reason.
Result<QString> FinalTarget(const QString &path);

// Every name on the way from path to its final target, path first, each
// resolved as FinalTarget resolves it; a missing final target is named too,
// so a watch can see it come back.
QStringList Chain(const QString &path);

// How many names the file at path has (1 for an ordinary file); 0 when it
// does not exist.
Result<qint64> NameCount(const QString &path);

} // namespace FileLinks
