#include "browser/OriginIndex.h"

#include <span>

void OriginIndex::Start(qsizetype count)
{
    *this = OriginIndex();
    m_origins.Reserve(count, 24 * count);
    m_next.assign(size_t(count) + 1, 0);
}

void OriginIndex::Add(quint32 position, std::string_view origin)
{
    m_pendingKeys += origin;
    const QByteArrayView key(m_pendingKeys.data() + m_pendingKeys.size() - origin.size(),
                             qsizetype(origin.size()));
    Pending &entry = m_pending[m_pendingCount];
    entry = {position, quint32(m_pendingKeys.size()), ByteKeyTable::HashOf(key)};
    m_origins.Prefetch(entry.hash);
    if (++m_pendingCount == m_pending.size())
        indexPending();
}

void OriginIndex::Finish()
{
    indexPending();
    m_last = {};
}

void OriginIndex::indexPending()
{
    quint32 keyStart = 0;
    for (const Pending &entry : std::span(m_pending.data(), m_pendingCount)) {
        const QByteArrayView key(m_pendingKeys.data() + keyStart, entry.keyEnd - keyStart);
        keyStart = entry.keyEnd;
        const quint32 number = m_origins.Add(key, entry.hash);
        if (number > m_first.size()) {
            m_first.push_back(entry.position);
            m_last.push_back(entry.position);
        } else {
            m_next[m_last[number - 1]] = entry.position;
            m_last[number - 1] = entry.position;
        }
    }
    m_pendingCount = 0;
    m_pendingKeys.clear();
}

std::vector<qsizetype> OriginIndex::Positions(QByteArrayView origin) const
{
    std::vector<qsizetype> positions;
    const quint32 number = m_origins.Find(origin);
    if (number == 0)
        return positions;
    for (quint32 p = m_first[number - 1]; p != 0; p = m_next[p])
        positions.push_back(p);
    return positions;
}
