// Every test program runs headless when the machine has no display: a plain build and ctest on
// a server or in a container need no environment of their own. A display that is set (or a
// platform chosen) is left as it is.
#include <cstdlib>

namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Runs before main and before any application object a test file builds at start-up.
const bool kHeadlessChosen = [] {
    if (IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) return false;
    return ::setenv("QT_QPA_PLATFORM", "offscreen", 0) == 0;
}();

}  // namespace
