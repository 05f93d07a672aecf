#pragma once

#include <QString>

// Where the data files live: directly in the program directory.
namespace DataPaths {

inline QString PlainDataFile(const QString &programDir)
{
    return programDir + QStringLiteral("/Data.Raw.txt");
}

inline QString EncryptedDataFile(const QString &programDir)
{
    return programDir + QStringLiteral("/Data.txt");
}

} // namespace DataPaths
