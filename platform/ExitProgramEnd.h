// Ending the process at once, with an exit code per reason, after the end hook.
#pragma once

#include "platform/ProgramEnd.h"

namespace pexadu {

class ExitProgramEnd : public ProgramEnd {
public:
    [[noreturn]] void endProgram(EndReason reason, const std::string& why) override;
};

}  // namespace pexadu
