// An independent reading of a GIF through giflib's low-level API, and a composition of its frames
// written from the composition rules without any of the control's code: what
// the control must show, pixel for pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gifref {

struct Frame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    std::vector<std::uint8_t> indices;   // width x height, display order
    std::vector<std::uint32_t> colours;  // 0x00RRGGBB, the table's size
    bool hasGce = false;
    int disposal = 0;  // as the file says (0..7)
    int delayCs = 0;
    int transparent = -1;
};

struct File {
    std::vector<Frame> frames;  // the frames giflib decoded completely
    bool complete = false;      // giflib read to the trailer without an error
    int loops = 0;              // NETSCAPE2.0, 0 when none
    int screenWidth = 0, screenHeight = 0;
    std::string error;
};

File readWithGiflib(const std::vector<std::uint8_t>& bytes);

// The canvas the control shows for each frame k = 1..n in play order, then frame 1 again: RGBA
// premultiplied (0xAARRGGBB, alpha 0 or 255). userMode as the control runs at run time.
std::vector<std::vector<std::uint32_t>> composeByReference(const File& file, int& canvasWidth, int& canvasHeight);

std::vector<std::uint8_t> readFile(const std::string& path);

}  // namespace gifref
