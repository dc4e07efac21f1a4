// The table window's endpoint on the lobby link. A registration refused because another process
// of the user held the link's folder's lock is tried again from the loop, once a second, until it
// goes through or the window closes: that hold is only ever for a moment, and without the
// endpoint the lobby's leave, restore and close requests find no window all session long.
#pragma once

#include <string>

namespace pexadu {

struct Core;

inline constexpr int kRegisterAgainMs = 1000;

// Registers the window under caption with the table window's handler of the lobby's messages.
// False when it is not registered yet (it may be later, from the loop).
bool RegisterTableWindow(Core& client, const std::string& caption);
// The window closes: no registration is tried any more.
void StopRegisteringTableWindow(Core& client);

}  // namespace pexadu
