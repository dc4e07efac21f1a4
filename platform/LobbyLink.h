// Window messages between the table client and the lobby program.
//
// Each window is an endpoint found by its caption (compared without regard to letter case); a
// message is three 32-bit numbers. Posting never waits; sending returns after the receiver has
// handled the message, and messages that reach our own window meanwhile are handled while we wait.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pexadu {

struct WindowMessage {
    std::uint32_t msg = 0;
    std::uint32_t wParam = 0;
    std::uint32_t lParam = 0;
};

// The system command a restore or minimise sends: the numbers the lobby and the client agree on.
inline constexpr std::uint32_t kWmSysCommand = 0x0112;
inline constexpr std::uint32_t kScRestore = 0xF120;
inline constexpr std::uint32_t kScMinimize = 0xF020;
// A window's close, as a lobby that goes asks its programs' windows to close.
inline constexpr std::uint32_t kWmClose = 0x0010;

// What a registration came to. A refusal with lockBusy is one where another process of the user
// held the endpoints' folder's lock through every try: that hold is only ever for a moment, and
// a later registration may well go through.
struct Registration {
    bool registered = false;
    bool lockBusy = false;
    explicit operator bool() const { return registered; }
};

class LobbyLink {
public:
    virtual ~LobbyLink() = default;

    // Makes a window of this caption reachable; its messages reach the handler from the loop.
    // Refused when a running window has that caption (it keeps it, and its messages), when the
    // endpoint cannot be made (or its folder is not private to the user), and when the folder's
    // lock was held elsewhere throughout (lockBusy).
    virtual Registration registerWindow(const std::string& caption, std::function<void(const WindowMessage&)> handler) = 0;
    virtual void unregisterWindow() = 0;
    // For the program's end hook, where nothing may allocate, throw or wait long, maybe in a
    // signal handler: the window's endpoint goes as the process ends without unregistering.
    virtual void dropWindowAtEnd() noexcept = 0;

    virtual bool windowExists(const std::string& caption) = 0;
    // False when no window of that caption is found.
    virtual bool post(const std::string& caption, const WindowMessage& message) = 0;
    virtual bool send(const std::string& caption, const WindowMessage& message) = 0;
};

}  // namespace pexadu
