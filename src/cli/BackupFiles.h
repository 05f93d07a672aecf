#pragma once

#include <QString>
#include <QStringList>

// The copies of Data.txt that saves keep as Data.txt.bak*. After a new
// master password or a replaced store, such a copy may still hold every entry
// under an earlier password, perhaps in the compatible format.
namespace BackupFiles {

// The folder Data.txt lives in: that of its final target when it is a
// symbolic link (or a chain of them), where saves keep their copies.
QString DataFolder(const QString &programDir);

// One line for each Data.txt.bak* there: its format, size and date, what it
// may hold and how to remove it.
QStringList Findings(const QString &programDir);

} // namespace BackupFiles
