#pragma once

#include "Result.h"
#include "entries/PassItem.h"

#include <QString>

#include <optional>

class CommandArgs;
class Console;

// The options add and edit share for an entry's notes and one-time password:
// --notes TEXT, --notes-file FILE (- for standard input) and --otp.
namespace EntryOptions {

void Add(CommandArgs &args);

// Wrong usage reported (2), or nothing when the options fit together.
std::optional<int> CheckUsage(const CommandArgs &args, const QString &command, Console &console);

// Whether any of the options is given.
bool AnyGiven(const CommandArgs &args);

// The values the options give; a field not given stays nothing.
struct Values {
    std::optional<QString> notes;
    std::optional<QString> otp;

    void ApplyTo(PassItem &item) const;
};

// Reads the values, after every password line the command needs: first the
// one-time password, asked for like a password, then the notes, standard
// input's to its end. Refuses, with the reason, notes that are not UTF-8 text
// and a one-time password that no code can be computed from.
Result<Values> Read(const CommandArgs &args, const QString &site, Console &console);

} // namespace EntryOptions
