#include "cli/CommandArgs.h"
#include "cli/CommandSupport.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/ShellWord.h"
#include "cli/StoreSession.h"
#include "crypto/Totp.h"

#include <QDateTime>

// totp: the current one-time code of an entry.
namespace Commands {

using namespace CommandSupport;

int Totp(const QStringList &words, Console &console)
{
    CommandArgs args(QStringLiteral("totp"), QStringLiteral("SITE"),
                     QStringLiteral("Prints the entry's current one-time code, computed from its "
                                    "one-time password."));
    if (const auto done = args.Parse(words, 1, console))
        return *done;
    StoreSession session(args.ProgramDir(), console);
    const auto item = OpenAndFind(session, args.Positional(0));
    if (!item)
        return Fail(console, item.error());
    const PassItem &entry = *item.value();
    if (entry.Otp.isEmpty())
        return Fail(console, Error{ErrorKind::NotFound,
                                   QStringLiteral("The entry \"%1\" has no one-time password; "
                                                  "give it one with: vaultrine-cli edit %2 --otp")
                                           .arg(entry.Site, ShellWord::Quoted(entry.Site))});
    const auto totp = ::Totp::Parse(entry.Otp);
    if (!totp)
        return Fail(console, Error{ErrorKind::Failed,
                                   QStringLiteral("%1 Correct the entry \"%2\" with: vaultrine-cli "
                                                  "edit %3 --otp")
                                           .arg(totp.error().reason, entry.Site,
                                                ShellWord::Quoted(entry.Site))});
    console.Out(totp.value().CodeAt(QDateTime::currentSecsSinceEpoch()));
    return 0;
}

} // namespace Commands
