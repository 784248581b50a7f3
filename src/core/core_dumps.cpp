#include "core/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace nota {

bool DisableCoreDumps() {
    const rlimit none{0, 0};
    const bool limited = ::setrlimit(RLIMIT_CORE, &none) == 0;
    // A core pattern that pipes to a collector ignores the size limit; the
    // dumpable flag is what it honours.
    const bool undumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limited && undumpable;
}

}  // namespace nota
