#include "store/StoredLineBytes.h"

#include "crypto/PassEncrypt.h"
#include "crypto/SecretBytes.h"
#include "entries/RecordLine.h"
#include "store/StoredLine.h"

#include <array>

namespace StoredLine {

namespace {

// What a writer needs to know of each byte, looked up once per byte.
struct ByteTables {
    // The UTF-16 units a byte starts (none for a continuation byte, two for
    // the lead byte of a character outside the 16-bit range), plus 1 << 32
    // when the byte is not kept as it is: summed over a field, both at once.
    std::array<quint64, 256> shape{};
    // An ASCII byte's character in an approximation.
    std::array<char, 256> approximation{};
    // The upper-case hex digits of every byte.
    std::array<std::array<char, 2>, 256> hex{};
};

// The bytes a stored line keeps as they are are the characters the cipher
// carries, "|" aside. The cipher's table is ASCII, so no byte of a multi-byte
// UTF-8 sequence is among them.
const ByteTables &byteTables()
{
    static const ByteTables tables = [] {
        ByteTables t;
        const PassEncrypt &cipher = PassEncrypt::Standard();
        static constexpr char Digits[] = "0123456789ABCDEF";
        for (int b = 0; b < 256; ++b) {
            const bool kept = b < 0x80 && QChar(b) != RecordLine::Separator
                    && cipher.Carries(QChar(b));
            const quint64 units = (b & 0xC0) == 0x80 ? 0 : b >= 0xF0 ? 2 : 1;
            t.shape[size_t(b)] = units | (kept ? 0 : quint64(1) << 32);
            t.approximation[size_t(b)] = kept ? char(b) : ' ';
            t.hex[size_t(b)] = {Digits[b >> 4], Digits[b & 15]};
        }
        return t;
    }();
    return tables;
}

struct Shape {
    // Whether every character is kept as it is.
    bool plain = true;
    // The length in UTF-16 units, which the field's approximation takes.
    qsizetype units = 0;
};

Shape shapeOf(QUtf8StringView field, const ByteTables &tables)
{
    quint64 sum = 0;
    for (const char c : field)
        sum += tables.shape[static_cast<unsigned char>(c)];
    return {(sum >> 32) == 0, qsizetype(sum & 0xFFFFFFFF)};
}

char *putApproximation(char *out, QUtf8StringView field, qsizetype units,
                       const ByteTables &tables)
{
    // A field as long in units as in bytes is ASCII.
    if (units == field.size()) {
        for (const char c : field)
            *out++ = tables.approximation[static_cast<unsigned char>(c)];
        return out;
    }
    // A space for each UTF-16 unit of a character outside ASCII.
    for (const char c : field) {
        const auto b = static_cast<unsigned char>(c);
        const quint64 starts = tables.shape[b] & 0xFFFFFFFF;
        if (b < 0x80)
            *out++ = tables.approximation[b];
        else
            for (quint64 i = 0; i < starts; ++i)
                *out++ = ' ';
    }
    return out;
}

char *putHex(char *out, QUtf8StringView field, const ByteTables &tables)
{
    for (const char c : field) {
        const auto &digits = tables.hex[static_cast<unsigned char>(c)];
        *out++ = digits[0];
        *out++ = digits[1];
    }
    return out;
}

char *putAscii(char *out, QStringView text)
{
    for (const QChar c : text)
        *out++ = char(c.unicode());
    return out;
}

// An entry's stored line before it is built: its length, and how each of the
// four fields goes in.
struct Measure {
    const QUtf8StringView four[4];
    const bool withNotes;
    bool plain;
    Shape shapes[4];
    qsizetype length;

    Measure(const PassCol::View &entry, const ByteTables &tables)
        : four{entry.Site, entry.UserName, entry.PassWord, entry.URL},
          withNotes(!entry.Notes.isEmpty() || !entry.Otp.isEmpty()),
          plain(!withNotes)
    {
        qsizetype units = 0;
        qsizetype bytes = 0;
        for (int i = 0; i < 4; ++i) {
            shapes[i] = shapeOf(four[i], tables);
            plain = plain && shapes[i].plain;
            units += shapes[i].units;
            bytes += four[i].size();
        }
        // Four fields and three separators; extended, the marker and the hex
        // of every exact field, each after a separator.
        length = units + 3;
        if (!plain) {
            if (withNotes)
                bytes += entry.Notes.size() + entry.Otp.size();
            length += 1 + marker().size() + (withNotes ? 6 : 4) + 2 * bytes;
        }
    }
    QStringView marker() const { return withNotes ? NotesMarker : Marker; }
};

} // namespace

qsizetype Length(const PassCol::View &entry)
{
    return Measure(entry, byteTables()).length;
}

bool Fill(QByteArray &line, const PassCol::View &entry, StoreFormat format)
{
    const ByteTables &tables = byteTables();
    const Measure m(entry, tables);
    if (m.length > Limit(format))
        return false;

    ResizeWiping(line, m.length);
    char *out = line.data();
    const char bar = char(RecordLine::Separator.unicode());
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            *out++ = bar;
        out = m.plain ? std::copy(m.four[i].begin(), m.four[i].end(), out)
                      : putApproximation(out, m.four[i], m.shapes[i].units, tables);
    }
    if (m.plain)
        return true;
    *out++ = bar;
    out = putAscii(out, m.marker());
    for (const QUtf8StringView field : m.four) {
        *out++ = bar;
        out = putHex(out, field, tables);
    }
    if (m.withNotes)
        for (const QUtf8StringView field : {entry.Notes, entry.Otp}) {
            *out++ = bar;
            out = putHex(out, field, tables);
        }
    return true;
}

} // namespace StoredLine
