#include "browser/BrowserEntries.h"

#include "crypto/Sodium.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace {

// The key as PassCol compares keys (PassCol::FoldKey), as UTF-8 in buffer;
// ASCII keys, most of them, are lowered without a QString.
QByteArrayView foldedKey(QUtf8StringView key, std::string &buffer)
{
    buffer.clear();
    for (char c : key) {
        if (uchar(c) >= 0x80) {
            buffer = PassCol::FoldKey(PassCol::Text(key)).toStdString();
            break;
        }
        buffer += c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    }
    return QByteArrayView(buffer.data(), qsizetype(buffer.size()));
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

} // namespace

void BrowserEntries::Follow(const PassCol &entries)
{
    const qsizetype count = entries.Count();
    BrowserEntries next;
    next.m_ids.resize(size_t(count) * IdBytes);
    next.m_sites.Reserve(count, 16 * count);
    next.m_idTable.Reserve(count, qsizetype(IdBytes) * count);
    next.m_origins.Reserve(count, 24 * count);
    next.m_positionOfSite.reserve(size_t(count));
    next.m_nextOfOrigin.assign(size_t(count) + 1, 0);
    std::vector<quint32> lastOfOrigin;
    std::vector<quint32> fresh;  // positions that get a new id
    std::string buffer;
    for (qsizetype position = 1; position <= count; ++position) {
        const PassCol::View view = entries.At(position);

        const QByteArrayView site = foldedKey(view.Key, buffer);
        const quint32 number = next.m_sites.Add(site);
        next.m_positionOfSite.resize(next.m_sites.Count(), quint32(position));
        const quint32 before = number == next.m_sites.Count() ? m_sites.Find(site) : 0;
        if (before != 0)
            std::memcpy(next.idData(position), idAt(m_positionOfSite[before - 1]).data(), IdBytes);
        else
            fresh.push_back(quint32(position));

        if (EntryOriginKey(view.URL, buffer)) {
            const quint32 origin =
                    next.m_origins.Add(QByteArrayView(buffer.data(), qsizetype(buffer.size())));
            if (origin > next.m_firstOfOrigin.size()) {
                next.m_firstOfOrigin.push_back(quint32(position));
                lastOfOrigin.push_back(quint32(position));
            } else {
                next.m_nextOfOrigin[lastOfOrigin[origin - 1]] = quint32(position);
                lastOfOrigin[origin - 1] = quint32(position);
            }
        }
    }
    // One call for all the new ids: a store read for the first time needs
    // one for every entry.
    if (!fresh.empty()) {
        (void)Sodium::Ready();
        std::string random(fresh.size() * IdBytes, '\0');
        randombytes_buf(random.data(), random.size());
        for (size_t i = 0; i < fresh.size(); ++i)
            std::memcpy(next.idData(fresh[i]), random.data() + i * IdBytes, IdBytes);
    }
    next.m_positionOfId.reserve(size_t(count));
    for (qsizetype position = 1; position <= count; ++position) {
        // Two equal ids out of 2^128 would name two entries: the later one draws again.
        while (next.m_idTable.Add(next.idAt(position)) <= next.m_positionOfId.size())
            randombytes_buf(next.idData(position), IdBytes);
        next.m_positionOfId.push_back(quint32(position));
    }
    *this = std::move(next);
}

QByteArrayView BrowserEntries::idAt(qsizetype position) const
{
    return QByteArrayView(m_ids.data() + (position - 1) * IdBytes, qsizetype(IdBytes));
}

char *BrowserEntries::idData(qsizetype position)
{
    return m_ids.data() + (position - 1) * IdBytes;
}

std::vector<qsizetype> BrowserEntries::Matching(const Origin &page) const
{
    std::vector<qsizetype> positions;
    const quint32 origin = m_origins.Find(page.ToString().toUtf8());
    if (origin == 0)
        return positions;
    for (quint32 p = m_firstOfOrigin[origin - 1]; p != 0; p = m_nextOfOrigin[p])
        positions.push_back(p);
    return positions;
}

QString BrowserEntries::IdOf(qsizetype position) const
{
    if (position < 1 || position > Count())
        return QString();
    return QString::fromLatin1(idAt(position).toByteArray().toHex());
}

qsizetype BrowserEntries::PositionOfId(QStringView id) const
{
    if (id.size() != 2 * qsizetype(IdBytes) || !std::all_of(id.begin(), id.end(), isHexDigit))
        return 0;
    const quint32 number = m_idTable.Find(QByteArray::fromHex(id.toLatin1()));
    return number == 0 ? 0 : m_positionOfId[number - 1];
}
