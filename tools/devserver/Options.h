// The server's command line: every value the game leaves to the server, with its default.
#pragma once

#include "tools/devserver/Table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pexadu::devserver {

struct ServerOptions {
    std::uint16_t port = 0;
    // The starter that the server ends with (--parent), when one is named.
    std::optional<long long> parent;
    TableOptions table;
};

// Parses the arguments after the program name; nothing and a reason when they are wrong.
std::optional<ServerOptions> parseOptions(const std::vector<std::string>& args, std::string& error);

// The usage text, one option a line.
const char* usageText();

}  // namespace pexadu::devserver
