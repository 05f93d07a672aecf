#include "cli/CommandArgs.h"
#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/OtherStore.h"
#include "cli/StoreSession.h"
#include "entries/Merge.h"
#include "platform/FileLinks.h"
#include "store/EncryptedWriter.h"

#include <QFile>
#include <QFileInfo>

// merge: folds another store file, such as the copy a sync tool leaves when
// two machines changed the store while apart, into Data.txt. Two ways: no
// entry is ever deleted, and an entry the two hold differently is kept twice.
namespace Commands {

using namespace CommandSupport;

namespace {

QString quoted(const QString &site)
{
    return u'"' + site + u'"';
}

// The summary of what the merge added and kept twice.
void tellMerged(const Merge::TwoWayResult &merged, const QString &name, Console &console)
{
    if (merged.added.isEmpty() && merged.keptTwice.isEmpty()) {
        console.Err(QStringLiteral("Data.txt already holds every entry of %1: nothing was added.")
                            .arg(name));
        return;
    }
    const auto entries = [](qsizetype n) {
        return QString::number(n) + (n == 1 ? QStringLiteral(" entry") : QStringLiteral(" entries"));
    };
    console.Err(QStringLiteral("Merged %1 into Data.txt: %2 added, %3 kept twice.")
                        .arg(name, entries(merged.added.size()), entries(merged.keptTwice.size())));
    for (const QString &site : merged.added)
        console.Err(QStringLiteral("added %1").arg(quoted(site)));
    for (const Merge::KeptTwice &kept : merged.keptTwice)
        console.Err(QStringLiteral("kept twice: %1, and the version of %2 as %3")
                            .arg(quoted(kept.site), name, quoted(kept.copySite)));
}

// Why the copy must stay after the merge was written; empty when Data.txt,
// read back, holds every entry of it and every line of it loaded.
QStringList reasonsToKeep(const PassCol &readBack, const OtherStore::Opened &other)
{
    QStringList reasons;
    QStringList missing;
    for (const QString &site : Merge::NotHeld(readBack, other.store.entries))
        missing << quoted(site);
    if (!missing.isEmpty())
        reasons << QStringLiteral("Data.txt, read back, does not hold these entries of it "
                                  "exactly: %1.")
                           .arg(missing.join(QStringLiteral(", ")));
    for (const SkippedLine &line : other.store.skipped)
        reasons << QStringLiteral("its line %1%2 did not load: %3")
                           .arg(line.lineNumber)
                           .arg(line.site.isEmpty() ? QString()
                                                    : QStringLiteral(" (site %1)")
                                                              .arg(quoted(line.site)),
                                line.reason);
    return reasons;
}

} // namespace

int Merge(const QStringList &words, Console &console)
{
    CommandArgs args(QStringLiteral("merge"), QStringLiteral("FILE"),
                     QStringLiteral("Merges another store file, in either format (the copy a sync "
                                    "tool leaves beside Data.txt, an old Data.txt.bak), into "
                                    "Data.txt, and never deletes an entry: entries only FILE "
                                    "holds are added, an entry the two hold differently is kept "
                                    "twice, FILE's version as \"SITE (other copy)\". Data.txt as "
                                    "it was is kept as Data.txt.bak (numbered). FILE is removed "
                                    "once Data.txt, read back, holds every entry of it; exit "
                                    "status 4 when it is kept because something of it is not "
                                    "there."));
    args.AddFlag(QStringLiteral("keep"),
                 QStringLiteral("Keep FILE even when Data.txt holds every entry of it."));
    if (const auto done = args.Parse(words, 1, console))
        return *done;
    const QString path = args.Positional(0);
    const QString name = QFileInfo(path).fileName();

    StoreSession session(args.ProgramDir(), console);
    SharedState &state = session.State();
    auto contents = OtherStore::Read(path, state.EncryptedDataFile());
    if (!contents)
        return Fail(console, contents.error());
    if (const Status opened = session.Open(StoreSession::Access::Read); !opened)
        return Fail(console, opened.error());
    if (!state.IsEncrypted)
        return Fail(console, Error{ErrorKind::Failed,
                                   QStringLiteral("Data.Raw.txt in %1 holds the entries in "
                                                  "clear, and a merge writes only the encrypted "
                                                  "store: run 'vaultrine-cli passwd' to move "
                                                  "them into Data.txt first. Nothing has been "
                                                  "changed.")
                                           .arg(state.ProgramDir())});
    if (session.FirstRun())
        return Fail(console, Error{ErrorKind::NotFound,
                                   QStringLiteral("No store with entries exists in %1, so there "
                                                  "is nothing to merge into: to use %2 as the "
                                                  "store, rename it to Data.txt. Nothing has "
                                                  "been changed.")
                                           .arg(state.ProgramDir(), path)});
    auto other = OtherStore::Open(contents.value(), name, session, console);
    if (!other)
        return Fail(console, other.error());
    if (const Status locked = session.LockForChange(); !locked)
        return Fail(console, locked.error());

    const Merge::TwoWayResult merged = Merge::TwoWay(session.Entries(), other.value().store.entries);
    const bool changes = !merged.added.isEmpty() || !merged.keptTwice.isEmpty();
    QString backup;
    if (changes) {
        const auto target = FileLinks::FinalTarget(state.EncryptedDataFile());
        if (!target)
            return Fail(console, target.error());
        backup = QFileInfo(EncryptedWriter::FreeBackupName(target.value())).fileName();
        // Data.txt as it was stays beside it, whatever the merge brought in.
        state.BackupBeforeWrite = true;
        if (const Status written = session.Commit(merged.entries); !written)
            return Fail(console, written.error());
    }
    tellMerged(merged, name, console);
    if (changes) {
        console.Err(QStringLiteral("Data.txt as it was before the merge is kept as %1.").arg(backup));
        if (other.value().ownPassword)
            console.Err(QStringLiteral("The entries of %1 are now under the master password of "
                                       "Data.txt.")
                                .arg(name));
        if (other.value().format == StoreFormat::Sealed && state.Format() == StoreFormat::Compatible)
            console.Err(QStringLiteral("%1 was a sealed store; Data.txt keeps its compatible "
                                       "format, which now holds the entries of %1 too: run "
                                       "'vaultrine-cli passwd --sealed' to seal it.")
                                .arg(name));
    }

    const auto readBack = state.ReloadEncryptedFile();
    if (!readBack)
        return Fail(console, Error{readBack.error().kind,
                                   QStringLiteral("%1 is kept: Data.txt could not be read back "
                                                  "after the merge: %2")
                                           .arg(name, readBack.error().reason)});
    const QStringList reasons = reasonsToKeep(readBack.value().entries, other.value());
    if (!reasons.isEmpty()) {
        console.Err(QStringLiteral("%1 is kept: %2").arg(name, reasons.join(u' ')));
        return 4;
    }
    if (args.IsSet(QStringLiteral("keep"))) {
        console.Err(QStringLiteral("%1 is kept, as --keep asks; Data.txt holds every entry of it.")
                            .arg(name));
        return 0;
    }
    const auto changed = contents.value().fingerprint.ChangedAt(path);
    if (!changed || changed.value()) {
        console.Err(QStringLiteral("%1 is kept: it changed while the merge ran; merge it again.")
                            .arg(name));
        return 4;
    }
    QFile copy(path);
    if (!copy.remove())
        return Fail(console, Error{ErrorKind::Failed,
                                   QStringLiteral("%1 could not be removed: %2. Data.txt holds "
                                                  "every entry of it: remove it yourself.")
                                           .arg(name, copy.errorString())});
    console.Err(QStringLiteral("%1 has been removed: Data.txt holds every entry of it.").arg(name));
    return 0;
}

} // namespace Commands
