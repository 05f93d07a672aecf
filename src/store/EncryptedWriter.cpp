#include "store/EncryptedWriter.h"

#include "crypto/PassEncrypt.h"
#include "store/CheckSum.h"
#include "store/StoredLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace EncryptedWriter {

namespace {

constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// A save killed between naming its temporary file and renaming it over the
// target leaves "<name>.XXXXXX" behind; the next save clears such leftovers.
void removeInterruptedSaves(const QString &path)
{
    const QFileInfo target(path);
    QDir dir = target.absoluteDir();
    const QString prefix = target.fileName() + u'.';
    for (const QString &name : dir.entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden)) {
        const QStringView suffix = QStringView(name).sliced(prefix.size());
        const bool temporary = !suffix.startsWith(u"bak")
                && std::all_of(suffix.begin(), suffix.end(),
                               [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 0x80; });
        if (temporary)
            dir.remove(name);
    }
}

Error writeError(const QString &path, const QString &reason)
{
    return Error{ErrorKind::WriteFailed,
                 QStringLiteral("%1 could not be written: %2.").arg(path, reason)};
}

} // namespace

Result<QByteArray> BuildFile(const PassCol &entries, const QString &key)
{
    if (key.isEmpty())
        return Error{ErrorKind::EmptyKey,
                     QStringLiteral("No master password is set, so nothing can be enciphered.")};
    const PassEncrypt &cipher = PassEncrypt::Standard();
    QString firstLine;
    QString body;
    bool first = true;
    for (const auto &item : entries) {
        const auto checked = StoredLine::Checked(
                {item->Site, item->UserName, item->PassWord, item->URL});
        if (!checked)
            return checked.error();
        const QString &stored = checked.value();
        const auto enciphered = cipher.EncryptText(stored, key);
        if (!enciphered)
            return enciphered.error();
        if (first) {
            firstLine = stored;
            body.reserve(qsizetype(entries.Count()) * (stored.size() + 2));
            first = false;
        }
        body += QStringLiteral("\r\n");
        body += enciphered.value();
    }
    const auto digest = CheckSum::GetCheckSum(firstLine);
    if (!digest)
        return digest.error();
    return (digest.value() + body).toLatin1();
}

Status WriteAtomically(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return writeError(path, file.errorString());
    if (!file.setPermissions(OwnerOnly)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return writeError(path, reason);
    }
    // Flushed here, not left to commit(): a short write while flushing the
    // buffer at commit goes unreported, and a truncated file would replace
    // the old one.
    if (file.write(content) != content.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return writeError(path, reason);
    }
    if (!file.commit())
        return writeError(path, file.errorString());
    removeInterruptedSaves(path);
    return {};
}

Result<QString> KeepBackup(const QString &path)
{
    QString backup = path + QStringLiteral(".bak");
    for (int n = 2; QFileInfo::exists(backup); ++n)
        backup = path + QStringLiteral(".bak%1").arg(n);
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly))
        return Error{ErrorKind::WriteFailed,
                     QStringLiteral("%1 could not be copied to %2: %3.")
                             .arg(path, backup, source.errorString())};
    const Status written = WriteAtomically(backup, source.readAll());
    if (!written)
        return written.error();
    return backup;
}

} // namespace EncryptedWriter
