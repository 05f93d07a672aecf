#include "ui/CaselessFind.h"

#include "entries/PassCol.h"

#include <algorithm>

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

CaselessFind::CaselessFind(const QString &needle) : m_needle(needle)
{
    if (std::all_of(needle.cbegin(), needle.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        for (const QChar c : needle)
            m_ascii += lower(char(c.unicode()));
}

bool CaselessFind::In(QUtf8StringView field) const
{
    const char *bytes = field.data();
    const qsizetype size = field.size();
    const bool asciiField = std::all_of(bytes, bytes + size, [](char c) { return uchar(c) < 0x80; });
    if (m_ascii.isEmpty() || !asciiField)
        return PassCol::Text(field).contains(m_needle, Qt::CaseInsensitive);
    const char *needle = m_ascii.constData();
    const qsizetype length = m_ascii.size();
    for (qsizetype at = 0; at + length <= size; ++at) {
        if (lower(bytes[at]) != needle[0])
            continue;
        qsizetype k = 1;
        while (k < length && lower(bytes[at + k]) == needle[k])
            ++k;
        if (k == length)
            return true;
    }
    return false;
}
