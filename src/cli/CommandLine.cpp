#include "cli/CommandLine.h"

#include "cli/CommandArgs.h"
#include "cli/Commands.h"
#include "cli/Console.h"

namespace CommandLine {

namespace {

// Where the command's name stands; -1 when there is none. Only --dir DIR,
// --help and --version may come before it.
qsizetype commandIndex(const QStringList &words)
{
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &w = words[i];
        if (w == u"--dir" || w == u"-dir" || w == u"-d")
            ++i;
        else if (!w.startsWith(u'-'))
            return i;
    }
    return -1;
}

int runCommand(const QStringList &words, Console &console)
{
    const qsizetype i = commandIndex(words);
    if (i < 0) {
        if (words.contains(QStringLiteral("--version"))) {
            console.Out(QStringLiteral("vaultrine-cli " VAULTRINE_VERSION));
            return 0;
        }
        if (words.contains(QStringLiteral("--help")) || words.contains(QStringLiteral("-h"))
            || words.contains(QStringLiteral("--help-all"))) {
            console.OutRaw(Commands::Overview());
            return 0;
        }
        console.Err(QStringLiteral("a command is needed: 'vaultrine-cli help' lists them."));
        return 2;
    }
    const QString name = words[i];
    for (const Commands::Command &c : Commands::All()) {
        if (c.name != name)
            continue;
        QStringList rest = words;
        rest.removeAt(i);
        return c.run(rest, console);
    }
    return Commands::UnknownCommand(console, name);
}

} // namespace

int Run(const QStringList &words, Console &console)
{
    const int status = runCommand(words, console);
    // Output that did not reach its reader is no success, whatever the command did.
    if (const Status written = console.FinishOutput(); !written) {
        console.Err(written.error().reason);
        return 1;
    }
    return status;
}

} // namespace CommandLine
