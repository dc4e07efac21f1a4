// What the lines on stdin can ask of the server. Each command is a word and its arguments;
// the faults and scripted frames of later forms join the table in Commands.cpp.
#pragma once

#include <QString>

#include <functional>

namespace pexadu::devserver {

class Commands {
public:
    explicit Commands(std::function<void()> quit) : quit_(std::move(quit)) {}

    // Runs one line; false (with a note on stderr) when it is no known command.
    bool run(const QString& line);

private:
    std::function<void()> quit_;
};

}  // namespace pexadu::devserver
