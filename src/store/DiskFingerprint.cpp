#include "store/DiskFingerprint.h"

#include "store/DataFileText.h"

#include <QHash>
#include <QRandomGenerator>
#include <QtEndian>

#include <array>

namespace {

// Two 64-bit hashes under seeds drawn once per run: another writer cannot
// aim at them, and the hash runs at memory speed (a file is megabytes long
// and is hashed at every read and write).
QByteArray hashOf(QByteArrayView bytes)
{
    static const std::array<quint64, 2> seeds = {QRandomGenerator::system()->generate64(),
                                                 QRandomGenerator::system()->generate64()};
    QByteArray hash(16, Qt::Uninitialized);
    for (int i = 0; i < 2; ++i)
        qToLittleEndian(quint64(qHashBits(bytes.constData(), size_t(bytes.size()), seeds[i])),
                        hash.data() + 8 * i);
    return hash;
}

} // namespace

DiskFingerprint DiskFingerprint::OfContent(const QByteArray &content,
                                           const std::optional<FileStatus> &status)
{
    // The clock is read after the status was taken: a later modification
    // cannot carry an earlier time.
    return DiskFingerprint{true, content.size(), hashOf(content), status, FileStatus::ClockNs()};
}

Result<DiskFingerprint::ReadFile> DiskFingerprint::Read(const QString &path)
{
    const auto status = FileStatus::Of(path);
    if (!status)
        return status.error();
    if (!status.value().exists)
        return ReadFile{};
    std::optional<FileStatus> readWith;
    auto bytes = DataFileText::ReadBytes(path, &readWith);
    if (!bytes)
        return bytes.error();
    DiskFingerprint fingerprint = OfContent(bytes.value(), readWith);
    return ReadFile{std::move(bytes).value(), std::move(fingerprint)};
}

Result<DiskFingerprint> DiskFingerprint::Of(const QString &path)
{
    auto read = Read(path);
    if (!read)
        return read.error();
    return std::move(read.value().fingerprint);
}

bool DiskFingerprint::StatusVouches(const FileStatus &seen, qint64 seenAtNs, const FileStatus &now)
{
    // The change time is held to the window as well: a status whose last
    // change is recent may be repeated by a write within the same tick.
    return seen.exists && now == seen && seenAtNs - seen.modifiedNs > RacyWindowNs
            && seenAtNs - seen.changedNs > RacyWindowNs;
}

Result<DiskFingerprint::Comparison> DiskFingerprint::Compare(const QString &path) const
{
    const auto now = FileStatus::Of(path);
    if (!now)
        return now.error();
    if (!now.value().exists || !exists)
        return Comparison{now.value().exists != exists, false};
    if (now.value().size != size)
        return Comparison{true, false};
    if (status && StatusVouches(*status, takenNs, now.value()))
        return Comparison{false, false};
    const auto bytes = DataFileText::ReadBytes(path);
    if (!bytes)
        return bytes.error();
    return Comparison{bytes.value().size() != size || hashOf(bytes.value()) != hash, true};
}

Result<bool> DiskFingerprint::ChangedAt(const QString &path) const
{
    const auto compared = Compare(path);
    if (!compared)
        return compared.error();
    return compared.value().changed;
}
