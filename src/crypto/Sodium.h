#pragma once

#include "Result.h"

// libsodium must be initialised once before any of its functions is used;
// every caller asks here first.
namespace Sodium {

Status Ready();

} // namespace Sodium
