#pragma once

#include <QString>

// Why an item of an export is not in the store, said the same way whatever
// the file. Each names the item by its title, since a JSON export has no line
// to point at.
namespace LeftOutReasons {

// "\"Visa\" is a card; Vaultrine keeps logins and notes only."
QString NotKept(const QString &title, const QString &kind);
// An item in the keeper's archive or trash: never made a live entry.
QString Archived(const QString &title);
QString Trashed(const QString &title);
// The earlier passwords a keeper remembers for an entry.
QString History(const QString &title, qsizetype count);
// A file attached to an entry.
QString Attachment(const QString &title, const QString &fileName);

} // namespace LeftOutReasons
