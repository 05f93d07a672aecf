#include "cli/CommandLine.h"

#include "cli/CommandArgs.h"
#include "cli/Commands.h"
#include "cli/Console.h"

namespace CommandLine {

namespace {

// Where the command's name stands; -1 when there is none. Only --dir DIR
// and --help may come before it.
qsizetype commandIndex(const QStringList &words)
{
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &w = words[i];
        if (w == u"--dir" || w == u"-dir")
            ++i;
        else if (!w.startsWith(u'-'))
            return i;
    }
    return -1;
}

QString overview()
{
    QString text = QStringLiteral(
            "Usage: vaultrine-cli [--dir DIR] COMMAND [options] [arguments]\n\n"
            "Reads and changes the Vaultrine store in the program's folder, or in DIR.\n"
            "The master password is read from the terminal, or else from the first line\n"
            "of standard input; never from the command line.\n\nCommands:\n");
    for (const Commands::Command &c : Commands::All())
        text += QStringLiteral("  %1%2\n").arg(c.name.leftJustified(10), c.summary);
    text += QStringLiteral("\n'vaultrine-cli COMMAND --help' describes each. Exit status: 0 "
                           "success, 1 an error, 2 wrong usage; check gives 3 when it has findings; "
                           "import 4 when it wrote the store but left items out; merge 4 when it "
                           "keeps FILE because something of it is not in Data.txt.\n");
    return text;
}

int runCommand(const QStringList &words, Console &console)
{
    const qsizetype i = commandIndex(words);
    if (i < 0) {
        if (words.contains(QStringLiteral("--help")) || words.contains(QStringLiteral("-h"))
            || words.contains(QStringLiteral("--help-all"))) {
            console.OutRaw(overview());
            return 0;
        }
        console.Err(QStringLiteral("vaultrine-cli: a command is needed. See 'vaultrine-cli "
                                   "--help'."));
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
    console.Err(QStringLiteral("vaultrine-cli: '%1' is not a command. See 'vaultrine-cli --help'.")
                        .arg(name));
    return 2;
}

} // namespace

int Run(const QStringList &words, Console &console)
{
    const int status = runCommand(words, console);
    // Output that did not reach its reader is no success, whatever the command did.
    if (const Status written = console.FinishOutput(); !written) {
        console.Err(QStringLiteral("vaultrine-cli: ") + written.error().reason);
        return 1;
    }
    return status;
}

} // namespace CommandLine
