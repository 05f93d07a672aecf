#pragma once

#include "browser/ByteKeyTable.h"

#include <QByteArrayView>

#include <array>
#include <string>
#include <string_view>
#include <vector>

// From an origin's text (EntryOriginKey, Origin::ToString) to the positions of
// the entries on it, in collection order: one hash probe, then a walk along
// those entries alone.
class OriginIndex {
public:
    // Empties the index, with room for count entries.
    void Start(qsizetype count);
    // The entry at position is on origin; positions come in ascending order.
    void Add(quint32 position, std::string_view origin);
    // After the last Add, before any lookup.
    void Finish();
    std::vector<qsizetype> Positions(QByteArrayView origin) const;

private:
    void indexPending();

    ByteKeyTable m_origins;
    std::vector<quint32> m_first;  // each origin's first entry
    std::vector<quint32> m_last;   // its last one so far, while adding
    // By position ([0] unused): the next entry on the same origin, 0 for none.
    std::vector<quint32> m_next;
    // Entries are indexed a block at a time: the slots of a block's origins
    // are fetched together rather than each waited for in turn.
    struct Pending {
        quint32 position, keyEnd, hash;
    };
    std::array<Pending, 16> m_pending;
    size_t m_pendingCount = 0;
    std::string m_pendingKeys;
};
