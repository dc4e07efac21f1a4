// State of the item plug-in bridge.
#pragma once

namespace pexadu {

struct ItemState {
};

}  // namespace pexadu
