#pragma once

#include "Result.h"

#include <QProcess>
#include <QString>

#include <chrono>

// The clipboard helper (vaultrine-clip) as the command line drives it, so that
// the command line itself never loads QtGui. Started first, so that a display
// it cannot reach is known before any password is asked for; the value then
// travels on the helper's standard input alone.
class ClipHelper {
public:
    ClipHelper() = default;
    // A helper that was started and given nothing ends without copying.
    ~ClipHelper();
    ClipHelper(const ClipHelper &) = delete;
    ClipHelper &operator=(const ClipHelper &) = delete;

    // Starts the helper found beside this program (never through PATH) and
    // waits until it has reached the display.
    Status Start(std::chrono::seconds clearAfter);
    // Hands the value over and waits until it is on the clipboard.
    Status Copy(const QString &value);
    // Waits while the helper keeps the value, until it has taken it off again.
    Status Finish();

private:
    Status waitForLine(const char *line);
    // What the helper said last on standard error, or that it stopped.
    Error failure();

    QProcess m_process;
};
