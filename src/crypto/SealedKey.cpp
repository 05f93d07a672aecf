#include "crypto/SealedKey.h"

#include "crypto/Sodium.h"

#include <sodium.h>

static_assert(SealedKey::Bytes == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

Result<SealedKey> SealedKey::Derive(const QString &password, const KdfParams &params)
{
    if (password.isEmpty())
        return Error{ErrorKind::EmptyKey, QStringLiteral("The master password is empty.")};
    if (const Status ready = Sodium::Ready(); !ready)
        return ready.error();
    if (const Status limits = params.Check(); !limits)
        return limits.error();
    SecretBytes key(Bytes);
    if (key.IsNull())
        return Error{ErrorKind::Failed,
                     QStringLiteral("There is not enough memory to keep the key safely. Close "
                                    "other programs and try again.")};
    QByteArray utf8 = password.toUtf8();
    const int derived = crypto_pwhash(key.Data(), Bytes, utf8.constData(),
                                      static_cast<unsigned long long>(utf8.size()),
                                      params.salt.data(), params.opsLimit, size_t(params.memLimit),
                                      crypto_pwhash_ALG_ARGON2ID13);
    Wipe(utf8);
    if (derived != 0)
        return Error{ErrorKind::Failed,
                     QStringLiteral("The key could not be derived from the master password: "
                                    "it takes %1 MiB of memory, and the computer did not have "
                                    "them free. Close other programs and try again.")
                             .arg(params.memLimit / (1024 * 1024))};
    key.MakeReadOnly();
    return SealedKey(params, std::move(key));
}

bool SealedKey::Matches(const QString &password) const
{
    const auto other = Derive(password, m_params);
    return other.ok() && SameAs(other.value());
}

bool SealedKey::SameAs(const SealedKey &other) const
{
    return sodium_memcmp(other.Data(), Data(), Bytes) == 0;
}
