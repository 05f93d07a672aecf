#pragma once

#include "Result.h"
#include "crypto/KdfParams.h"
#include "crypto/SecretBytes.h"

#include <QString>

// The key of a sealed store, derived from the master password with Argon2id.
// It lives in guarded memory, read-only once derived, and is wiped when the
// last owner lets it go; it is derived once per password, never per save.
class SealedKey {
public:
    static constexpr int Bytes = 32;

    // Slow by design: about a second at the default limits. Refuses an empty
    // password, limits outside KdfParams' bounds, and reports a lack of memory.
    static Result<SealedKey> Derive(const QString &password, const KdfParams &params);

    const KdfParams &Params() const { return m_params; }
    const unsigned char *Data() const { return m_key.Data(); }

    // Whether password derives this very key, compared in constant time.
    bool Matches(const QString &password) const;
    // Whether other holds the same key bytes, compared in constant time.
    bool SameAs(const SealedKey &other) const;

private:
    SealedKey(KdfParams params, SecretBytes key) : m_params(params), m_key(std::move(key)) {}

    KdfParams m_params;
    SecretBytes m_key;
};
