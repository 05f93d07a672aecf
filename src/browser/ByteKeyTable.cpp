#include "browser/ByteKeyTable.h"

#include <QHashFunctions>

#include <algorithm>

void ByteKeyTable::Reserve(qsizetype count, qsizetype bytes)
{
    m_bytes.reserve(size_t(bytes));
    m_ends.reserve(size_t(count));
    size_t slotCount = 16;
    while (slotCount < 2 * size_t(count))
        slotCount *= 2;
    if (slotCount > m_slots.size())
        rehash(slotCount);
}

quint32 ByteKeyTable::HashOf(QByteArrayView key)
{
    return quint32(qHash(key, QHashSeed::globalSeed()));
}

void ByteKeyTable::Prefetch(quint32 hash) const
{
    if (!m_slots.empty())
        __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
}

QByteArrayView ByteKeyTable::keyOf(quint32 number) const
{
    const quint32 start = number > 1 ? m_ends[number - 2] : 0;
    return QByteArrayView(m_bytes.data() + start, qsizetype(m_ends[number - 1] - start));
}

size_t ByteKeyTable::probe(QByteArrayView key, quint32 hash) const
{
    const size_t mask = m_slots.size() - 1;
    size_t slot = hash & mask;
    for (; m_slots[slot].number != 0; slot = (slot + 1) & mask)
        if (m_slots[slot].hash == hash && keyOf(m_slots[slot].number) == key)
            break;
    return slot;
}

quint32 ByteKeyTable::Add(QByteArrayView key, quint32 hash)
{
    if (2 * (m_ends.size() + 1) > m_slots.size())
        rehash(std::max<size_t>(16, 2 * m_slots.size()));
    const size_t slot = probe(key, hash);
    if (m_slots[slot].number != 0)
        return m_slots[slot].number;
    m_bytes.append(key.data(), size_t(key.size()));
    m_ends.push_back(quint32(m_bytes.size()));
    m_slots[slot] = {quint32(m_ends.size()), hash};
    return m_slots[slot].number;
}

quint32 ByteKeyTable::Find(QByteArrayView key) const
{
    if (m_slots.empty())
        return 0;
    return m_slots[probe(key, HashOf(key))].number;
}

void ByteKeyTable::rehash(size_t slotCount)
{
    std::vector<Slot> table(slotCount);
    const size_t mask = slotCount - 1;
    for (const Slot &s : m_slots) {
        if (s.number == 0)
            continue;
        size_t slot = s.hash & mask;
        while (table[slot].number != 0)
            slot = (slot + 1) & mask;
        table[slot] = s;
    }
    m_slots = std::move(table);
}
