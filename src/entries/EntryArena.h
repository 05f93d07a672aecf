#pragma once

#include <QByteArrayView>
#include <QStringView>
#include <QUtf8StringView>

#include <cstddef>

// The text of a collection's entries, as UTF-8 in one block that only grows:
// one allocation for a whole store instead of several for every entry. A
// block is wiped before it is freed, when it moves to a larger one and when
// it is destroyed, so that no entry's text lingers in freed memory.
class EntryArena {
public:
    EntryArena() = default;
    // The used bytes, in a block of their own.
    EntryArena(const EntryArena &other);
    EntryArena &operator=(const EntryArena &) = delete;
    ~EntryArena();

    // Room for bytes more, so that loading a store moves nothing. Untouched
    // room costs address space only.
    void Reserve(size_t bytes);
    size_t Size() const { return m_size; }

    // Appends text as UTF-8 and returns its length in bytes. Past 4 GiB, or
    // with no memory left, it fails as Qt's own containers do (std::bad_alloc).
    quint32 Append(QStringView text);
    QUtf8StringView View(quint32 offset, quint32 length) const
    {
        return QUtf8StringView(m_data + offset, qsizetype(length));
    }
    // Overwrites bytes that no entry uses any more.
    void Wipe(quint32 offset, quint32 length);
    // Wipes and drops every byte from size on.
    void Truncate(size_t size);

private:
    void grow(size_t needed);

    char *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};
