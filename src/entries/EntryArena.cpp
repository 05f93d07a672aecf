#include "entries/EntryArena.h"

#include "platform/HugePages.h"

#include <QStringEncoder>

#include <sodium.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr size_t MaxBytes = std::numeric_limits<quint32>::max();

void release(char *data, size_t used)
{
    if (!data)
        return;
    sodium_memzero(data, used);
    std::free(data);
}

} // namespace

EntryArena::EntryArena(const EntryArena &other)
{
    if (other.m_size == 0)
        return;
    grow(other.m_size);
    std::memcpy(m_data, other.m_data, other.m_size);
    m_size = other.m_size;
}

EntryArena::~EntryArena()
{
    release(m_data, m_size);
}

void EntryArena::grow(size_t needed)
{
    if (needed > MaxBytes - m_size)
        qBadAlloc();
    if (m_size + needed <= m_capacity)
        return;
    const size_t capacity = std::min(MaxBytes, std::max(m_size + needed, 2 * m_capacity));
    char *data = static_cast<char *>(std::malloc(capacity));
    if (!data)
        qBadAlloc();
    AdviseHugePages(data, capacity);
    if (m_size)
        std::memcpy(data, m_data, m_size);
    release(m_data, m_size);
    m_data = data;
    m_capacity = capacity;
}

void EntryArena::Reserve(size_t bytes)
{
    grow(bytes);
}

quint32 EntryArena::Append(QStringView text)
{
    // ASCII, which most fields are, is its own UTF-8.
    const qsizetype n = text.size();
    const QChar *in = text.constData();
    qsizetype ascii = 0;
    while (ascii < n && in[ascii].unicode() < 0x80)
        ++ascii;
    if (ascii == n) {
        grow(size_t(n));
        char *out = m_data + m_size;
        for (qsizetype i = 0; i < n; ++i)
            out[i] = char(in[i].unicode());
        m_size += size_t(n);
        return quint32(n);
    }
    // At most three bytes for each UTF-16 unit.
    grow(size_t(3 * n));
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    char *start = m_data + m_size;
    char *end = encoder.appendToBuffer(start, text);
    m_size += size_t(end - start);
    return quint32(end - start);
}

void EntryArena::Wipe(quint32 offset, quint32 length)
{
    sodium_memzero(m_data + offset, length);
}

void EntryArena::Truncate(size_t size)
{
    if (size >= m_size)
        return;
    sodium_memzero(m_data + size, m_size - size);
    m_size = size;
}
