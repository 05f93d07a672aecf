#pragma once

#include "browser/ByteKeyTable.h"
#include "browser/Origin.h"
#include "browser/OriginIndex.h"
#include "entries/PassCol.h"

#include <QString>
#include <QStringView>

#include <string>
#include <vector>

// Follows the window's entries for the browser: a random id for each entry
// for the session, kept while the entry's site (its key, letter case ignored)
// stays, and an index from origin to entries. Entries have no id of their
// own; the browser names one by this id in later requests.
class BrowserEntries {
public:
    // After every change of the entries (load, save, reload, merge, lock/unlock).
    void Follow(const PassCol &entries);
    // Positions (1-based, in the followed collection) of the entries whose
    // address's origin equals page, in collection order.
    std::vector<qsizetype> Matching(const Origin &page) const;
    QString IdOf(qsizetype position) const;        // 32 hex digits; empty out of range
    qsizetype PositionOfId(QStringView id) const;  // 0 when unknown
    qsizetype Count() const { return qsizetype(m_siteEnds.size()); }

private:
    static constexpr size_t IdBytes = 16;

    QByteArrayView idAt(qsizetype position) const;
    char *idData(qsizetype position);
    QByteArrayView siteAt(qsizetype position) const;
    void placeId(qsizetype position);

    std::string m_ids;  // IdBytes for each entry, in collection order
    // Each entry's key as PassCol compares keys, back to back in collection
    // order: a following reading is compared with it entry by entry.
    std::string m_sites;
    std::vector<quint32> m_siteEnds;
    // From id to position. Kept from one reading to the next, so that the
    // entries that stay where they were cost nothing; an id of an entry gone
    // since may linger, and a lookup checks the position still holds it.
    ByteKeyTable m_idTable;
    std::vector<quint32> m_positionOfId;
    OriginIndex m_origins;
};
