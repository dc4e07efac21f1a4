// Ending the process at once, with an exit code per reason, after the end hook.
//
// A library may end the process by exit() instead: Qt's X platform does when the connection to
// the display is lost. The end hook then runs from exit()'s handlers, as at every other end. One
// ExitProgramEnd in the process is the one they run (the program's; its destructor lets go).
#pragma once

#include "platform/ProgramEnd.h"

namespace pexadu {

class ExitProgramEnd : public ProgramEnd {
public:
    ExitProgramEnd();
    ~ExitProgramEnd() override;
    ExitProgramEnd(const ExitProgramEnd&) = delete;
    ExitProgramEnd& operator=(const ExitProgramEnd&) = delete;

    [[noreturn]] void endProgram(EndReason reason, const std::string& why) override;

    // The end hook alone, for an end that comes another way (a signal's own end, exit() called
    // elsewhere); it may run in a signal handler, as the hook makes only system calls.
    void runEndHookOnly() noexcept { runEndHook(); }

    // For a handler of exit() that cannot let exit() go on (a thread still at work among the
    // globals exit() is about to destroy): the hook exit() would have run, if an end is still
    // there, then the end at once with status.
    [[noreturn]] static void endInsteadOfExit(int status) noexcept;
};

}  // namespace pexadu
