#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "platform/ProcessHardening.h"

#include <QCoreApplication>

// vaultrine-cli: the store from the command line. QtCore only: the clipboard
// command hands its value to a helper that links the window system.
int main(int argc, char *argv[])
{
    // Before anything could hold a secret; a refusal weakens no data file.
    Console console;
    if (const Status hardened = ProcessHardening::Apply(); !hardened)
        console.Err(QStringLiteral("warning: %1").arg(hardened.error().reason));
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words << QString::fromLocal8Bit(argv[i]);
    QCoreApplication app(argc, argv);
    return CommandLine::Run(words, console);
}
