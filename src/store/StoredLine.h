#pragma once

#include "Result.h"
#include "entries/RecordLine.h"

#include <QString>
#include <QStringView>

// The line an entry is stored as in the encrypted data file. An entry whose
// fields the cipher carries whole, with no "|" inside a field, is stored as its
// plain record line. Any other entry is stored extended:
//
//   approx(Site)|approx(UserName)|approx(PassWord)|approx(URL)|=X1|hex|hex|hex|hex
//
// approx() puts a space for every character the cipher cannot carry and every
// "|"; each hex piece is the upper-case hex of the exact field's UTF-8. A reader
// that keeps the first four pieces still gets four sane fields.
namespace StoredLine {

inline constexpr QStringView Marker = u"=X1";
// A stored line must stay shorter than this: the check digest's limit.
inline constexpr qsizetype MaxLength = 4095;

bool NeedsExtension(const RecordLine::Fields &fields);
QString FromFields(const RecordLine::Fields &fields);
// FromFields(fields), or a TooLong error naming the entry when the line would
// reach MaxLength + 1 characters.
Result<QString> Checked(const RecordLine::Fields &fields);
// FromFields(fields).size(), without building the line.
qsizetype Length(const RecordLine::Fields &fields);

// The exact fields of a stored line. A line that is not a well-formed extended
// line (marker, hex, and approximations all agreeing) reads by the record line
// rule.
RecordLine::Fields ToFields(QStringView line);

} // namespace StoredLine
