#include "platform/ProcessHardening.h"
#include "platform/QtPlatform.h"
#include "startup/Startup.h"
#include "startup/StartupArgs.h"
#include "ui/AppTitle.h"
#include "ui/WindowFont.h"

#include <QApplication>
#include <QFont>
#include <QStringList>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    // --help and --version print and end before any window exists, so they
    // work without a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (const auto information =
                StartupArgs::Information(arguments, QStringLiteral(VAULTRINE_VERSION))) {
        std::fputs(information->toLocal8Bit().constData(), stdout);
        return 0;
    }
    // Before anything could hold a secret. A refusal weakens no data file, so
    // the program goes on and says so.
    if (const Status hardened = ProcessHardening::Apply(); !hardened)
        std::fprintf(stderr, "vaultrine: warning: %s\n", qPrintable(hardened.error().reason));
    QApplication app(argc, argv);
    QApplication::setApplicationName(AppTitle);
    // The menu entry that scripts/run installs: vaultrine.desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("vaultrine"));
    // The windows draw in a face of their own. The system's, which menus,
    // tooltips and message boxes use, is loaded once the first window is up
    // rather than before it.
    const QFont systemFont = QApplication::font();
    QApplication::setFont(WindowFont());
    QtPlatform platform;
    const auto folder = StartupArgs::DataFolder(QApplication::arguments().mid(1), platform);
    if (!folder)
        return platform.ExitCode();
    Startup startup(platform, *folder);
    startup.Run();
    if (platform.HasEnded())
        return platform.ExitCode();
    QTimer::singleShot(0, &app, [systemFont] { QApplication::setFont(systemFont); });
    return app.exec();
}
