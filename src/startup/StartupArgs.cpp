#include "startup/StartupArgs.h"

#include "platform/PlatformServices.h"
#include "startup/DataFolder.h"
#include "ui/AppTitle.h"

#include <QCommandLineParser>

namespace StartupArgs {

std::optional<QString> DataFolder(const QStringList &arguments, PlatformServices &platform)
{
    QCommandLineParser parser;
    const QCommandLineOption dir(QStringLiteral("dir"),
                                 QStringLiteral("The folder that holds the data files."),
                                 QStringLiteral("DIR"));
    parser.addOption(dir);
    const auto refuse = [&](const QString &reason) -> std::optional<QString> {
        platform.Ask(reason + QStringLiteral("\n\nUsage: vaultrine [--dir DIR]"),
                     PlatformServices::MB_OK | PlatformServices::MB_ICONERROR, AppTitle);
        platform.EndProgram(2);
        return std::nullopt;
    };
    if (!parser.parse(QStringList{QStringLiteral("vaultrine")} + arguments))
        return refuse(parser.errorText() + u'.');
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("Unexpected argument '%1'.")
                              .arg(parser.positionalArguments().constFirst()));
    if (!parser.isSet(dir))
        return platform.ProgramDirectory();
    const QString folder = parser.value(dir);
    if (const Status usable = DataFolder::Check(folder); !usable)
        return refuse(usable.error().reason);
    return folder;
}

} // namespace StartupArgs
