// Applies the process hardening, then prints what the process itself sees:
// "dumpable=<0|1> core=<soft>/<hard>".
#include "platform/ProcessHardening.h"

#include <cstdio>
#include <sys/prctl.h>
#include <sys/resource.h>

int main()
{
    if (const Status applied = ProcessHardening::Apply(); !applied) {
        std::printf("error: %s\n", qPrintable(applied.error().reason));
        return 1;
    }
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    std::printf("dumpable=%d core=%llu/%llu\n", prctl(PR_GET_DUMPABLE, 0, 0, 0, 0),
                static_cast<unsigned long long>(core.rlim_cur),
                static_cast<unsigned long long>(core.rlim_max));
    return 0;
}
