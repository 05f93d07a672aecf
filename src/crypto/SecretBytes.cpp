#include "crypto/SecretBytes.h"

#include <algorithm>

#include <sodium.h>

#include <cstring>
#include <utility>

SecretBytes::SecretBytes(size_t size)
{
    if (size == 0)
        return;
    m_data = static_cast<unsigned char *>(sodium_malloc(size));
    if (m_data) {
        m_size = size;
        m_capacity = size;
    }
}

SecretBytes::~SecretBytes()
{
    release();
}

SecretBytes::SecretBytes(SecretBytes &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0))
{
}

SecretBytes &SecretBytes::operator=(SecretBytes &&other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

void SecretBytes::release()
{
    // sodium_free wipes the block before it returns it.
    if (m_data)
        sodium_free(m_data);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

bool SecretBytes::Reserve(size_t size)
{
    if (size <= m_capacity)
        return true;
    auto *grown = static_cast<unsigned char *>(sodium_malloc(size));
    if (!grown)
        return false;
    if (m_size > 0)
        std::memcpy(grown, m_data, m_size);
    const size_t kept = m_size;
    release();
    m_data = grown;
    m_size = kept;
    m_capacity = size;
    return true;
}

bool SecretBytes::Append(const char *bytes, size_t count)
{
    if (count == 0)
        return true;
    if (m_size + count > m_capacity) {
        size_t capacity = m_capacity < 4096 ? 4096 : m_capacity;
        while (capacity < m_size + count)
            capacity *= 2;
        if (!Reserve(capacity))
            return false;
    }
    std::memcpy(m_data + m_size, bytes, count);
    m_size += count;
    return true;
}

void SecretBytes::Truncate(size_t size)
{
    if (size < m_size)
        m_size = size;
}

void SecretBytes::MakeReadOnly()
{
    if (m_data)
        sodium_mprotect_readonly(m_data);
}

void Wipe(QByteArray &bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

void Wipe(QString &text)
{
    if (!text.isEmpty())
        sodium_memzero(text.data(), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

namespace {

template <typename Text>
void resizeWiping(Text &text, qsizetype size)
{
    if (size > text.capacity()) {
        Wipe(text);
        text.reserve(std::max<qsizetype>(size, 256));
    }
    text.resize(size);
}

} // namespace

void ResizeWiping(QString &text, qsizetype size)
{
    resizeWiping(text, size);
}

void ResizeWiping(QByteArray &bytes, qsizetype size)
{
    resizeWiping(bytes, size);
}
