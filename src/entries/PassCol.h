#pragma once

#include "Result.h"
#include "entries/PassItem.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// The ordered collection of entries, each held under a key that is unique
// without regard to letter case. Positions count from 1. Lookup by key is a hash
// probe; appending is amortised constant time.
class PassCol {
public:
    using ItemPtr = std::shared_ptr<PassItem>;

    Result<ItemPtr> Add(const QString &Site, const QString &UserName, const QString &PassWord,
                        const QString &URL, const QString &sKey = QString());
    // Appends a copy of entry, every field of it, keyed by its Site; its Key
    // becomes that site.
    Result<ItemPtr> Add(const PassItem &entry);
    // Room for count entries, so that loading a store grows nothing.
    void Reserve(qsizetype count);
    Result<ItemPtr> Item(qsizetype position) const;
    Result<ItemPtr> Item(const QString &key) const;
    qsizetype Count() const { return qsizetype(m_items.size()); }
    bool Contains(const QString &key) const;
    Status Remove(qsizetype position);
    Status Remove(const QString &key);

    // Enumeration in collection order, first to last.
    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }

    // The form under which two keys count as the same: Unicode case folding.
    static QString FoldKey(const QString &key);

    // A key that hashes and compares as its FoldKey, without building the
    // folded text where the key is ASCII (most are): a large store's index
    // then holds no second copy of every site.
    struct FoldedKey {
        QString key;
        friend bool operator==(const FoldedKey &a, const FoldedKey &b);
        friend size_t qHash(const FoldedKey &k, size_t seed);
    };

private:
    qsizetype positionOf(const ItemPtr &item) const;

    std::vector<ItemPtr> m_items;
    // The key each entry was added under, parallel to m_items: an entry's Key
    // field may be changed later, its place in the collection may not.
    std::vector<QString> m_keys;
    QHash<FoldedKey, ItemPtr> m_byKey;
};
