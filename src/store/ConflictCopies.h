#pragma once

#include <QString>
#include <QStringList>

// The copies of a data file that sync tools leave beside it when two machines
// changed it while apart. For a data file "Data.txt":
//   Syncthing:           Data.sync-conflict-YYYYMMDD-HHMMSS-XXXXXXX.txt
//                        (X: the device's seven upper-case letters and digits)
//   Nextcloud, ownCloud: Data (conflicted copy *).txt
//   Dropbox:             Data (*conflicted copy*).txt
// The base name and extension are the data file's own; a name is matched
// letter case and all.
namespace ConflictCopies {

// Whether fileName (no folder) names a conflict copy of the data file named
// dataFileName (no folder).
bool IsConflictCopyName(const QString &dataFileName, const QString &fileName);

// The regular files beside dataFile (the resolved target of the data file)
// named as its conflict copies, as absolute paths in code point order. A folder
// that cannot be read has none.
QStringList Find(const QString &dataFile);

} // namespace ConflictCopies
