#include "platform/ExitProgramEnd.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace pexadu {
namespace {

// The end whose hook exit()'s handlers run: a handler takes no argument, so it is kept here.
std::atomic<ExitProgramEnd*> g_atExit{nullptr};

void RunEndHookAtExit()
{
    if (ExitProgramEnd* end = g_atExit.load()) end->runEndHookOnly();
}

}  // namespace

ExitProgramEnd::ExitProgramEnd()
{
    // The objects the hook reaches live in main()'s frame, which exit() leaves alone; a return
    // from main() destroys them first, and this end with them, which takes itself away below.
    static const bool registered = std::atexit(&RunEndHookAtExit) == 0;
    if (!registered) std::fprintf(stderr, "pexadu: the end hook cannot run at exit()\n");
    ExitProgramEnd* none = nullptr;
    g_atExit.compare_exchange_strong(none, this);
}

ExitProgramEnd::~ExitProgramEnd()
{
    ExitProgramEnd* self = this;
    g_atExit.compare_exchange_strong(self, nullptr);
}

void ExitProgramEnd::endInsteadOfExit(int status) noexcept
{
    RunEndHookAtExit();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

void ExitProgramEnd::endProgram(EndReason reason, const std::string& why)
{
    std::fprintf(stderr, "pexadu: ending (%d): %s\n", static_cast<int>(reason), why.c_str());
    // _exit runs no destructor, nor exit()'s handlers: what they would undo is undone here.
    runEndHook();
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(static_cast<int>(reason));
}

}  // namespace pexadu
