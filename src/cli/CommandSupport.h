#pragma once

#include "Result.h"
#include "entries/PassCol.h"

#include <QString>
#include <QStringList>

#include <optional>

class Console;
class StoreSession;

// What several commands share.
namespace CommandSupport {

// Reports the error on standard error; returns 1.
int Fail(Console &console, const Error &error);

// The entry named site (letter case does not count), or an error that says so.
Result<PassCol::ItemPtr> Find(const PassCol &entries, const QString &site);
// Opens session's store for reading and finds the entry named site in it.
Result<PassCol::ItemPtr> OpenAndFind(StoreSession &session, const QString &site);

// The field names --field takes: site, username, password, url, otp, notes.
QString FieldNames();
// The value of the named field, or nothing for an unknown name.
std::optional<QString> Field(const PassItem &item, const QString &name);

// The lines of notes, split at each line end (CR LF, LF or a lone CR).
QStringList NoteLines(const QString &notes);

} // namespace CommandSupport
