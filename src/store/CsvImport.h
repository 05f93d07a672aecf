#pragma once

#include "Result.h"
#include "entries/RecordLine.h"

#include <QByteArray>
#include <QList>

// Entries from the CSV exports other keepers and browsers write, recognised by
// their header (letter case and surrounding spaces do not count):
//   name,url,username,password[,note]    the site is the name
//   url,username,password,...            the site is the address's host
//   "Group","Title","Username","Password","URL",...   the site is the title
// Groups and notes have no place in an entry and are not taken.
namespace CsvImport {

struct Entry {
    qsizetype lineNumber = 0;
    RecordLine::Fields fields;
};

struct Entries {
    QList<Entry> entries;
    // Rows whose note was not empty: the note is not kept.
    qsizetype notesDropped = 0;
};

// The whole file's entries, or an error naming the line of the first problem.
// Entries are not checked against each other or against a store.
Result<Entries> Read(const QByteArray &bytes);

} // namespace CsvImport
