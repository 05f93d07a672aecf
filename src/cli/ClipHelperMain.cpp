#include "cli/ClipHelperProtocol.h"
#include "cli/SecretClipboard.h"
#include "platform/ProcessHardening.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

// vaultrine-clip: puts the value on its standard input on the clipboard for a
// while, for vaultrine-cli clip (see ClipHelperProtocol.h).
namespace {

bool g_starting = true;

void writeLine(std::FILE *stream, const QString &line)
{
    std::fprintf(stream, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stream);
}

void writeProtocol(const char *line)
{
    std::fputs(line, stdout);
    std::fflush(stdout);
}

// The display settings in force, as NAME="value", to name what could not be reached.
QString displaySettings()
{
    QStringList set;
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name))
            set << QStringLiteral("%1=\"%2\"").arg(QLatin1String(name), qEnvironmentVariable(name));
    return set.join(QStringLiteral(", "));
}

// A display that cannot be reached makes creating the application end the
// process with a fatal message, after warnings from the platform plugin. While
// starting, those warnings stay quiet and the fatal message becomes one line
// that names the display; later (the display went away) a fatal message ends
// the helper with its first line. Either way the exit is 1, never an abort.
void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        writeLine(stderr, g_starting
                          ? QStringLiteral("The display cannot be reached (%1), so nothing can be "
                                           "copied: run this in a desktop session.")
                                    .arg(displaySettings())
                          : QStringLiteral("The clipboard was lost: %1").arg(message.section(u'\n', 0, 0)));
        std::_Exit(1);
    }
    if (!g_starting)
        writeLine(stderr, qFormatLogMessage(type, context, message));
}

// The seconds from "--seconds N", the only arguments taken.
std::optional<int> secondsArgument(int argc, char *argv[])
{
    if (argc == 1)
        return ClipHelperProtocol::DefaultSeconds;
    if (argc != 3 || std::strcmp(argv[1], "--seconds") != 0)
        return std::nullopt;
    bool ok = false;
    const int seconds = QByteArray(argv[2]).toInt(&ok);
    if (!ok || seconds < 1 || seconds > ClipHelperProtocol::MaxSeconds)
        return std::nullopt;
    return seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before the value is read; a refusal is reported and the copy goes on.
    if (const Status hardened = ProcessHardening::Apply(); !hardened)
        writeLine(stderr, QStringLiteral("warning: %1").arg(hardened.error().reason));
    const auto seconds = secondsArgument(argc, argv);
    if (!seconds) {
        writeLine(stderr, QStringLiteral("usage: %1 [--seconds N]: copies standard input to the "
                                         "clipboard for N seconds (1 to %2, default %3); "
                                         "'vaultrine-cli clip' runs it.")
                                  .arg(QLatin1String(ClipHelperProtocol::ProgramName))
                                  .arg(ClipHelperProtocol::MaxSeconds)
                                  .arg(ClipHelperProtocol::DefaultSeconds));
        return 2;
    }
    if (!SecretClipboard::DisplayAvailable()) {
        writeLine(stderr, QStringLiteral("No display is available (neither DISPLAY nor "
                                         "WAYLAND_DISPLAY is set), so nothing can be copied: run "
                                         "this in a desktop session."));
        return 1;
    }
    qInstallMessageHandler(handleMessage);
    QGuiApplication app(argc, argv);
    g_starting = false;
    writeProtocol(ClipHelperProtocol::ReadyLine);

    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        writeLine(stderr, QStringLiteral("Standard input cannot be read: %1").arg(input.errorString()));
        return 1;
    }
    const QString value = QString::fromUtf8(input.readAll());
    if (value.isEmpty()) {
        writeLine(stderr, QStringLiteral("Nothing to copy: standard input was empty."));
        return 1;
    }
    QClipboard &clipboard = *QGuiApplication::clipboard();
    SecretClipboard::Copy(clipboard, value);
    writeProtocol(ClipHelperProtocol::CopiedLine);
    SecretClipboard::ClearAfter(clipboard, value, std::chrono::seconds(*seconds));
    return 0;
}
