#include "browserhost/HostRelay.h"
#include "platform/ProcessHardening.h"
#include "platform/RuntimeFolder.h"

#include <QCoreApplication>

#include <cstdio>

// vaultrine-browser-host: the browser starts it as its native-messaging host
// and talks to it over standard input and output; it passes the messages to
// the Vaultrine window that serves the browser, and the answers back. It holds
// no secret and decides nothing. Its standard error goes to the browser's log,
// so it never names a message's content there.
int main(int argc, char *argv[])
{
    if (const Status hardened = ProcessHardening::Apply(); !hardened)
        std::fprintf(stderr, "vaultrine-browser-host: warning: %s\n",
                     hardened.error().reason.toLocal8Bit().constData());
    QCoreApplication app(argc, argv);
    const QString socketPath = RuntimeFolder::SocketPath();
    if (socketPath.isEmpty())
        std::fprintf(stderr, "vaultrine-browser-host: XDG_RUNTIME_DIR is not set, so no Vaultrine "
                             "window can be reached; start the browser from a desktop session.\n");
    HostRelay relay(socketPath);
    return app.exec();
}
