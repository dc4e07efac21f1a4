// The server's report on stdout, one line per event, flushed at once so that a test reading
// the pipe sees each line as it happens.
#pragma once

#include <string>

namespace pexadu::devserver {

class Output {
public:
    virtual ~Output() = default;
    virtual void line(const std::string& text) = 0;
};

class StdoutOutput final : public Output {
public:
    void line(const std::string& text) override;
};

}  // namespace pexadu::devserver
