#include "startup/StartupArgs.h"

#include "platform/PlatformServices.h"
#include "startup/DataFolder.h"
#include "ui/AppTitle.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace StartupArgs {

namespace {

QString usage()
{
    return QStringLiteral("Usage: vaultrine [--dir DIR]\n\nStarts Vaultrine on the data files in "
                          "DIR, which must be an existing folder, or else in the program's own "
                          "folder.");
}

} // namespace

std::optional<QString> Information(const QStringList &arguments, const QString &version)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &word = arguments[i];
        if (word == u"--dir")
            ++i;
        else if (word == u"--version")
            return QStringLiteral("vaultrine %1\n").arg(version);
        else if (word == u"--help" || word == u"-h")
            return usage()
                    + QStringLiteral("\n\nOptions:\n"
                                     "  --dir DIR   the folder that holds the data files\n"
                                     "  --help      print this help and end\n"
                                     "  --version   print the version and end\n\n"
                                     "vaultrine-cli reads and changes the same store from a "
                                     "terminal:\n'vaultrine-cli help' lists its commands.\n");
    }
    return std::nullopt;
}

std::optional<QString> DataFolder(const QStringList &arguments, PlatformServices &platform)
{
    QCommandLineParser parser;
    const QCommandLineOption dir(QStringLiteral("dir"),
                                 QStringLiteral("The folder that holds the data files."),
                                 QStringLiteral("DIR"));
    parser.addOption(dir);
    const auto refuse = [&](const QString &reason) -> std::optional<QString> {
        platform.Ask(reason + QStringLiteral("\n\n") + usage(),
                     PlatformServices::MB_OK | PlatformServices::MB_ICONERROR, AppTitle);
        platform.EndProgram(2);
        return std::nullopt;
    };
    if (!parser.parse(QStringList{QStringLiteral("vaultrine")} + arguments))
        return refuse(parser.errorText());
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
