#pragma once

#include "Result.h"

#include <QString>

// The folder that holds the data files, as both programs take it with --dir.
namespace DataFolder {

// Refuses, with what to do, a folder given with --dir that is missing or is
// no folder; either program then ends with the usage status 2.
Status Check(const QString &dir);

} // namespace DataFolder
