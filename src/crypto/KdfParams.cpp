#include "crypto/KdfParams.h"

#include "crypto/Sodium.h"

#include <sodium.h>

#include <atomic>

static_assert(KdfParams::SaltBytes == crypto_pwhash_SALTBYTES);
static_assert(KdfParams::MinOps >= crypto_pwhash_OPSLIMIT_MIN);
static_assert(KdfParams::MinMem >= crypto_pwhash_MEMLIMIT_MIN);

namespace {

std::atomic<quint64> defaultOps{crypto_pwhash_OPSLIMIT_MODERATE};
std::atomic<quint64> defaultMem{crypto_pwhash_MEMLIMIT_MODERATE};

} // namespace

Result<KdfParams> KdfParams::Fresh()
{
    if (const Status ready = Sodium::Ready(); !ready)
        return ready.error();
    KdfParams params;
    params.opsLimit = DefaultOpsLimit();
    params.memLimit = DefaultMemLimit();
    randombytes_buf(params.salt.data(), params.salt.size());
    return params;
}

Status KdfParams::Check() const
{
    if (opsLimit < MinOps || opsLimit > MaxOps || memLimit < MinMem || memLimit > MaxMem)
        return Error{ErrorKind::OutOfRange,
                     QStringLiteral("Data.txt asks for a key derivation with ops=%1 and mem=%2. "
                                    "Vaultrine accepts ops from %3 to %4 and mem from %5 to %6 "
                                    "bytes (8 KiB to 1 GiB), so that a damaged file can neither "
                                    "stall the computer nor weaken the key. The file may have "
                                    "been damaged; restore it from a backup copy.")
                             .arg(opsLimit)
                             .arg(memLimit)
                             .arg(MinOps)
                             .arg(MaxOps)
                             .arg(MinMem)
                             .arg(MaxMem)};
    return {};
}

void KdfParams::SetDefaultLimitsForTests(quint64 opsLimit, quint64 memLimit)
{
    defaultOps = opsLimit;
    defaultMem = memLimit;
}

quint64 KdfParams::DefaultOpsLimit()
{
    return defaultOps;
}

quint64 KdfParams::DefaultMemLimit()
{
    return defaultMem;
}
