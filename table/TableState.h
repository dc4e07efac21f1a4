// State of the table window: card pictures, layout, player records, selection.
#pragma once

namespace pexadu {

struct TableState {
};

}  // namespace pexadu
