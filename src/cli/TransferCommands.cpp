#include "cli/CommandArgs.h"
#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/StoreSession.h"
#include "store/CsvImport.h"
#include "store/CsvWriter.h"

#include <QFile>
#include <QHash>

// import and export: entries to and from the CSV files other keepers read and write.
namespace Commands {

using namespace CommandSupport;

int Import(const QStringList &words, Console &console)
{
    CommandArgs args(QStringLiteral("import"), QStringLiteral("FILE"),
                     QStringLiteral("Adds the entries of a CSV export (name,url,username,password; "
                                    "url,username,password,...; or \"Group\",\"Title\",\"Username\","
                                    "\"Password\",\"URL\",...). Entries whose site exists already, "
                                    "or repeats in the file, are listed and skipped."));
    args.AddFlag(QStringLiteral("compatible"),
                 QStringLiteral("If no store exists yet, create it in the compatible format that "
                                "older versions read, instead of the sealed store."));
    if (const auto done = args.Parse(words, 1, console))
        return *done;
    const QString path = args.Positional(0);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(console, Error{ErrorKind::Unreadable,
                                   QStringLiteral("%1 cannot be read: %2. Nothing has been "
                                                  "imported.")
                                           .arg(path, file.errorString())});
    const auto read = CsvImport::Read(file.readAll());
    if (!read)
        return Fail(console, Error{read.error().kind,
                                   QStringLiteral("%1 is not a CSV export Vaultrine can read: %2 "
                                                  "Nothing has been imported.")
                                           .arg(path, read.error().reason)});

    StoreSession session(args.ProgramDir(), console);
    if (args.IsSet(QStringLiteral("compatible")))
        session.SetNewStoreFormat(StoreFormat::Compatible);
    if (const Status opened = session.Open(StoreSession::Access::Write); !opened)
        return Fail(console, opened.error());
    if (const Status locked = session.LockForChange(); !locked)
        return Fail(console, locked.error());
    PassCol candidate = session.Entries();
    QHash<QString, qsizetype> firstLineOf;
    qsizetype imported = 0;
    qsizetype skipped = 0;
    for (const CsvImport::Entry &entry : read.value().entries) {
        const RecordLine::Fields &f = entry.fields;
        const QString folded = PassCol::FoldKey(f.Site);
        if (firstLineOf.contains(folded)) {
            console.Err(QStringLiteral("Skipped line %1: \"%2\" repeats the site of line %3.")
                                .arg(entry.lineNumber)
                                .arg(f.Site)
                                .arg(firstLineOf.value(folded)));
            ++skipped;
            continue;
        }
        firstLineOf.insert(folded, entry.lineNumber);
        if (!candidate.Add(f.Site, f.UserName, f.PassWord, f.URL)) {
            console.Err(QStringLiteral("Skipped line %1: an entry named \"%2\" already exists.")
                                .arg(entry.lineNumber)
                                .arg(f.Site));
            ++skipped;
            continue;
        }
        ++imported;
    }
    if (imported > 0) {
        if (const Status written = session.Commit(std::move(candidate)); !written)
            return Fail(console, written.error());
    }
    if (read.value().notesDropped > 0)
        console.Err(QStringLiteral("%1 note(s) were not imported: entries have no notes.")
                            .arg(read.value().notesDropped));
    console.Err(QStringLiteral("Imported %1 entries, skipped %2.").arg(imported).arg(skipped));
    return 0;
}

int Export(const QStringList &words, Console &console)
{
    const QString command = QStringLiteral("export");
    CommandArgs args(command, QString(),
                     QStringLiteral("Writes every entry, passwords in clear, as CSV to standard "
                                    "output with the header \"Group\",\"Title\",\"Username\","
                                    "\"Password\",\"URL\",\"Notes\"."));
    args.AddFlag(QStringLiteral("force"), QStringLiteral("Write to a terminal all the same."));
    if (const auto done = args.Parse(words, 0, console))
        return *done;
    if (console.OutputIsTerminal() && !args.IsSet(QStringLiteral("force")))
        return UsageError(console, command,
                          QStringLiteral("the output holds every password in clear and standard "
                                         "output is a terminal: redirect it to a file, or add "
                                         "--force."));
    StoreSession session(args.ProgramDir(), console);
    if (const Status opened = session.Open(StoreSession::Access::Read); !opened)
        return Fail(console, opened.error());
    console.Err(QStringLiteral("warning: the output holds every password in clear; keep it safe "
                               "and delete it once it has been imported."));
    QString text = CsvWriter::Row({QStringLiteral("Group"), QStringLiteral("Title"),
                                   QStringLiteral("Username"), QStringLiteral("Password"),
                                   QStringLiteral("URL"), QStringLiteral("Notes")});
    for (const auto &item : session.Entries())
        text += CsvWriter::Row({QString(), console.Shown(item->Site), console.Shown(item->UserName),
                                console.Shown(item->PassWord), console.Shown(item->URL),
                                QString()});
    console.OutRaw(text);
    return 0;
}

} // namespace Commands
