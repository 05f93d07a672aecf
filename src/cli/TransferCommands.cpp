#include "Counted.h"
#include "cli/CommandArgs.h"
#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/EntryRecords.h"
#include "cli/StoreSession.h"
#include "transfer/CsvWriter.h"
#include "transfer/HeaderlessCsv.h"
#include "transfer/ImportFile.h"
#include "transfer/ImportPlan.h"
#include "transfer/KeePassXmlWriter.h"
#include "transfer/kdbx/KdbxKey.h"
#include "transfer/kdbx/KdbxReader.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <optional>

// import and export: entries to and from the files other keepers read and write.
namespace Commands {

using namespace CommandSupport;

namespace {

constexpr int LeftSomethingOut = 4;

// What the entries added hold in their notes for want of a field, by label:
// "Group (3 entries), Tags (1 entry)".
QString keptInNotes(const QList<Transfer::Record> &added)
{
    QStringList labels;
    QHash<QString, qsizetype> counts;
    for (const Transfer::Record &r : added)
        for (const QString &label : r.inNotes)
            if (counts[label]++ == 0)
                labels << label;
    QStringList parts;
    for (const QString &label : labels)
        parts << QStringLiteral("%1 (%2)").arg(label, Counted(counts[label], QStringLiteral("entry"),
                                                               QStringLiteral("entries")));
    return parts.join(QStringLiteral(", "));
}

void tellSummary(Console &console, const Transfer::ReadResult &read,
                 const ImportPlan::Plan &plan, QList<Transfer::LeftOut> leftOut)
{
    for (const QString &remark : read.remarks)
        console.Err(remark);
    for (const QString &rename : plan.renames)
        console.Err(QStringLiteral("Renamed: %1").arg(rename));
    if (const QString kept = keptInNotes(plan.toAdd); !kept.isEmpty())
        console.Err(QStringLiteral("Stored in the notes under a label, having no field of their "
                                   "own: %1.")
                            .arg(kept));
    std::stable_sort(leftOut.begin(), leftOut.end(),
                     [](const auto &a, const auto &b) { return a.line < b.line; });
    for (const Transfer::LeftOut &item : leftOut)
        console.Err(item.line > 0 ? QStringLiteral("Left out, line %1: %2").arg(item.line).arg(item.reason)
                                  : QStringLiteral("Left out: %1").arg(item.reason));
    QString summary = (read.database ? QStringLiteral("Imported %1 from the %2")
                                     : QStringLiteral("Imported %1 from the %2 export"))
                              .arg(Counted(plan.toAdd.size(), QStringLiteral("entry"),
                                           QStringLiteral("entries")),
                                   read.product);
    if (plan.alreadyStored > 0)
        summary += QStringLiteral("; %1 already in the store").arg(plan.alreadyStored);
    if (read.foldersSkipped > 0)
        summary += QStringLiteral("; %1 skipped")
                           .arg(Counted(read.foldersSkipped, QStringLiteral("folder row"),
                                        QStringLiteral("folder rows")));
    if (!leftOut.isEmpty())
        summary += QStringLiteral("; %1 left out, listed above")
                           .arg(Counted(leftOut.size(), QStringLiteral("item"), QStringLiteral("items")));
    console.Err(summary + u'.');
}

// A KeePass database's entries, opened with its password (asked after the
// store's master password) and the key file, if it has one.
Result<Transfer::ReadResult> readDatabase(const QString &path, const QByteArray &bytes,
                                          const Kdbx::Header &header, const SecretBytes *keyFile,
                                          Console &console)
{
    const QString what = QStringLiteral("Database password");
    auto password = keyFile ? console.ReadSecret(what) : console.ReadPassword(what);
    if (!password)
        return password.error();
    const auto composite = Kdbx::CompositeKey(password.value(), keyFile);
    Wipe(password.value());
    if (!composite)
        return composite.error();
    auto read = Kdbx::Read(bytes, header, composite.value());
    if (read)
        return read;
    if (read.error().kind == ErrorKind::WrongPassword)
        return Error{ErrorKind::WrongPassword,
                     QStringLiteral("%1: the database password or key file is wrong. Nothing has "
                                    "been imported.")
                             .arg(path)};
    return Error{read.error().kind, QStringLiteral("%1 is not a KeePass database Vaultrine can "
                                                   "read: %2 Nothing has been imported.")
                                            .arg(path, read.error().reason)};
}

} // namespace

int Import(const QStringList &words, Console &console)
{
    CommandArgs args(
            QStringLiteral("import"), QStringLiteral("FILE"),
            QStringLiteral(
                    "Adds the entries of another keeper's export: a KeePass database (.kdbx, "
                    "KDBX 3.1 or 4) read directly, its password asked after the master "
                    "password; KeePass XML; the JSON of Bitwarden (unencrypted, a person's or an "
                    "organization's) or Enpass; 1Password's .1pux; or the CSV of 1Password 8, "
                    "Apple Passwords or Safari, "
                    "Bitwarden, Dashlane (credentials.csv), Enpass, KeePass 2, KeePassXC, "
                    "LastPass, NordPass, pass, Proton Pass, RoboForm, Zoho Vault or a browser. "
                    "Keeper's CSV and Dashlane's older one have no header: name their layout "
                    "with --format. A second account on a site is kept as \"SITE (USERNAME)\"; a "
                    "row equal to an entry is not stored twice; what an entry has no field for "
                    "goes into its notes under a label; what Vaultrine does not keep (cards, "
                    "identities, attachments, password history, archived and deleted items) is "
                    "listed as left out. Exit status 0: every item is in the store; 4: the store "
                    "was written but items were left out (each listed with its line or its "
                    "title); 1: nothing was written."));
    args.AddFlag(QStringLiteral("compatible"),
                 QStringLiteral("If no store exists yet, create it in the compatible format that "
                                "older versions read, instead of the sealed store."));
    args.AddValue(QStringLiteral("format"), QStringLiteral("LAYOUT"),
                  QStringLiteral("The layout of a CSV file without a header: keeper (Keeper's "
                                 "export) or dashlane-legacy (Dashlane's older export). Every "
                                 "other file names its own layout."));
    args.AddValue(QStringLiteral("key-file"), QStringLiteral("FILE"),
                  QStringLiteral("The key file of a KeePass database that has one."));
    if (const auto done = args.Parse(words, 1, console))
        return *done;
    const QString layout = args.Value(QStringLiteral("format"));
    if (args.IsSet(QStringLiteral("format")) && !HeaderlessCsv::Names().contains(layout))
        return UsageError(console, QStringLiteral("import"),
                          QStringLiteral("--format takes %1, not \"%2\".")
                                  .arg(HeaderlessCsv::Names().join(QStringLiteral(" or ")),
                                       layout));
    const QString path = args.Positional(0);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(console, Error{ErrorKind::Unreadable,
                                   QStringLiteral("%1 cannot be read: %2. Nothing has been "
                                                  "imported.")
                                           .arg(path, file.errorString())});
    const QByteArray bytes = file.readAll();
    // A KeePass database is checked as far as it can be without its key
    // before any password is asked for.
    std::optional<Kdbx::Header> database;
    std::optional<SecretBytes> keyFile;
    std::optional<Result<Transfer::ReadResult>> read;
    if (Kdbx::IsDatabase(bytes)) {
        if (args.IsSet(QStringLiteral("format")))
            return UsageError(console, QStringLiteral("import"),
                              QStringLiteral("--format names the layout of a CSV file without a "
                                             "header, and %1 is a KeePass database.")
                                      .arg(path));
        auto header = Kdbx::ReadHeader(bytes);
        if (!header)
            return Fail(console, Error{header.error().kind,
                                       QStringLiteral("%1 is not a KeePass database Vaultrine can "
                                                      "read: %2 Nothing has been imported.")
                                               .arg(path, header.error().reason)});
        database = std::move(header.value());
        if (args.IsSet(QStringLiteral("key-file"))) {
            auto key = Kdbx::ReadKeyFile(args.Value(QStringLiteral("key-file")));
            if (!key)
                return Fail(console, Error{key.error().kind, key.error().reason
                                                   + QStringLiteral(" Nothing has been imported.")});
            keyFile = std::move(key.value());
        }
    } else {
        if (args.IsSet(QStringLiteral("key-file")))
            return UsageError(console, QStringLiteral("import"),
                              QStringLiteral("--key-file goes with a KeePass database (.kdbx), "
                                             "and %1 is not one.")
                                      .arg(path));
        read = ImportFile::Read(bytes, layout);
        if (!read->ok())
            return Fail(console, Error{read->error().kind,
                                       QStringLiteral("%1 is not an export Vaultrine can read: %2 "
                                                      "Nothing has been imported.")
                                               .arg(path, read->error().reason)});
    }

    StoreSession session(args.ProgramDir(), console);
    if (args.IsSet(QStringLiteral("compatible")))
        session.SetNewStoreFormat(StoreFormat::Compatible);
    if (const Status opened = session.Open(StoreSession::Access::Write); !opened)
        return Fail(console, opened.error());
    if (database) {
        read = readDatabase(path, bytes, *database, keyFile ? &*keyFile : nullptr, console);
        if (!read->ok())
            return Fail(console, read->error());
    }
    if (const Status locked = session.LockForChange(); !locked)
        return Fail(console, locked.error());
    const Transfer::ReadResult &records = read->value();
    const ImportPlan::Plan plan =
            ImportPlan::Make(records.records, EntryRecords::FromEntries(session.Entries()),
                             [&](const Transfer::Record &record) {
                                 return EntryRecords::Refusal(record, session.State().Format());
                             });
    PassCol candidate = session.Entries();
    if (const Status added = EntryRecords::AddTo(candidate, plan.toAdd); !added)
        return Fail(console, added.error());
    if (!plan.toAdd.isEmpty()) {
        if (const Status written = session.Commit(std::move(candidate)); !written)
            return Fail(console, written.error());
    }
    const QList<Transfer::LeftOut> leftOut = records.leftOut + plan.leftOut;
    tellSummary(console, records, plan, leftOut);
    if (leftOut.isEmpty())
        return 0;
    return plan.toAdd.isEmpty() ? 1 : LeftSomethingOut;
}

int Export(const QStringList &words, Console &console)
{
    const QString command = QStringLiteral("export");
    CommandArgs args(
            command, QString(),
            QStringLiteral(
                    "Writes every entry, passwords in clear, to standard output for another "
                    "keeper to import: CSV with the header \"Group\",\"Title\",\"Username\","
                    "\"Password\",\"URL\",\"Notes\",\"TOTP\", or KeePass 2 XML that KeePassXC "
                    "imports. Do not open the CSV in a spreadsheet: a cell that begins with =, "
                    "+, - or @ is written exactly, and a spreadsheet would run it as a formula."));
    args.AddFlag(QStringLiteral("force"), QStringLiteral("Write to a terminal all the same."));
    args.AddValue(QStringLiteral("format"), QStringLiteral("FORMAT"),
                  QStringLiteral("csv (the default) or keepass-xml."));
    if (const auto done = args.Parse(words, 0, console))
        return *done;
    const QString format =
            args.IsSet(QStringLiteral("format")) ? args.Value(QStringLiteral("format"))
                                                 : QStringLiteral("csv");
    if (format != u"csv" && format != u"keepass-xml")
        return UsageError(console, command,
                          QStringLiteral("--format takes csv or keepass-xml, not \"%1\".")
                                  .arg(format));
    if (console.OutputIsTerminal() && !args.IsSet(QStringLiteral("force")))
        return UsageError(console, command,
                          QStringLiteral("the output holds every password in clear and standard "
                                         "output is a terminal: redirect it to a file, or add "
                                         "--force."));
    StoreSession session(args.ProgramDir(), console);
    if (const Status opened = session.Open(StoreSession::Access::Read); !opened)
        return Fail(console, opened.error());
    QList<Transfer::Record> records = EntryRecords::FromEntries(session.Entries());
    for (Transfer::Record &r : records)
        for (QString *field : {&r.site, &r.userName, &r.password, &r.url, &r.notes, &r.otp})
            *field = console.Shown(*field);
    const auto text = format == u"csv" ? CsvWriter::Records(records)
                                       : KeePassXmlWriter::Write(records);
    if (!text)
        return Fail(console, Error{text.error().kind, text.error().reason
                                                              + QStringLiteral(" Nothing has been "
                                                                               "written.")});
    console.Err(QStringLiteral("warning: the output holds every password in clear; keep it safe "
                               "and delete it once it has been imported."));
    console.OutRaw(text.value());
    return 0;
}

} // namespace Commands
