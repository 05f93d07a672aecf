#include "cli/CommandArgs.h"

#include "cli/Console.h"
#include "startup/DataFolder.h"

#include <QCoreApplication>
#include <QHash>

namespace {

// The one-letter names of the options most typed; each means the same as its
// long name in every command that takes it.
QStringList namesOf(const QString &name)
{
    static const QHash<QString, QString> shortNames = {
        {QStringLiteral("username"), QStringLiteral("u")},
        {QStringLiteral("field"), QStringLiteral("f")},
        {QStringLiteral("yes"), QStringLiteral("y")},
        {QStringLiteral("dir"), QStringLiteral("d")},
        {QStringLiteral("length"), QStringLiteral("l")},
    };
    const QString letter = shortNames.value(name);
    return letter.isEmpty() ? QStringList{name} : QStringList{letter, name};
}

} // namespace

CommandArgs::CommandArgs(QString command, QString arguments, QString description)
    : m_command(std::move(command)), m_arguments(std::move(arguments)),
      m_description(std::move(description))
{
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    m_parser.setApplicationDescription(m_description);
    // Not the parser's own help options: its --help-all promises Qt's options,
    // which no command takes.
    m_parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                          QStringLiteral("Displays this help.")));
    m_parser.addOption(QCommandLineOption(QStringLiteral("help-all"),
                                          QStringLiteral("Displays this help: every option is "
                                                         "shown.")));
    AddValue(QStringLiteral("dir"), QStringLiteral("DIR"),
             QStringLiteral("The folder that holds the data files (default: the program's "
                            "folder)."));
}

void CommandArgs::AddFlag(const QString &name, const QString &description)
{
    m_parser.addOption(QCommandLineOption(namesOf(name), description));
}

void CommandArgs::AddValue(const QString &name, const QString &valueName,
                           const QString &description)
{
    m_parser.addOption(QCommandLineOption(namesOf(name), description, valueName));
}

QString CommandArgs::Usage() const
{
    QString help = m_parser.helpText();
    // The parser's first line names the executable alone; the command belongs there too.
    const qsizetype end = help.indexOf(u'\n');
    return QStringLiteral("Usage: vaultrine-cli %1 [options]%2%3")
            .arg(m_command, m_arguments.isEmpty() ? QString() : u' ' + m_arguments,
                 help.mid(end));
}

std::optional<int> CommandArgs::Parse(const QStringList &words, int positionals, Console &console)
{
    QStringList args = words;
    args.prepend(QStringLiteral("vaultrine-cli"));
    if (!m_parser.parse(args))
        return UsageError(console, m_command, m_parser.errorText());
    if (m_parser.isSet(QStringLiteral("help")) || m_parser.isSet(QStringLiteral("help-all"))) {
        console.OutRaw(Usage());
        return 0;
    }
    if (m_parser.isSet(QStringLiteral("dir"))) {
        if (const Status folder = DataFolder::Check(m_parser.value(QStringLiteral("dir"))); !folder)
            return UsageError(console, m_command, folder.error().reason);
    }
    const qsizetype given = m_parser.positionalArguments().size();
    if (positionals != AnyNumber && given != positionals)
        return UsageError(console, m_command,
                          given < positionals
                                  ? QStringLiteral("it needs %1.").arg(m_arguments)
                                  : QStringLiteral("unexpected argument '%1'.")
                                            .arg(m_parser.positionalArguments().value(positionals)));
    return std::nullopt;
}

QString CommandArgs::ProgramDir() const
{
    if (m_parser.isSet(QStringLiteral("dir")))
        return m_parser.value(QStringLiteral("dir"));
    return QCoreApplication::applicationDirPath();
}

std::optional<int> CommandArgs::Number(const QString &name, int fallback, int first, int last,
                                       Console &console) const
{
    if (!m_parser.isSet(name))
        return fallback;
    bool ok = false;
    const int n = m_parser.value(name).toInt(&ok);
    if (!ok || n < first || n > last) {
        UsageError(console, m_command,
                   QStringLiteral("--%1 takes a whole number from %2 to %3.").arg(name).arg(first).arg(last));
        return std::nullopt;
    }
    return n;
}

int UsageError(Console &console, const QString &command, const QString &what)
{
    console.Err(QStringLiteral("%1: %2 See 'vaultrine-cli help %1'.").arg(command, what));
    return 2;
}
