#pragma once

#include "Result.h"
#include "entries/EntryArena.h"
#include "entries/PassItem.h"
#include "platform/HugePages.h"

#include <QString>
#include <QStringView>
#include <QUtf8StringView>

#include <iterator>
#include <memory>
#include <vector>

// The ordered collection of entries, each held under a key that is unique
// without regard to letter case. Positions count from 1. Lookup by key is a hash
// probe; appending is amortised constant time.
//
// The entries' text lives in one EntryArena, as UTF-8, with a fixed-size record
// per entry: a store of any size is a handful of allocations. An entry is
// immutable once added; Item() builds a PassItem from it, At() gives views.
// Copies share the arena until either of them adds an entry or reserves room
// for text.
class PassCol {
public:
    using ItemPtr = std::shared_ptr<const PassItem>;

    // One entry's fields, for adding without building a PassItem.
    struct Fields {
        QStringView Site, UserName, PassWord, URL, Notes, Otp;
    };
    // One entry's fields as stored, valid until the collection changes.
    struct View {
        QUtf8StringView Site, UserName, PassWord, URL, Key, Notes, Otp;
    };

    Result<ItemPtr> Add(const QString &Site, const QString &UserName, const QString &PassWord,
                        const QString &URL, const QString &sKey = QString());
    // Appends a copy of entry, every field of it, keyed by its Site; its Key
    // becomes that site.
    Result<ItemPtr> Add(const PassItem &entry);
    // Add(entry) without building the added item: the loaders' way.
    Status Append(const Fields &entry);
    // Room for count entries of textBytes bytes in all, so that loading a
    // store grows nothing.
    void Reserve(qsizetype count, qsizetype textBytes = 0);
    Result<ItemPtr> Item(qsizetype position) const;
    Result<ItemPtr> Item(const QString &key) const;
    // The entry at position, which must be between 1 and Count().
    View At(qsizetype position) const;
    // Fills item with the entry at position (1 to Count()), reusing its
    // fields' storage: a pass over every entry then allocates nothing.
    void Read(qsizetype position, PassItem &item) const;
    qsizetype Count() const { return qsizetype(m_records.size()); }
    bool Contains(const QString &key) const;
    // The position of the entry under key, letter case ignored; 0 for none.
    qsizetype PositionOf(const QString &key) const;
    Status Remove(qsizetype position);
    Status Remove(const QString &key);

    // Enumeration in collection order, first to last; each step builds its item.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = ItemPtr;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = ItemPtr;
        Iterator(const PassCol *col, qsizetype position) : m_col(col), m_position(position) {}
        ItemPtr operator*() const { return m_col->Item(m_position).value(); }
        Iterator &operator++()
        {
            ++m_position;
            return *this;
        }
        friend bool operator==(const Iterator &a, const Iterator &b)
        {
            return a.m_position == b.m_position;
        }

    private:
        const PassCol *m_col;
        qsizetype m_position;
    };
    Iterator begin() const { return Iterator(this, 1); }
    Iterator end() const { return Iterator(this, Count() + 1); }

    // A View's field as text.
    static QString Text(QUtf8StringView stored);

    // The form under which two keys count as the same: Unicode case folding.
    static QString FoldKey(const QString &key);

private:
    enum Field { SiteField, UserNameField, PassWordField, URLField, NotesField, OtpField, KeyField,
                 FieldCount };
    // An entry's fields lie back to back in the arena from offset, in Field
    // order; a key equal to the site is not stored again.
    struct Record {
        quint32 offset = 0;
        quint32 length[FieldCount] = {};
    };
    static constexpr quint32 KeyIsSite = 0xFFFFFFFF;

    Status append(const Fields &entry, QStringView key);
    QUtf8StringView field(const Record &record, Field which) const;
    QUtf8StringView keyOf(qsizetype index) const;

    // The index: open addressing, linear probing, at most half full. A slot
    // holds a position (0 for empty) and its key's hash.
    struct Slot {
        quint32 position = 0;
        quint32 hash = 0;
    };
    static quint32 hashOf(QUtf8StringView key);
    static quint32 hashOf(QStringView key);
    qsizetype find(QStringView key) const;
    qsizetype find(QStringView key, quint32 hash) const;
    void eraseSlot(quint32 position);
    void rehash(size_t slotCount);

    std::shared_ptr<EntryArena> m_arena;
    std::vector<Record> m_records;
    using Slots = std::vector<Slot, LargeAllocator<Slot>>;
    Slots m_slots;
};
