// Ending the process at once, as the game does on fatal conditions. Nothing after the call runs.
#pragma once

#include <stdexcept>
#include <string>

namespace pexadu {

enum class EndReason : int {
    Normal = 0,
    StartupError = 1,
    SecondInstance = 2,
    NotFromLobby = 3,
    LobbyGone = 4,
    RingOverflow = 5,
    LoginRefused = 6,
    ReconnectRefused = 7,
    OwnDeparture = 8,
    WatchingEnded = 9,
    ForcedExit = 10,
};

class ProgramEnd {
public:
    virtual ~ProgramEnd() = default;
    // `why` is logged; it must never carry the launch line, a ticket, a password or a token.
    [[noreturn]] virtual void endProgram(EndReason reason, const std::string& why) = 0;
};

// What the test implementation throws in place of ending the process.
struct ProgramEnded : std::runtime_error {
    ProgramEnded(EndReason r, const std::string& why) : std::runtime_error(why), reason(r) {}
    EndReason reason;
};

}  // namespace pexadu
