#include "store/DataReader.h"

#include "crypto/PassEncrypt.h"
#include "crypto/SecretBytes.h"
#include "store/CheckSum.h"
#include "store/DataFileText.h"
#include "store/StoredLine.h"

#include <QFileInfo>

#include <utility>

namespace DataReader {

namespace {

// Adds one entry read from a line, or records why it was not added: an entry
// longer when stored than the store's format takes, or a site already loaded.
void addEntry(LoadedStore &store, qsizetype lineNumber, const PassItem &item,
              qsizetype lineLength, StoreFormat format)
{
    // Stored, a line can grow at most sevenfold (six hex digits per character
    // plus the marker), so short lines need no exact measure.
    const qsizetype limit = StoredLine::Limit(format);
    const bool mayBeTooLong = 7 * lineLength + 8 > limit;
    if (mayBeTooLong && StoredLine::Length(item) > limit) {
        const QString reason = format == StoreFormat::Sealed
                ? QStringLiteral("the entry is too long to be stored (a sealed store takes "
                                 "stored lines up to %1 bytes).")
                          .arg(limit)
                : QStringLiteral("the entry is too long to be stored (an entry must stay under "
                                 "%1 characters).")
                          .arg(limit + 1);
        store.skipped.append({lineNumber, reason, item.Site});
        return;
    }
    const auto added = store.entries.Add(item);
    if (!added)
        store.skipped.append(
                {lineNumber,
                 QStringLiteral("an entry with the same site (ignoring letter case) is already "
                                "loaded."),
                 item.Site});
}

bool isBlank(const QString &line)
{
    return line.isEmpty();
}

qsizetype firstRecordLine(const QStringList &lines)
{
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (!isBlank(lines[i]))
            return i;
    return -1;
}

Error notADataFile()
{
    return Error{ErrorKind::NotADataFile,
                 QStringLiteral("Data.txt is not a Vaultrine data file: its first line is not a "
                                "check digest.")};
}

} // namespace

void AddStoredLine(LoadedStore &store, qsizetype lineNumber, const QString &storedLine,
                   StoreFormat format)
{
    addEntry(store, lineNumber, StoredLine::ToItem(storedLine), storedLine.size(), format);
}

LoadedStore LoadPlainLines(const QStringList &lines)
{
    LoadedStore store;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isBlank(lines[i]))
            continue;
        // A plain line is a record line: four pieces, the rest ignored, even
        // where the rest looks like an extension.
        const RecordLine::Fields f = RecordLine::Split(lines[i]);
        const PassItem item{f.Site, f.UserName, f.PassWord, f.URL, {}, {}, {}};
        addEntry(store, i + 1, item, lines[i].size(), StoreFormat::Compatible);
    }
    return store;
}

Result<LoadedStore> ReadPlainFile(const QString &path)
{
    const auto lines = DataFileText::ReadPlainLines(path);
    if (!lines)
        return lines.error();
    return LoadPlainLines(lines.value());
}

Result<LoadedStore> LoadEncryptedLines(QStringList lines, const QString &key)
{
    const PassEncrypt &cipher = PassEncrypt::Standard();
    LoadedStore store;
    const qsizetype first = firstRecordLine(lines);
    if (first < 0) {
        const auto holds = HoldsRecords(lines);
        if (!holds)
            return holds.error();
        store.firstRun = true;
        return store;
    }
    if (key.isEmpty())
        return Error{ErrorKind::EmptyKey, QStringLiteral("The master password is empty.")};

    const QString eSum = lines.front();
    store.entries.Reserve(lines.size() - first);
    for (qsizetype i = first; i < lines.size(); ++i) {
        if (isBlank(lines[i]))
            continue;
        QString line = std::exchange(lines[i], QString());
        if (const Status deciphered = cipher.DecryptInPlace(line, key); !deciphered)
            return deciphered.error();
        if (!store.digestChecked && !CheckSum::CheckMD5(line, eSum, store.digestChecked))
            return Error{ErrorKind::WrongPassword, QStringLiteral("Your password is invalid!")};
        addEntry(store, i + 1, StoredLine::ToItem(line), line.size(), StoreFormat::Compatible);
        Wipe(line);
    }
    return store;
}

Result<QStringList> ReadEncryptedLines(const QString &path)
{
    if (!QFileInfo::exists(path))
        return QStringList();
    return DataFileText::ReadLines(path);
}

Result<LoadedStore> ReadEncryptedFile(const QString &path, const QString &key)
{
    auto lines = ReadEncryptedLines(path);
    if (!lines)
        return lines.error();
    return LoadEncryptedLines(std::move(lines.value()), key);
}

Result<bool> HoldsRecords(const QStringList &lines)
{
    if (firstRecordLine(lines) >= 0)
        return true;
    if (!lines.isEmpty() && !CheckSum::IsWellFormed(lines.front()))
        return notADataFile();
    return false;
}

} // namespace DataReader
