// State of the link to the server and the lobby: rings, main-loop jobs, launch line, flags.
#pragma once

namespace pexadu {

struct CoreState {
};

}  // namespace pexadu
