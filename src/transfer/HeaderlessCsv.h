#pragma once

#include "Result.h"
#include "transfer/Record.h"

#include <QString>
#include <QStringList>

// The CSV exports without a header line, whose layout the user names:
// - "keeper": Keeper's export, folder, title, login, password, website
//   address, notes, shared folder, then custom fields as name and value pairs
//   ("TFC:Keeper" or "$oneTimeCode" holds the one-time password, "$type" the
//   record type: cards, identities, keys and files are left out);
// - "dashlane-legacy": Dashlane's older export, title, website, login,
//   password, note; rows of any other width hold other kinds of items and are
//   left out with their line.
// A file whose first line is a header Vaultrine knows is refused: it names
// itself, and reading it so would make its header an entry.
namespace HeaderlessCsv {

// The layout names, as the user types them.
QStringList Names();

Result<Transfer::ReadResult> Read(const QString &text, const QString &layout);

} // namespace HeaderlessCsv
