#pragma once

#include "Result.h"
#include "store/LoadedStore.h"
#include "store/StoreFormat.h"

#include <QString>
#include <QStringList>

// The one reader of both data files. It builds the entries and a report of the
// lines it could not load; it never touches a window.
namespace DataReader {

// Plain data file: every line is a record line. A file without any CR ends a
// line at each LF, since a Linux editor writes LF.
LoadedStore LoadPlainLines(const QStringList &lines);
Result<LoadedStore> ReadPlainFile(const QString &path);

// Encrypted data file: line 1 is the check digest, each later line an
// enciphered stored line. The first record line must match the check digest,
// or the result is a WrongPassword error and nothing is loaded. Lines handed
// over with std::move are freed as they are loaded, which keeps a large
// store's peak memory down.
Result<LoadedStore> LoadEncryptedLines(QStringList lines, const QString &key);
// LoadEncryptedLines(LinesOf(bytes), key), without the lines: an ASCII file
// (every file Vaultrine writes) is deciphered a line at a time into one
// reused buffer, and its entries' text goes straight into the collection.
Result<LoadedStore> LoadEncryptedBytes(const QByteArray &bytes, const QString &key);
Result<LoadedStore> ReadEncryptedFile(const QString &path, const QString &key);

// Adds the entry of one stored line of a store in format to store, or records
// why it was not added: the rule every data file's lines are loaded by.
void AddStoredLine(LoadedStore &store, qsizetype lineNumber, const QString &storedLine,
                   StoreFormat format);

// Whether the encrypted data file's lines hold any record line a master
// password could be checked against. A header-only file whose header is not a
// check digest is no data file at all.
Result<bool> HoldsRecords(const QStringList &lines);
Result<bool> HoldsRecords(const QByteArray &bytes);

} // namespace DataReader
