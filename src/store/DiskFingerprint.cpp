#include "store/DiskFingerprint.h"

#include "store/DataFileText.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QtEndian>

#include <array>

namespace {

// Two 64-bit hashes under seeds drawn once per run: another writer cannot
// aim at them, and the hash runs at memory speed (a file is megabytes long
// and is hashed at every read and write). The bytes are taken in chunks, each
// hash seeding the next, so that a file on disk is hashed through one small
// buffer instead of being read whole.
constexpr qsizetype ChunkBytes = 1 << 20;

class ContentHash {
public:
    ContentHash()
    {
        static const std::array<quint64, 2> seeds = {QRandomGenerator::system()->generate64(),
                                                     QRandomGenerator::system()->generate64()};
        m_state = seeds;
    }
    // Takes the next chunk; every chunk but the last is ChunkBytes long.
    void add(QByteArrayView chunk)
    {
        for (quint64 &state : m_state)
            state = qHashBits(chunk.constData(), size_t(chunk.size()), size_t(state));
    }
    QByteArray result() const
    {
        QByteArray hash(16, Qt::Uninitialized);
        for (int i = 0; i < 2; ++i)
            qToLittleEndian(m_state[size_t(i)], hash.data() + 8 * i);
        return hash;
    }

private:
    std::array<quint64, 2> m_state;
};

QByteArray hashOf(QByteArrayView bytes)
{
    ContentHash hash;
    for (qsizetype at = 0; at < bytes.size(); at += ChunkBytes)
        hash.add(bytes.sliced(at, qMin(ChunkBytes, bytes.size() - at)));
    return hash.result();
}

// The hash of the file at path, read through one chunk-sized buffer; an empty
// hash, which matches none, when its length is not expectedSize.
Result<QByteArray> hashOfFile(const QString &path, qint64 expectedSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{ErrorKind::Unreadable,
                     QStringLiteral("%1 cannot be read: %2.").arg(path, file.errorString())};
    ContentHash hash;
    QByteArray chunk(ChunkBytes, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        // A chunk is filled whole unless the file ends, as hashOf cuts them.
        qint64 filled = 0;
        while (filled < ChunkBytes) {
            const qint64 read = file.read(chunk.data() + filled, ChunkBytes - filled);
            if (read < 0)
                return Error{ErrorKind::Unreadable,
                             QStringLiteral("%1 cannot be read: %2.").arg(path, file.errorString())};
            if (read == 0)
                break;
            filled += read;
        }
        if (filled > 0)
            hash.add(QByteArrayView(chunk.constData(), filled));
        total += filled;
        if (filled < ChunkBytes || total > expectedSize)
            break;
    }
    if (total != expectedSize)
        return QByteArray();
    return hash.result();
}

} // namespace

DiskFingerprint DiskFingerprint::OfContent(const QByteArray &content,
                                           const std::optional<FileStatus> &status)
{
    // The clock is read after the status was taken: a later modification
    // cannot carry an earlier time.
    return DiskFingerprint{true, content.size(), hashOf(content), status, FileStatus::ClockNs()};
}

void DiskFingerprint::RecordStatus(const std::optional<FileStatus> &written)
{
    status = written;
    // After the status, as in OfContent.
    takenNs = FileStatus::ClockNs();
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
    return Compare(path, now.value());
}

Result<DiskFingerprint::Comparison> DiskFingerprint::Compare(const QString &path,
                                                             const FileStatus &now) const
{
    if (!now.exists || !exists)
        return Comparison{now.exists != exists, false};
    if (now.size != size)
        return Comparison{true, false};
    if (status && StatusVouches(*status, takenNs, now))
        return Comparison{false, false};
    const auto current = hashOfFile(path, size);
    if (!current)
        return current.error();
    return Comparison{current.value() != hash, true};
}

Result<bool> DiskFingerprint::ChangedAt(const QString &path) const
{
    const auto compared = Compare(path);
    if (!compared)
        return compared.error();
    return compared.value().changed;
}
