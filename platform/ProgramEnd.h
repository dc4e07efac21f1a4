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
    // What the program undoes however it ends (its picture folder): set once where the client
    // is composed, run at every end just before it. It runs where nothing may fail, so it cannot
    // throw, and it does no more than a few system calls.
    using EndHook = void (*)(void* context) noexcept;

    virtual ~ProgramEnd() = default;
    // `why` is logged; it must never carry the launch line, a ticket, a password or a token.
    [[noreturn]] virtual void endProgram(EndReason reason, const std::string& why) = 0;

    // None (nullptr) takes the hook away.
    void setEndHook(EndHook hook, void* context)
    {
        hook_ = hook;
        context_ = context;
    }

protected:
    void runEndHook() noexcept
    {
        if (hook_) hook_(context_);
    }

private:
    EndHook hook_ = nullptr;
    void* context_ = nullptr;
};

// What the test implementation throws in place of ending the process.
struct ProgramEnded : std::runtime_error {
    ProgramEnded(EndReason r, const std::string& why) : std::runtime_error(why), reason(r) {}
    EndReason reason;
};

}  // namespace pexadu
