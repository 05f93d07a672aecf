#include "store/EncryptedWriter.h"

#include "crypto/PassEncrypt.h"
#include "crypto/SecretBytes.h"
#include "platform/DurableFile.h"
#include "store/CheckSum.h"
#include "store/StoredLine.h"
#include "store/StoredLineBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryFile>

namespace EncryptedWriter {

namespace {

constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Every save writes through a hidden file that only Vaultrine makes; a save
// killed between naming it and its rename leaves one behind. The first save of
// a file in each run clears names of exactly that form and nothing else: this
// run's own saves leave none, so later saves need not list the folder again.
QString temporaryTemplate(const QFileInfo &target)
{
    return target.absolutePath() + QStringLiteral("/.") + target.fileName()
            + QStringLiteral(".saving-XXXXXX");
}

void removeInterruptedSaves(const QFileInfo &target)
{
    static QMutex mutex;
    static QSet<QString> cleared;
    const QMutexLocker locker(&mutex);
    if (cleared.contains(target.absoluteFilePath()))
        return;
    QDir dir = target.absoluteDir();
    const QRegularExpression leftover(
            QStringLiteral("^\\.%1\\.saving-[A-Za-z0-9]{6}$")
                    .arg(QRegularExpression::escape(target.fileName())));
    const QString filter = u'.' + target.fileName() + QStringLiteral(".saving-*");
    for (const QString &name : dir.entryList({filter}, QDir::Files | QDir::Hidden | QDir::NoSymLinks
                                                                | QDir::CaseSensitive))
        if (leftover.match(name).hasMatch())
            dir.remove(name);
    cleared.insert(target.absoluteFilePath());
}

// The file's length if every entry without notes or one-time password were
// stored as its plain record line, and every other one extended with ASCII
// fields: room enough for most stores, read from the lengths alone; the
// buffer grows for lines longer than that.
qsizetype plainLength(const PassCol &entries)
{
    qsizetype length = 0;
    for (qsizetype i = 1; i <= entries.Count(); ++i) {
        const PassCol::View entry = entries.At(i);
        const qsizetype four = entry.Site.size() + entry.UserName.size()
                + entry.PassWord.size() + entry.URL.size();
        length += four + 5;
        if (!entry.Notes.isEmpty() || !entry.Otp.isEmpty())
            length += 2 * (four + entry.Notes.size() + entry.Otp.size()) + 10;
    }
    return length;
}

Error writeError(const QString &path, const QString &reason)
{
    return Error{ErrorKind::WriteFailed,
                 QStringLiteral("%1 could not be written: %2.").arg(path, reason)};
}

} // namespace

Result<QByteArray> BuildFile(const PassCol &entries, const QString &key, const Sink &sink)
{
    if (key.isEmpty())
        return Error{ErrorKind::EmptyKey,
                     QStringLiteral("No master password is set, so nothing can be enciphered.")};
    const PassEncrypt &cipher = PassEncrypt::Standard();
    // Each entry's stored line is built from the entry's text in place, in
    // one reused buffer, and enciphered straight into the file's bytes; the
    // check digest, of the first line, heads them.
    // Room for the longest line up front: a buffer that grew would leave a
    // line behind in freed memory.
    QByteArray line;
    line.reserve(StoredLine::MaxLength + 1);
    QByteArray file;
    const auto wipeLine = qScopeGuard([&] {
        line.resize(line.capacity());
        Wipe(line);
    });
    const PassEncrypt::PreparedKey prepared = cipher.Prepare(key);
    qsizetype handedOn = 0;
    const auto handOn = [&]() -> Status {
        if (!sink || handedOn == file.size())
            return {};
        const QByteArrayView piece = QByteArrayView(file).sliced(handedOn);
        handedOn = file.size();
        return sink(piece);
    };
    for (qsizetype i = 1; i <= entries.Count(); ++i) {
        if (!StoredLine::Fill(line, entries.At(i), StoreFormat::Compatible))
            return *StoredLine::TooLong(entries, StoreFormat::Compatible);
        if (file.isEmpty()) {
            QString first = QString::fromLatin1(line);
            const auto digest = CheckSum::GetCheckSum(first);
            Wipe(first);
            if (!digest)
                return digest.error();
            file.reserve(CheckSum::Length + plainLength(entries));
            file += digest.value().toLatin1();
        }
        file += "\r\n";
        if (const Status enciphered = cipher.AppendEncryptedLatin1(line, prepared, file);
            !enciphered)
            return enciphered.error();
        if (file.size() - handedOn >= SinkPieceBytes)
            if (const Status taken = handOn(); !taken)
                return taken.error();
    }
    if (file.isEmpty()) {
        const auto digest = CheckSum::GetCheckSum(QString());
        if (!digest)
            return digest.error();
        file = digest.value().toLatin1();
    }
    if (const Status taken = handOn(); !taken)
        return taken.error();
    return file;
}

PendingWrite::PendingWrite(const QString &path, std::unique_ptr<QTemporaryFile> file)
    : m_path(path), m_file(std::move(file))
{
}

PendingWrite::PendingWrite(PendingWrite &&) noexcept = default;
PendingWrite &PendingWrite::operator=(PendingWrite &&) noexcept = default;
PendingWrite::~PendingWrite() = default;

Result<PendingWrite> PendingWrite::Begin(const QString &path)
{
    auto file = std::make_unique<QTemporaryFile>(temporaryTemplate(QFileInfo(path)));
    if (!file->open())
        return writeError(path, file->errorString());
    if (!file->setPermissions(OwnerOnly))
        return writeError(path, file->errorString());
    return PendingWrite(path, std::move(file));
}

Status PendingWrite::Append(QByteArrayView piece)
{
    if (m_file->write(piece.data(), piece.size()) != piece.size() || !m_file->flush())
        return writeError(m_path, m_file->errorString());
    // A small file is synced at once anyway; a large one is written out while
    // the rest is built and the old file checked.
    if (m_written + piece.size() >= SinkPieceBytes)
        DurableFile::StartWriting(int(m_file->handle()), m_written, piece.size());
    m_written += piece.size();
    return {};
}

Result<Written> PendingWrite::Commit(FolderSync syncFolder)
{
    QTemporaryFile &file = *m_file;
    if (const Status synced = DurableFile::SyncFile(file.handle(), m_path); !synced)
        return synced.error();
    if (const Status replaced = DurableFile::Replace(file.fileName(), m_path); !replaced)
        return replaced.error();
    file.setAutoRemove(false);
    Written written;
    // Taken from the open file after the rename, which changes its change
    // time: another writer's file that took the name since is not mistaken
    // for this one.
    if (const auto status = FileStatus::OfHandle(file.handle(), m_path))
        written.status = status.value();
    file.close();
    // The rename is durable only once the folder is; until then a power cut
    // could bring the old file back.
    const QFileInfo target(m_path);
    if (const Status synced = syncFolder(target.absolutePath()); !synced)
        written.warning = QStringLiteral("The change has been saved, but it may not survive a "
                                         "power cut: %1")
                                  .arg(synced.error().reason);
    removeInterruptedSaves(target);
    return written;
}

Result<Written> WriteAtomically(const QString &path, const QByteArray &content,
                                FolderSync syncFolder)
{
    auto pending = PendingWrite::Begin(path);
    if (!pending)
        return pending.error();
    if (const Status written = pending.value().Append(content); !written)
        return written.error();
    return pending.value().Commit(syncFolder);
}

QString FreeBackupName(const QString &path)
{
    QString backup = path + QStringLiteral(".bak");
    for (int n = 2; QFileInfo::exists(backup) || QFileInfo(backup).isSymLink(); ++n)
        backup = path + QStringLiteral(".bak%1").arg(n);
    return backup;
}

Result<QString> KeepBackup(const QString &path)
{
    const QString backup = FreeBackupName(path);
    const auto refused = [&](const QString &reason) {
        return Error{ErrorKind::WriteFailed,
                     QStringLiteral("%1 could not be copied whole to %2 (%3), so nothing has been "
                                    "written.")
                             .arg(path, backup, reason)};
    };
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return refused(source.errorString());
    const qint64 size = source.size();
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return refused(source.errorString());
    if (bytes.size() != size)
        return refused(QStringLiteral("%1 bytes read of %2").arg(bytes.size()).arg(size));
    const auto written = WriteAtomically(backup, bytes);
    if (!written)
        return refused(written.error().reason);
    return backup;
}

Result<QString> SetAside(const QString &path)
{
    const QString backup = FreeBackupName(path);
    if (const Status renamed = DurableFile::Replace(path, backup); !renamed)
        return renamed.error();
    return backup;
}

} // namespace EncryptedWriter
