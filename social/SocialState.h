// State of the chat, bubbles, boards and sound.
#pragma once

namespace pexadu {

struct SocialState {
};

}  // namespace pexadu
