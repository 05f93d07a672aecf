#include "cli/CommandArgs.h"
#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/EntryOptions.h"
#include "cli/StoreSession.h"
#include "crypto/PasswordGenerator.h"
#include "store/StoreFormat.h"

#include <algorithm>
#include <optional>

// The commands that change entries: add, edit, rm. Each builds the changed
// collection, writes it, and only then adopts it.
namespace Commands {

using namespace CommandSupport;

namespace {

void addPasswordOptions(CommandArgs &args)
{
    args.AddFlag(QStringLiteral("generate"),
                 QStringLiteral("Use a new random password instead of asking for one."));
    args.AddValue(QStringLiteral("length"), QStringLiteral("N"),
                  QStringLiteral("The generated password's length, %1 to %2 (default %3).")
                          .arg(PasswordGenerator::MinLength)
                          .arg(PasswordGenerator::MaxLength)
                          .arg(PasswordGenerator::DefaultLength));
    args.AddFlag(QStringLiteral("no-lookalikes"),
                 QStringLiteral("Leave out the generated password's look-alikes \"I l 1 O 0\"."));
}

// Where the command may create the store: sealed unless asked otherwise.
void addNewStoreOption(CommandArgs &args)
{
    args.AddFlag(QStringLiteral("compatible"),
                 QStringLiteral("If no store exists yet, create it in the compatible format that "
                                "older versions read, instead of the sealed store."));
}

// How a password is to be generated.
struct Generation {
    int length = PasswordGenerator::DefaultLength;
    PasswordGenerator::Choice choice;
    QString Draw() const { return PasswordGenerator::Generate(length, choice); }
};

// The generator's options, checked; nothing after wrong usage.
std::optional<Generation> generation(const CommandArgs &args, const QString &command,
                                     Console &console)
{
    for (const QString &option : {QStringLiteral("length"), QStringLiteral("no-lookalikes")})
        if (args.IsSet(option) && !args.IsSet(QStringLiteral("generate"))) {
            UsageError(console, command, QStringLiteral("--%1 goes with --generate.").arg(option));
            return std::nullopt;
        }
    const auto length = args.Number(QStringLiteral("length"), PasswordGenerator::DefaultLength,
                                    PasswordGenerator::MinLength, PasswordGenerator::MaxLength,
                                    console);
    if (!length)
        return std::nullopt;
    return Generation{*length, {.withoutLookalikes = args.IsSet(QStringLiteral("no-lookalikes"))}};
}

// The same entries in the same order, every field of them, old replaced by changed.
Result<PassCol> replaced(const PassCol &entries, const PassCol::ItemPtr &old,
                         const PassItem &changed)
{
    PassCol out;
    const qsizetype at = entries.PositionOf(old->Key);
    PassItem item;
    for (qsizetype i = 1; i <= entries.Count(); ++i) {
        entries.Read(i, item);
        if (const auto added = out.Add(i == at ? changed : item); !added)
            return added.error();
    }
    return out;
}

Error exists(const QString &site)
{
    return Error{ErrorKind::DuplicateKey,
                 QStringLiteral("An entry named \"%1\" already exists (letter case does not "
                                "count): choose another site, or change that entry with "
                                "'vaultrine-cli edit'. Nothing has been changed.")
                         .arg(site)};
}

} // namespace

int Add(const QStringList &words, Console &console)
{
    const QString command = QStringLiteral("add");
    CommandArgs args(command, QStringLiteral("SITE"),
                     QStringLiteral("Adds an entry. Its password is asked for (twice on a "
                                    "terminal) unless it is generated."));
    args.AddValue(QStringLiteral("username"), QStringLiteral("U"), QStringLiteral("The user name."));
    args.AddValue(QStringLiteral("url"), QStringLiteral("U"), QStringLiteral("The address."));
    addPasswordOptions(args);
    EntryOptions::Add(args);
    addNewStoreOption(args);
    if (const auto done = args.Parse(words, 1, console))
        return *done;
    if (const auto wrong = EntryOptions::CheckUsage(args, command, console))
        return *wrong;
    const auto generated = generation(args, command, console);
    if (!generated)
        return 2;
    const QString site = args.Positional(0);
    if (site.isEmpty())
        return UsageError(console, command, QStringLiteral("the site must not be empty."));

    StoreSession session(args.ProgramDir(), console);
    if (args.IsSet(QStringLiteral("compatible")))
        session.SetNewStoreFormat(StoreFormat::Compatible);
    if (const Status opened = session.Open(StoreSession::Access::Write); !opened)
        return Fail(console, opened.error());
    if (session.Entries().Contains(site))
        return Fail(console, exists(site));
    QString password;
    if (args.IsSet(QStringLiteral("generate"))) {
        password = generated->Draw();
    } else {
        const auto typed = console.ReadNewPassword(QStringLiteral("Password for ") + site);
        if (!typed)
            return Fail(console, typed.error());
        password = typed.value();
    }
    const auto extra = EntryOptions::Read(args, site, console);
    if (!extra)
        return Fail(console, extra.error());
    PassItem entry{site, args.Value(QStringLiteral("username")), password,
                   args.Value(QStringLiteral("url")), {}, {}, {}};
    extra.value().ApplyTo(entry);
    if (const Status locked = session.LockForChange(); !locked)
        return Fail(console, locked.error());
    PassCol candidate = session.Entries();
    if (const auto added = candidate.Add(entry); !added)
        return Fail(console, exists(site));
    if (const Status written = session.Commit(std::move(candidate)); !written)
        return Fail(console, written.error());
    return 0;
}

int Edit(const QStringList &words, Console &console)
{
    const QString command = QStringLiteral("edit");
    CommandArgs args(command, QStringLiteral("SITE"),
                     QStringLiteral("Changes only the fields given; the entry keeps its place."));
    args.AddValue(QStringLiteral("site"), QStringLiteral("NEW"), QStringLiteral("A new site name."));
    args.AddValue(QStringLiteral("username"), QStringLiteral("U"), QStringLiteral("A new user name."));
    args.AddValue(QStringLiteral("url"), QStringLiteral("U"), QStringLiteral("A new address."));
    args.AddFlag(QStringLiteral("password"),
                 QStringLiteral("Ask for a new password (twice on a terminal)."));
    addPasswordOptions(args);
    EntryOptions::Add(args);
    if (const auto done = args.Parse(words, 1, console))
        return *done;
    if (const auto wrong = EntryOptions::CheckUsage(args, command, console))
        return *wrong;
    const auto generated = generation(args, command, console);
    if (!generated)
        return 2;
    const bool askPassword = args.IsSet(QStringLiteral("password"));
    const bool generate = args.IsSet(QStringLiteral("generate"));
    if (askPassword && generate)
        return UsageError(console, command,
                          QStringLiteral("--password and --generate exclude each other."));
    const QStringList changes = {QStringLiteral("site"), QStringLiteral("username"),
                                 QStringLiteral("url")};
    const bool anyField = std::any_of(changes.begin(), changes.end(),
                                      [&](const QString &name) { return args.IsSet(name); });
    if (!anyField && !askPassword && !generate && !EntryOptions::AnyGiven(args))
        return UsageError(console, command,
                          QStringLiteral("nothing to change: give --site, --username, --url, "
                                         "--password, --generate, --notes, --notes-file or "
                                         "--otp."));
    if (args.IsSet(QStringLiteral("site")) && args.Value(QStringLiteral("site")).isEmpty())
        return UsageError(console, command, QStringLiteral("the site must not be empty."));

    StoreSession session(args.ProgramDir(), console);
    if (const Status opened = session.Open(StoreSession::Access::Change); !opened)
        return Fail(console, opened.error());
    // The entry named SITE in entries and its changed fields, checked against
    // the others: once to refuse early, and again on what the store holds
    // once it is locked.
    struct Change {
        PassCol::ItemPtr old;
        PassItem fields;
    };
    const auto edited = [&](const PassCol &entries) -> Result<Change> {
        const auto found = Find(entries, args.Positional(0));
        if (!found)
            return found.error();
        const PassCol::ItemPtr &old = found.value();
        PassItem fields = *old;
        if (args.IsSet(QStringLiteral("site")))
            fields.Site = args.Value(QStringLiteral("site"));
        if (args.IsSet(QStringLiteral("username")))
            fields.UserName = args.Value(QStringLiteral("username"));
        if (args.IsSet(QStringLiteral("url")))
            fields.URL = args.Value(QStringLiteral("url"));
        const qsizetype other = entries.PositionOf(fields.Site);
        if (other != 0 && other != entries.PositionOf(old->Key))
            return exists(fields.Site);
        return Change{old, fields};
    };
    const auto early = edited(session.Entries());
    if (!early)
        return Fail(console, early.error());
    std::optional<QString> password;
    if (generate) {
        password = generated->Draw();
    } else if (askPassword) {
        const auto typed = console.ReadNewPassword(QStringLiteral("New password for ")
                                                   + early.value().old->Site);
        if (!typed)
            return Fail(console, typed.error());
        password = typed.value();
    }
    const auto extra = EntryOptions::Read(args, early.value().old->Site, console);
    if (!extra)
        return Fail(console, extra.error());
    if (const Status locked = session.LockForChange(); !locked)
        return Fail(console, locked.error());
    auto change = edited(session.Entries());
    if (!change)
        return Fail(console, change.error());
    if (password)
        change.value().fields.PassWord = *password;
    extra.value().ApplyTo(change.value().fields);
    auto candidate = replaced(session.Entries(), change.value().old, change.value().fields);
    if (!candidate)
        return Fail(console, candidate.error());
    if (const Status written = session.Commit(std::move(candidate.value())); !written)
        return Fail(console, written.error());
    return 0;
}

int Remove(const QStringList &words, Console &console)
{
    const QString command = QStringLiteral("rm");
    CommandArgs args(command, QStringLiteral("SITE"),
                     QStringLiteral("Deletes an entry, after asking on a terminal."));
    args.AddFlag(QStringLiteral("yes"), QStringLiteral("Delete without asking (for scripts)."));
    if (const auto done = args.Parse(words, 1, console))
        return *done;
    const bool ask = !args.IsSet(QStringLiteral("yes"));
    if (ask && !console.InputIsTerminal())
        return UsageError(console, command,
                          QStringLiteral("standard input is not a terminal, so it cannot ask: "
                                         "add --yes to delete without asking."));
    StoreSession session(args.ProgramDir(), console);
    if (const Status opened = session.Open(StoreSession::Access::Change); !opened)
        return Fail(console, opened.error());
    const auto found = Find(session.Entries(), args.Positional(0));
    if (!found)
        return Fail(console, found.error());
    const QString site = found.value()->Site;
    if (ask && !console.Confirm(QStringLiteral("Delete '%1'? [y/N]").arg(site))) {
        console.Err(QStringLiteral("Nothing has been deleted."));
        return 1;
    }
    if (const Status locked = session.LockForChange(); !locked)
        return Fail(console, locked.error());
    PassCol candidate = session.Entries();
    if (const Status removed = candidate.Remove(site); !removed)
        return Fail(console, removed.error());
    if (const Status written = session.Commit(std::move(candidate)); !written)
        return Fail(console, written.error());
    return 0;
}

} // namespace Commands
