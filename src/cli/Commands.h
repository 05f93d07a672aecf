#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Console;

// The commands of vaultrine-cli. Each takes the words after its name and
// returns the exit status: 0 success, 1 an error, 2 wrong usage (check: 3
// findings; import: 4 the store was written but items were left out; merge: 4
// the other file is kept because something of it is not in Data.txt).
namespace Commands {

using Run = int (*)(const QStringList &words, Console &console);

struct Command {
    QString name;
    QString summary;
    Run run;
};

const QList<Command> &All();

int List(const QStringList &words, Console &console);
int Show(const QStringList &words, Console &console);
int Search(const QStringList &words, Console &console);
int Totp(const QStringList &words, Console &console);
int Clip(const QStringList &words, Console &console);
int Add(const QStringList &words, Console &console);
int Edit(const QStringList &words, Console &console);
int Remove(const QStringList &words, Console &console);
int Passwd(const QStringList &words, Console &console);
int Generate(const QStringList &words, Console &console);
int Check(const QStringList &words, Console &console);
int Import(const QStringList &words, Console &console);
int Export(const QStringList &words, Console &console);
int Merge(const QStringList &words, Console &console);
int Browser(const QStringList &words, Console &console);
int Help(const QStringList &words, Console &console);

// What vaultrine-cli --help prints: the usage and every command.
QString Overview();
// The commands whose names name is most likely a misspelling of; none when
// no name is close.
QStringList Suggestions(const QString &name);
// Reports that name is no command, with the likely ones; returns 2.
int UnknownCommand(Console &console, const QString &name);

} // namespace Commands
