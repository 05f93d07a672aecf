#pragma once

#include "Result.h"

// Keeps the secrets in this process's memory out of reach: no core dump is
// ever written, and other processes of the same user cannot attach to it or
// read its memory. Called first thing in every executable's main().
namespace ProcessHardening {

Status Apply();

} // namespace ProcessHardening
