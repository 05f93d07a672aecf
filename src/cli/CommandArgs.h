#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

class Console;

// One command's options and arguments. Every command takes --help and
// --dir DIR, the folder that holds the data files (by default the program's
// own folder). The options most typed have one-letter names too: -d (--dir),
// -u (--username), -f (--field), -l (--length), -y (--yes).
class CommandArgs {
public:
    CommandArgs(QString command, QString arguments, QString description);

    void AddFlag(const QString &name, const QString &description);
    void AddValue(const QString &name, const QString &valueName, const QString &description);

    // Parses the words after the command, which must hold exactly `positionals`
    // arguments, or any number for AnyNumber. Returns an exit status when the command is not to run: 0 after
    // printing its help, 2 after reporting wrong usage.
    static constexpr int AnyNumber = -1;
    std::optional<int> Parse(const QStringList &words, int positionals, Console &console);

    bool IsSet(const QString &name) const { return m_parser.isSet(name); }
    QString Value(const QString &name) const { return m_parser.value(name); }
    QString Positional(int index) const { return m_parser.positionalArguments().value(index); }
    QStringList Positionals() const { return m_parser.positionalArguments(); }
    QString ProgramDir() const;

    // A whole number from first to last; reports wrong usage otherwise.
    std::optional<int> Number(const QString &name, int fallback, int first, int last,
                              Console &console) const;
    QString Usage() const;

private:
    QString m_command;
    QString m_arguments;
    QString m_description;
    QCommandLineParser m_parser;
};

// Reports wrong usage of command on standard error; returns 2.
int UsageError(Console &console, const QString &command, const QString &what);
