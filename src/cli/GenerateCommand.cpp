#include "cli/CommandArgs.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "crypto/PasswordGenerator.h"

namespace Commands {

int Generate(const QStringList &words, Console &console)
{
    CommandArgs args(QStringLiteral("generate"), QString(),
                     QStringLiteral("Prints a new random password, drawn as the window draws "
                                    "it."));
    args.AddValue(QStringLiteral("length"), QStringLiteral("N"),
                  QStringLiteral("Its length, %1 to %2 (default %3).")
                          .arg(PasswordGenerator::MinLength)
                          .arg(PasswordGenerator::MaxLength)
                          .arg(PasswordGenerator::DefaultLength));
    args.AddFlag(QStringLiteral("symbols"), QStringLiteral("Draw from \"&./:=?!#$%*+-@_~\" as well."));
    args.AddFlag(QStringLiteral("no-lookalikes"),
                 QStringLiteral("Leave out the look-alikes \"I l 1 O 0\"."));
    if (const auto done = args.Parse(words, 0, console))
        return *done;
    const auto length = args.Number(QStringLiteral("length"), PasswordGenerator::DefaultLength,
                                    PasswordGenerator::MinLength, PasswordGenerator::MaxLength,
                                    console);
    if (!length)
        return 2;
    console.Out(PasswordGenerator::Generate(
            *length, {.symbols = args.IsSet(QStringLiteral("symbols")),
                      .withoutLookalikes = args.IsSet(QStringLiteral("no-lookalikes"))}));
    return 0;
}

} // namespace Commands
