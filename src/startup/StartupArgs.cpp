#include "startup/StartupArgs.h"

#include "platform/PlatformServices.h"
#include "startup/DataFolder.h"
#include "ui/AppTitle.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace StartupArgs {

std::optional<QString> DataFolder(const QStringList &arguments, PlatformServices &platform)
{
    QCommandLineParser parser;
    const QCommandLineOption dir(QStringLiteral("dir"),
                                 QStringLiteral("The folder that holds the data files."),
                                 QStringLiteral("DIR"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows how to start Vaultrine."));
    parser.addOption(dir);
    parser.addOption(help);
    const QString usage = QStringLiteral(
            "Usage: vaultrine [--dir DIR]\n\nStarts Vaultrine on the data files in DIR, which "
            "must be an existing folder, or else in the program's own folder.");
    const auto end = [&](const QString &text, int flags, int status) -> std::optional<QString> {
        platform.Ask(text, PlatformServices::MB_OK | flags, AppTitle);
        platform.EndProgram(status);
        return std::nullopt;
    };
    const auto refuse = [&](const QString &reason) {
        return end(reason + QStringLiteral("\n\n") + usage, PlatformServices::MB_ICONERROR, 2);
    };
    if (!parser.parse(QStringList{QStringLiteral("vaultrine")} + arguments))
        return refuse(parser.errorText() + u'.');
    if (parser.isSet(help))
        return end(usage, PlatformServices::MB_ICONINFORMATION, 0);
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("Unexpected argument '%1'.")
                              .arg(parser.positionalArguments().constFirst()));
    if (!parser.isSet(dir))
        return platform.ProgramDirectory();
    const QString folder = parser.value(dir);
    if (const Status usable = DataFolder::Check(folder); !usable)
        return refuse(usable.error().reason);
    return QFileInfo(folder).absoluteFilePath();
}

} // namespace StartupArgs
