#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/SecretClipboard.h"
#include "platform/ProcessHardening.h"

#include <QCoreApplication>
#include <QGuiApplication>

// vaultrine-cli: the store from the command line. Only the clipboard command
// needs a window system, so only it starts one.
int main(int argc, char *argv[])
{
    // Before anything could hold a secret; a refusal weakens no data file.
    Console console;
    if (const Status hardened = ProcessHardening::Apply(); !hardened)
        console.Err(QStringLiteral("warning: %1").arg(hardened.error().reason));
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    if (CommandLine::CommandName(words) == u"clip" && SecretClipboard::DisplayAvailable()) {
        QGuiApplication app(argc, argv);
        return CommandLine::Run(words, console);
    }
    QCoreApplication app(argc, argv);
    return CommandLine::Run(words, console);
}
