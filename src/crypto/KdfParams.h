#pragma once

#include "Result.h"

#include <QtGlobal>

#include <array>

// What turns a master password into a sealed store's key: Argon2id with these
// limits and this salt. The limits a file may ask for are bounded, so that a
// damaged or hostile file can neither stall the computer nor weaken the key.
struct KdfParams {
    static constexpr int SaltBytes = 16;
    static constexpr quint64 MinOps = 1;
    static constexpr quint64 MaxOps = 16;
    static constexpr quint64 MinMem = 8 * 1024;
    static constexpr quint64 MaxMem = quint64(1) << 30;

    quint64 opsLimit = 0;
    quint64 memLimit = 0;
    std::array<unsigned char, SaltBytes> salt{};

    // The default limits with a fresh random salt: for a master password that
    // is being set or changed.
    static Result<KdfParams> Fresh();
    // Limits within the bounds above, or an error that says which is not.
    Status Check() const;

    // Lowers the default limits for the tests of this program, which derive
    // many keys; the program itself never calls it.
    static void SetDefaultLimitsForTests(quint64 opsLimit, quint64 memLimit);
    static quint64 DefaultOpsLimit();
    static quint64 DefaultMemLimit();

    bool operator==(const KdfParams &) const = default;
};
