#pragma once

#include "Result.h"
#include "entries/PassCol.h"
#include "entries/RecordLine.h"
#include "store/StoreFormat.h"

#include <QString>
#include <QStringView>

#include <optional>

// The line an entry is stored as in the encrypted data file. An entry without
// notes or one-time password whose fields the cipher carries whole, with no
// "|" inside a field, is stored as its plain record line. Another entry
// without notes or one-time password is stored extended:
//
//   approx(Site)|approx(UserName)|approx(PassWord)|approx(URL)|=X1|hex|hex|hex|hex
//
// and an entry with notes or a one-time password has six hex pieces:
//
//   approx(Site)|...|approx(URL)|=X2|hex(Site)|...|hex(URL)|hex(Notes)|hex(Otp)
//
// approx() puts a space for every character the cipher cannot carry and every
// "|"; each hex piece is the upper-case hex of the exact field's UTF-8. A reader
// that keeps the first four pieces still gets four sane fields, and one that
// knows only =X1 reads an =X2 line that way too. Every stored line is ASCII.
namespace StoredLine {

inline constexpr QStringView Marker = u"=X1";
inline constexpr QStringView NotesMarker = u"=X2";
// A compatible store's line must stay shorter than this: the check digest's limit.
inline constexpr qsizetype MaxLength = 4095;
// A sealed store's line takes at most this many bytes of UTF-8.
inline constexpr qsizetype MaxSealedLength = 65535;

// The longest stored line a store of this format takes.
qsizetype Limit(StoreFormat format);

bool NeedsExtension(const RecordLine::Fields &fields);
QString FromFields(const RecordLine::Fields &fields);
// FromFields(fields).size(), without building the line.
qsizetype Length(const RecordLine::Fields &fields);

// The line of the whole entry (its Key aside).
QString FromItem(const PassItem &item);
// FromItem(item).size(), its bytes too, without building the line.
qsizetype Length(const PassItem &item);
// FromItem(item), or a TooLong error naming the entry and the limit when the
// line would be longer than Limit(format).
Result<QString> Checked(const PassItem &item, StoreFormat format);
// The TooLong error that names every entry of entries over Limit(format);
// nothing when none is.
std::optional<Error> TooLong(const PassCol &entries, StoreFormat format);

// The exact fields of a stored line. A line that is not a well-formed extended
// line (marker, hex, and approximations all agreeing) reads by the record line
// rule.
RecordLine::Fields ToFields(QStringView line);
// The whole entry of a stored line, by the same rule; its Key is left empty.
PassItem ToItem(QStringView line);

// The exact fields of a stored line (Site, UserName, PassWord, URL, Notes,
// Otp), by ToFields' rule: views into the line where it holds a field as it
// is, into decoded where the field was hex. Reused from line to line, it
// allocates only for hex fields, and wipes them.
struct Parsed {
    QStringView field[6];
    QString decoded[6];
    ~Parsed();
    PassCol::Fields Fields() const;
};
void Parse(QStringView line, Parsed &parsed);

} // namespace StoredLine
