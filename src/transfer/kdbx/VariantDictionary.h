#pragma once

#include "Result.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>

// KDBX 4's typed key-value list (the key-derivation parameters are one):
// read whole, every length checked against the bytes there are.
class VariantDictionary {
public:
    static Result<VariantDictionary> Read(const QByteArray &bytes);

    std::optional<uint64_t> Unsigned(const QString &key) const;
    std::optional<QByteArray> Bytes(const QString &key) const;

private:
    struct Value {
        uint8_t type = 0;
        QByteArray data;
    };
    QHash<QString, Value> m_values;
};
