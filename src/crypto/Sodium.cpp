#include "crypto/Sodium.h"

#include <sodium.h>

namespace Sodium {

Status Ready()
{
    // Thread-safe once-only initialisation; sodium_init() itself may be called
    // again, but its answer does not change.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        return Error{ErrorKind::Failed,
                     QStringLiteral("The cryptography library could not start (it found no "
                                    "source of random numbers). Nothing has been changed.")};
    return {};
}

} // namespace Sodium
