#include "startup/DataFolder.h"

#include <QFileInfo>

namespace DataFolder {

Status Check(const QString &dir)
{
    const QFileInfo info(dir);
    if (dir.isEmpty())
        return Error{ErrorKind::NotFound,
                     QStringLiteral("--dir needs the folder that holds the data files.")};
    if (!info.exists())
        return Error{ErrorKind::NotFound,
                     QStringLiteral("The folder %1 does not exist: create it first, or give the "
                                    "folder that holds Data.txt with --dir.")
                             .arg(dir)};
    if (!info.isDir())
        return Error{ErrorKind::Failed,
                     QStringLiteral("%1 is a file, not a folder: give the folder that holds "
                                    "Data.txt with --dir.")
                             .arg(dir)};
    return {};
}

} // namespace DataFolder
