#include "platform/ExitProgramEnd.h"

#include <cstdio>
#include <unistd.h>

namespace pexadu {

void ExitProgramEnd::endProgram(EndReason reason, const std::string& why)
{
    std::fprintf(stderr, "pexadu: ending (%d): %s\n", static_cast<int>(reason), why.c_str());
    // _exit runs no destructor: what they would undo is undone here.
    runEndHook();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(static_cast<int>(reason));
}

}  // namespace pexadu
