#pragma once

#include "store/DataReader.h"
#include "store/StoreFile.h"

#include "TestFiles.h"

#include <QStringList>

// A store file seen as "site|user|pw|url" lines: read back to compare what
// the window left on disk, and written as another program writes it.

inline QStringList linesOf(const PassCol &entries)
{
    QStringList lines;
    for (const auto &item : entries)
        lines << item->RawData();
    return lines;
}

// The store's lines, or "(does not open)" when the file does not open with key.
inline QStringList linesOnDisk(const QString &path, const QString &key)
{
    const auto opened = StoreFile::Open(path, key);
    return opened ? linesOf(opened.value().store.entries) : QStringList{"(does not open)"};
}

// Data.txt written without the folder's lock, as a sync tool or another
// machine writes it.
inline bool writeUnlocked(const QString &path, const QStringList &lines, const QString &key)
{
    const auto content = StoreFile::Build(DataReader::LoadPlainLines(lines).entries, StoreKey(key));
    return content.ok() && writeBytes(path, content.value());
}
