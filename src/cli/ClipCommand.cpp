#include "Counted.h"
#include "cli/ClipHelper.h"
#include "cli/CommandArgs.h"
#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/StoreSession.h"

namespace Commands {

using namespace CommandSupport;

int Clip(const QStringList &words, Console &console)
{
    const QString command = QStringLiteral("clip");
    CommandArgs args(command, QStringLiteral("SITE"),
                     QStringLiteral("Copies an entry's password to the clipboard, hidden from "
                                    "clipboard managers, and clears it after a while."));
    args.AddValue(QStringLiteral("field"), QStringLiteral("NAME"),
                  QStringLiteral("Copy this field instead: %1.").arg(FieldNames()));
    args.AddValue(QStringLiteral("seconds"), QStringLiteral("N"),
                  QStringLiteral("Clear the clipboard after N seconds, 1 to 3600 (default 20)."));
    if (const auto done = args.Parse(words, 1, console))
        return *done;
    const QString fieldName = args.IsSet(QStringLiteral("field")) ? args.Value(QStringLiteral("field"))
                                                                  : QStringLiteral("password");
    if (!Field(PassItem(), fieldName))
        return UsageError(console, command, QStringLiteral("--field takes %1.").arg(FieldNames()));
    const auto seconds = args.Number(QStringLiteral("seconds"), 20, 1, 3600, console);
    if (!seconds)
        return 2;

    // The display first: no password is asked for a copy that cannot be made.
    ClipHelper helper;
    if (const Status ready = helper.Start(std::chrono::seconds(*seconds)); !ready)
        return Fail(console, Error{ErrorKind::Failed,
                                   QStringLiteral("%1 Or print the value with 'vaultrine-cli show "
                                                  "SITE --field %2'.")
                                           .arg(ready.error().reason, fieldName.toLower())});

    StoreSession session(args.ProgramDir(), console);
    const auto item = OpenAndFind(session, args.Positional(0));
    if (!item)
        return Fail(console, item.error());
    const QString value = *Field(*item.value(), fieldName);
    if (value.isEmpty())
        return Fail(console, Error{ErrorKind::Failed,
                                   QStringLiteral("The %1 of \"%2\" is empty, so there is nothing to "
                                                  "copy; the clipboard is left as it was.")
                                           .arg(fieldName.toLower(), item.value()->Site)});
    if (const Status copied = helper.Copy(value); !copied)
        return Fail(console, copied.error());
    console.Err(QStringLiteral("The %1 of \"%2\" is on the clipboard; it is cleared in %3.")
                        .arg(fieldName.toLower(), item.value()->Site,
                             Counted(*seconds, QStringLiteral("second"), QStringLiteral("seconds"))));
    if (const Status finished = helper.Finish(); !finished)
        return Fail(console, finished.error());
    return 0;
}

} // namespace Commands
