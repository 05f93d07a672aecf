#include "platform/QtPlatform.h"
#include "startup/Startup.h"
#include "ui/AppTitle.h"

#include <QApplication>

int main(int argc, char *argv[])
{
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
