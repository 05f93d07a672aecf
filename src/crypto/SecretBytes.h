#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

// Bytes that hold a secret: kept in guarded memory from sodium_malloc (locked
// against swapping where the system allows, fenced by inaccessible pages) and
// wiped when freed. Move-only, so a secret is never copied by accident.
class SecretBytes {
public:
    SecretBytes() = default;
    // size bytes, or none at all (IsNull()) when the allocation failed.
    explicit SecretBytes(size_t size);
    ~SecretBytes();
    SecretBytes(SecretBytes &&other) noexcept;
    SecretBytes &operator=(SecretBytes &&other) noexcept;
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;

    bool IsNull() const { return m_data == nullptr; }
    unsigned char *Data() { return m_data; }
    const unsigned char *Data() const { return m_data; }
    size_t Size() const { return m_size; }

    // Room for size bytes in all, so that appending up to that moves nothing.
    // False when no memory was left; the content is then unchanged.
    bool Reserve(size_t size);
    // Appends bytes, moving to a larger guarded block (and wiping the old one)
    // when full. False when no memory was left; the content is then unchanged.
    bool Append(const char *bytes, size_t count);
    // Shortens to size bytes; never grows.
    void Truncate(size_t size);
    // No write is allowed any more, until the bytes are freed.
    void MakeReadOnly();

private:
    void release();

    unsigned char *m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// Overwrites a buffer that held secret text, then empties it. A buffer still
// shared with another owner is left to that owner.
void Wipe(QByteArray &bytes);
void Wipe(QString &text);
// Resizes text in its own storage when that is large enough; storage it
// outgrows is wiped before it is freed. A buffer reused for line after line
// of secret text then leaves none of them behind.
void ResizeWiping(QString &text, qsizetype size);
void ResizeWiping(QByteArray &bytes, qsizetype size);
