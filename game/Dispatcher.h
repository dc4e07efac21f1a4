// The one entry point for every frame the server sends.
#pragma once

#include <stdexcept>
#include <string>

#include "core/GameFrame.h"

namespace pexadu {

struct Client;

// What a handler throws when a frame holds a value it cannot use (a seat, count or index out
// of range). The dispatcher drops the rest of the frame, restores the lobby window and goes on.
struct BadFrame : std::runtime_error {
    explicit BadFrame(const std::string& why) : std::runtime_error(why) {}
};

// Takes the frame's token (but a reconnect reply's), then runs the branch of its message number.
void jiema(Client& client, GameFrame& frame);

}  // namespace pexadu
