/*
 * Makes a new store key: the compatible format keeps the password as it is, and the sealed one
 * derives a key under fresh limits, passing on either failure.
 */
#include "store/StoreKey.h"

Result<StoreKey> StoreKey::Create(StoreFormat format, const QString &password)
{
    if (format == StoreFormat::Compatible)
        return StoreKey(password);
    const auto params = KdfParams::Fresh();
    if (!params)
        return params.error();
    auto key = SealedKey::Derive(password, params.value());
    if (!key)
        return key.error();
    return StoreKey(std::make_shared<const SealedKey>(std::move(key).value()));
}
