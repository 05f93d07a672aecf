#include "store/DataReader.h"

#include "crypto/PassEncrypt.h"
#include "crypto/SecretBytes.h"
#include "store/CheckSum.h"
#include "store/DataFileText.h"
#include "store/StoredLine.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <utility>

namespace DataReader {

namespace {

// Used only to measure the stored length. The fifth member is left empty.
PassItem itemOf(const PassCol::Fields &f)
{
    return PassItem{f.Site.toString(), f.UserName.toString(), f.PassWord.toString(),
                    f.URL.toString(),  {},                    f.Notes.toString(),
                    f.Otp.toString()};
}

// Adds one entry read from a line, or records why it was not added: an entry
// longer when stored than the store's format takes, or a site already loaded.
void addEntry(LoadedStore &store, qsizetype lineNumber, const PassCol::Fields &fields,
              qsizetype lineLength, StoreFormat format)
{
    // Stored, a line can grow at most sevenfold (six hex digits per character
    // plus the marker), so short lines need no exact measure.
    const qsizetype limit = StoredLine::Limit(format);
    // A 100-character line gives 7 * 100 + 8 = 708, so any limit of 708 or more skips the exact
    // measure.
    const bool mayBeTooLong = 7 * lineLength + 8 > limit;
    if (mayBeTooLong && StoredLine::Length(itemOf(fields)) > limit) {
        // A sealed store's limit counts bytes and is reported as is. The compatible limit is
        // reported as "under limit + 1" characters.
        const QString reason = format == StoreFormat::Sealed
                ? QStringLiteral("the entry is too long to be stored (a sealed store takes "
                                 "stored lines up to %1 bytes).")
                          .arg(limit)
                : QStringLiteral("the entry is too long to be stored (an entry must stay under "
                                 "%1 characters).")
                          .arg(limit + 1);
        store.skipped.append({lineNumber, reason, fields.Site.toString()});
        return;
    }
    // A false result from Append is recorded as a repeated site under this line's number.
    if (!store.entries.Append(fields))
        store.skipped.append(
                {lineNumber,
                 QStringLiteral("an entry with the same site (ignoring letter case) is already "
                                "loaded."),
                 fields.Site.toString()});
}


// Only an empty line is blank, so a line of spaces counts as a record line.
bool isBlank(const QString &line)
{
    return line.isEmpty();
}

// Index 0 is the digest and is skipped. The result is the first non-empty later index, or -1 when
// there is none.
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
    StoredLine::Parsed parsed;
    StoredLine::Parse(storedLine, parsed);
    addEntry(store, lineNumber, parsed.Fields(), storedLine.size(), format);
}

// Line numbers count from 1 and include blank lines. Notes and Otp stay empty, and the Compatible
// limit applies.
LoadedStore LoadPlainLines(const QStringList &lines)
{
    LoadedStore store;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isBlank(lines[i]))
            continue;
        // A plain line is a record line: four pieces, the rest ignored, even
        // where the rest looks like an extension.
        const RecordLine::Fields f = RecordLine::Split(lines[i]);
        addEntry(store, i + 1, {f.Site, f.UserName, f.PassWord, f.URL, {}, {}}, lines[i].size(),
                 StoreFormat::Compatible);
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

// Without any record line, HoldsRecords decides between an error and a first run before the key is
// looked at. An empty key can therefore open a new store but never a filled one.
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
    // The lines from first onward bound the entry count.
    store.entries.Reserve(lines.size() - first);
    StoredLine::Parsed parsed;
    for (qsizetype i = first; i < lines.size(); ++i) {
        if (isBlank(lines[i]))
            continue;
        // Taking the line out of the list frees each enciphered line as soon as it is loaded.
        QString line = std::exchange(lines[i], QString());
        if (const Status deciphered = cipher.DecryptInPlace(line, key); !deciphered)
            return deciphered.error();
        if (!store.digestChecked && !CheckSum::CheckMD5(line, eSum, store.digestChecked))
            return Error{ErrorKind::WrongPassword, QStringLiteral("Your password is invalid!")};
        StoredLine::Parse(line, parsed);
        addEntry(store, i + 1, parsed.Fields(), line.size(), StoreFormat::Compatible);
        // The deciphered text is wiped once it has been parsed.
        Wipe(line);
    }
    return store;
}

// Non-ASCII bytes fall back to the line-list path.
Result<LoadedStore> LoadEncryptedBytes(const QByteArray &bytes, const QString &key)
{
    if (!DataFileText::IsAscii(bytes))
        return LoadEncryptedLines(DataFileText::LinesOf(bytes), key);
    const PassEncrypt &cipher = PassEncrypt::Standard();
    LoadedStore store;
    QString eSum;
    // Record lines are deciphered two at a time (the cipher's fast way), the
    // earlier one waiting in pending for its partner.
    QString lines[2];
    struct Line {
        qsizetype index = -1;
        QByteArrayView text;
    } pending;
    StoredLine::Parsed parsed;
    std::optional<Error> failed;
    // Returning false stops ForEachAsciiLine, and failed carries the reason out of the walk.
    const auto load = [&](qsizetype index, const QString &line) {
        if (!store.digestChecked && !CheckSum::CheckMD5(line, eSum, store.digestChecked)) {
            failed = Error{ErrorKind::WrongPassword, QStringLiteral("Your password is invalid!")};
            return false;
        }
        StoredLine::Parse(line, parsed);
        addEntry(store, index + 1, parsed.Fields(), line.size(), StoreFormat::Compatible);
        return true;
    };
    // second has index -1 when the file ends on an odd record line. Its buffer is then not loaded.
    const auto decipher = [&](const Line &first, const Line &second) {
        if (const Status done = cipher.DecryptLatin1(first.text, second.text, key, lines[0], lines[1]);
            !done) {
            failed = done.error();
            return false;
        }
        return load(first.index, lines[0]) && (second.index < 0 || load(second.index, lines[1]));
    };
    bool holdsRecords = false;
    // Index 0 is the digest and empty lines are passed over. The first record line checks the key
    // and reserves space, so a file without records never needs a key here.
    DataFileText::ForEachAsciiLine(bytes, [&](qsizetype index, QByteArrayView text) {
        if (index == 0) {
            eSum = QString::fromLatin1(text);
            return true;
        }
        if (text.isEmpty())
            return true;
        if (!holdsRecords) {
            holdsRecords = true;
            if (key.isEmpty()) {
                failed = Error{ErrorKind::EmptyKey, QStringLiteral("The master password is empty.")};
                return false;
            }
            // No more entries than lines, and no more text than the file.
            store.entries.Reserve(DataFileText::CountLineEnds(bytes) + 1, bytes.size());
        }
        // The first line of each pair waits in pending; the second triggers deciphering of both.
        if (pending.index < 0) {
            pending = {index, text};
            return true;
        }
        const Line first = std::exchange(pending, Line());
        return decipher(first, {index, text});
    });
    // A leftover odd line is deciphered alone.
    if (!failed && pending.index >= 0)
        decipher(pending, Line());
    // Each buffer is grown to its capacity first, so Wipe reaches every character it held and not
    // only the last line's length.
    for (QString &line : lines) {
        line.resize(line.capacity());
        Wipe(line);
    }
    if (failed)
        return *failed;
    // An empty or header-only file: the rule for those is LoadEncryptedLines'.
    if (!holdsRecords)
        return LoadEncryptedLines(DataFileText::LinesOf(bytes), key);
    return store;
}

// A missing file reads as empty bytes, which ends as a first-run store.
Result<LoadedStore> ReadEncryptedFile(const QString &path, const QString &key)
{
    if (!QFileInfo::exists(path))
        return LoadEncryptedBytes(QByteArray(), key);
    const auto bytes = DataFileText::ReadBytes(path);
    if (!bytes)
        return bytes.error();
    return LoadEncryptedBytes(bytes.value(), key);
}

// The walk stops at the first non-empty line after the header. The header is only judged when no
// record line exists, and empty bytes give false.
Result<bool> HoldsRecords(const QByteArray &bytes)
{
    if (!DataFileText::IsAscii(bytes))
        return HoldsRecords(DataFileText::LinesOf(bytes));
    bool holds = false;
    QByteArrayView header;
    DataFileText::ForEachAsciiLine(bytes, [&](qsizetype index, QByteArrayView text) {
        if (index == 0)
            header = text;
        else
            holds = !text.isEmpty();
        return !holds;
    });
    if (holds)
        return true;
    if (!bytes.isEmpty() && !CheckSum::IsWellFormed(QString::fromLatin1(header)))
        return notADataFile();
    return false;
}

// Uses the same rule as the byte version: any record line gives true, and a header-only list needs
// a well-formed digest.
Result<bool> HoldsRecords(const QStringList &lines)
{
    if (firstRecordLine(lines) >= 0)
        return true;
    if (!lines.isEmpty() && !CheckSum::IsWellFormed(lines.front()))
        return notADataFile();
    return false;
}

} // namespace DataReader
