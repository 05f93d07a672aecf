#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Splits fuzz bytes into a short key and the rest, and reads bytes as text.
struct FuzzInput {
    QByteArray bytes;

    FuzzInput(const uint8_t *data, size_t size)
        : bytes(reinterpret_cast<const char *>(data), qsizetype(size))
    {
    }

    // The first byte gives the key's length (at least one character).
    QString takeKey()
    {
        if (bytes.isEmpty())
            return QStringLiteral("k");
        const qsizetype length = qMin<qsizetype>(1 + (uchar(bytes[0]) % 32), bytes.size() - 1);
        const QString key = QString::fromLatin1(bytes.mid(1, length));
        bytes = bytes.mid(1 + length);
        return key.isEmpty() ? QStringLiteral("k") : key;
    }

    // Every pair of bytes as one 16-bit character, so any character can occur.
    QString asUtf16() const
    {
        return QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
    }
};
