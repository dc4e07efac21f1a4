// How the fields of server frames are read: the texts in their three readings, amounts and
// counts. Every reader stays inside the field it is given (ReadFrameText may read one byte past
// its last, by the rule the server's texts follow), so no field indexes past the frame.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

#include "core/GameFrame.h"

namespace pexadu {

// A 0 byte ends the text; a byte of 0x80 or more forms one GBK character with the next byte,
// also when it stands at `last` (its second byte is then last + 1). last must be below 271.
QString ReadFrameText(const GameFrame& frame, std::size_t first, std::size_t last);

// One character per byte up to the first 0 byte or the end of the field.
QString ReadSingleByteField(const GameFrame& frame, std::size_t first, std::size_t length);

// A 0 byte ends the text; a lead byte that is not the field's last pairs with the next byte.
QString ReadGbkMixedField(const GameFrame& frame, std::size_t first, std::size_t length);

// Two bytes at a time; a pair whose first byte is 0 ends the text.
QString ReadGbkPairsField(const GameFrame& frame, std::size_t first, std::size_t length);

// Unsigned 64-bit little-endian, accumulated in a double from the top byte down.
double ReadAmount(const GameFrame& frame, std::size_t first);

// Signed 32-bit little-endian.
std::int32_t ReadCount(const GameFrame& frame, std::size_t first);

}  // namespace pexadu
