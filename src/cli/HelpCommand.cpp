#include "cli/CommandArgs.h"
#include "cli/Commands.h"
#include "cli/Console.h"

#include <QMap>

#include <algorithm>
#include <vector>

// The overview of every command, help on one, and what a mistyped name
// might have meant.
namespace Commands {

namespace {

const Command *named(const QString &name)
{
    const QList<Command> &all = All();
    const auto it = std::find_if(all.begin(), all.end(),
                                 [&](const Command &c) { return c.name == name; });
    return it == all.end() ? nullptr : &*it;
}

// The number of single-character insertions, deletions and substitutions
// that turn a into b, with two neighbours swapped counting as one.
qsizetype editDistance(const QString &a, const QString &b)
{
    std::vector<std::vector<qsizetype>> d(size_t(a.size() + 1),
                                          std::vector<qsizetype>(size_t(b.size() + 1)));
    for (qsizetype i = 0; i <= a.size(); ++i)
        d[size_t(i)][0] = i;
    for (qsizetype j = 0; j <= b.size(); ++j)
        d[0][size_t(j)] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const size_t si = size_t(i), sj = size_t(j);
            const qsizetype cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[si][sj] = std::min({d[si - 1][sj] + 1, d[si][sj - 1] + 1, d[si - 1][sj - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[si][sj] = std::min(d[si][sj], d[si - 2][sj - 2] + 1);
        }
    }
    return d[size_t(a.size())][size_t(b.size())];
}

} // namespace

QString Overview()
{
    QString text = QStringLiteral(
            "Usage: vaultrine-cli [--dir DIR] COMMAND [options] [arguments]\n\n"
            "Reads and changes the Vaultrine store in the program's folder, or in DIR.\n"
            "In a folder without a store, add and import create one; every other command\n"
            "that needs it says so and exits with 1.\n"
            "The master password is read from the terminal, or else from the first line\n"
            "of standard input; never from the command line.\n\nCommands:\n");
    for (const Command &c : All())
        text += QStringLiteral("  %1%2\n").arg(c.name.leftJustified(10), c.summary);
    text += QStringLiteral(
            "\nShort options: -d DIR, -u USER NAME, -f FIELD, -l LENGTH, -y (--yes).\n"
            "'vaultrine-cli help COMMAND' describes each. Exit status: 0 success, 1 an error,\n"
            "2 wrong usage; check gives 3 when it has findings; import 4 when it wrote the\n"
            "store but left items out; merge 4 when it keeps FILE because something of it is\n"
            "not in Data.txt. 'vaultrine-cli --version' prints the version.\n");
    return text;
}

QStringList Suggestions(const QString &name)
{
    // Near enough to be a slip of the fingers, not another word; the start of
    // a name counts as one slip.
    const QString typed = name.toLower();
    const qsizetype allowed = typed.size() <= 3 ? 1 : 2;
    QMap<qsizetype, QStringList> byDistance;
    for (const Command &c : All()) {
        qsizetype distance = editDistance(typed, c.name);
        if (typed.size() >= 2 && c.name.startsWith(typed))
            distance = std::min<qsizetype>(distance, 1);
        if (distance <= allowed)
            byDistance[distance] << c.name;
    }
    return byDistance.isEmpty() ? QStringList() : byDistance.first();
}

int Help(const QStringList &words, Console &console)
{
    CommandArgs args(QStringLiteral("help"), QStringLiteral("[COMMAND]"),
                     QStringLiteral("Describes every command, or the one named."));
    if (const auto done = args.Parse(words, -1, console))
        return *done;
    const QStringList asked = args.Positionals();
    if (asked.size() > 1)
        return UsageError(console, QStringLiteral("help"),
                          QStringLiteral("it takes one command, or none."));
    if (asked.isEmpty()) {
        console.OutRaw(Overview());
        return 0;
    }
    if (const Command *command = named(asked.front()))
        return command->run({QStringLiteral("--help")}, console);
    return UnknownCommand(console, asked.front());
}

int UnknownCommand(Console &console, const QString &name)
{
    const QStringList near = Suggestions(name);
    QString hint;
    if (near.size() == 1)
        hint = QStringLiteral(" Did you mean '%1'?").arg(near.front());
    else if (near.size() > 1)
        hint = QStringLiteral(" Did you mean one of: %1?").arg(near.join(QStringLiteral(", ")));
    console.Err(QStringLiteral("'%1' is not a command.%2 'vaultrine-cli help' lists them.")
                        .arg(name, hint));
    return 2;
}

} // namespace Commands
