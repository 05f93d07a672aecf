#pragma once

#include "Result.h"
#include "crypto/SealedKey.h"
#include "store/StoreFormat.h"

#include <QString>

#include <memory>

// What a store is written under, and so in which format: the master password
// itself for the compatible format, the derived key for the sealed one. A
// password converts implicitly, so the compatible format stays the default.
class StoreKey {
public:
    StoreKey() = default;
    StoreKey(QString password) : m_password(std::move(password)) {}
    explicit StoreKey(std::shared_ptr<const SealedKey> sealed) : m_sealed(std::move(sealed)) {}

    // A new key for password in format: the password itself, or a sealed key
    // derived with a fresh salt at the default limits (slow: about a second).
    static Result<StoreKey> Create(StoreFormat format, const QString &password);

    StoreFormat Format() const { return m_sealed ? StoreFormat::Sealed : StoreFormat::Compatible; }
    // The compatible format's password; empty for a sealed key.
    const QString &Password() const { return m_password; }
    // The sealed format's key; null for a password.
    const std::shared_ptr<const SealedKey> &Sealed() const { return m_sealed; }

private:
    QString m_password;
    std::shared_ptr<const SealedKey> m_sealed;
};
