#include "platform/ProcessHardening.h"
#include "platform/QtPlatform.h"
#include "startup/Startup.h"
#include "ui/AppTitle.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

// --help and --version print and end before any window exists, so they work
// without a display.
bool printedInformation(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vaultrine %s\n", VAULTRINE_VERSION);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: vaultrine [--dir DIR]\n\n"
                        "Keeps your passwords in Data.txt, encrypted under one master password,\n"
                        "in the program's folder or in DIR.\n\n"
                        "Options:\n"
                        "  --dir DIR   the folder that holds the data files\n"
                        "  --help      print this help and end\n"
                        "  --version   print the version and end\n\n"
                        "vaultrine-cli reads and changes the same store from a terminal:\n"
                        "'vaultrine-cli help' lists its commands.\n");
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (printedInformation(argc, argv))
        return 0;
    // Before anything could hold a secret. A refusal weakens no data file, so
    // the program goes on and says so.
    if (const Status hardened = ProcessHardening::Apply(); !hardened)
        std::fprintf(stderr, "vaultrine: warning: %s\n", qPrintable(hardened.error().reason));
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppTitle);
    // The menu entry that scripts/run installs: vaultrine.desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("vaultrine"));
    QtPlatform platform;
    Startup startup(platform);
    startup.Run();
    if (platform.HasEnded())
        return platform.ExitCode();
    return app.exec();
}
