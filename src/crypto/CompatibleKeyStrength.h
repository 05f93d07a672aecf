#pragma once

#include <QString>

// The compatible cipher gives every character outside its table the value of
// the space, so only the table's other characters make a master password
// stronger. A password in which none counts enciphers nothing.
namespace CompatibleKeyStrength {

// How many characters of password are table characters other than the space.
qsizetype CountingCharacters(const QString &password);

// "N of M characters count for the compatible format." when some do not
// count; empty when all of them do.
QString Notice(const QString &password);

// The refusal for a new compatible master password in which no character
// counts; empty when at least one does.
QString Refusal(const QString &password);

} // namespace CompatibleKeyStrength
