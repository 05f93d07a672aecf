#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <string>
#include <vector>

// Numbers distinct byte strings 1, 2, 3, ... in the order they are first
// added, and finds a string's number by one hash probe. The strings lie back
// to back in one buffer: a table of a hundred thousand keys is a handful of
// allocations.
class ByteKeyTable {
public:
    // Room for count keys of bytes bytes in all.
    void Reserve(qsizetype count, qsizetype bytes);
    // key's number: the one it has, or the next one when it is new.
    quint32 Add(QByteArrayView key) { return Add(key, HashOf(key)); }
    // The same with key's HashOf, after a Prefetch of it: adding many keys,
    // the slots of several are fetched at once rather than each waited for.
    quint32 Add(QByteArrayView key, quint32 hash);
    static quint32 HashOf(QByteArrayView key);
    void Prefetch(quint32 hash) const;
    // key's number; 0 when it was never added.
    quint32 Find(QByteArrayView key) const;
    quint32 Count() const { return quint32(m_ends.size()); }

private:
    struct Slot {
        quint32 number = 0;  // 0: empty
        quint32 hash = 0;
    };
    QByteArrayView keyOf(quint32 number) const;
    size_t probe(QByteArrayView key, quint32 hash) const;
    void rehash(size_t slotCount);

    std::string m_bytes;
    std::vector<quint32> m_ends;  // where each key's bytes end in m_bytes
    std::vector<Slot> m_slots;    // at most half full, a power of two
};
