// Modal message boxes with an OK button. The loop keeps running while one is open.
#pragma once

#include <string>

namespace pexadu {

inline constexpr const char* kDefaultMessageTitle = "Pexadu";

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void messageBox(const std::string& text, const std::string& title = kDefaultMessageTitle) = 0;
};

}  // namespace pexadu
