#include "lzw/LzwCodes.h"

namespace pexadu::lzw {

PixelCount::PixelCount(int codeSize, std::int64_t pixels, int clearsInARow)
    : table_(codeSize), most_(pixels), clearsInARow_(clearsInARow)
{
}

bool PixelCount::feed(const std::uint8_t* bytes, std::size_t size)
{
    if (stop_ != Stop::None) return false;
    for (std::size_t i = 0; i < size; ++i) {
        // At most 11 bits are held between codes, so a byte always fits beside them.
        held_ |= std::uint32_t{bytes[i]} << heldBits_;
        heldBits_ += 8;
        while (heldBits_ >= table_.width()) {
            const int width = table_.width();
            if (!take(int(held_ & table_.mask()))) return false;
            held_ >>= width;
            heldBits_ -= width;
            bits_ += width;
        }
    }
    return true;
}

// Whether the count goes on after code; a code it stops at is left uncounted (but for the end
// code, which is the stream's own end).
bool PixelCount::take(int code)
{
    if (code == table_.clearCode()) {
        if (++clears_ > clearsInARow_) {
            stop_ = Stop::ClearFlood;
            return false;
        }
        table_.take(code);
        return true;
    }
    if (code == endCode()) {
        bits_ += table_.width();
        stop_ = Stop::EndCode;
        return false;
    }
    // Every pixel is made: what comes now is past the image. A string that starts within it
    // counts whole, though its tail lies past it.
    if (pixels_ >= most_) {
        stop_ = Stop::PastPixels;
        return false;
    }
    const int length = table_.take(code);
    if (length == Table::kNotInTable) {
        stop_ = Stop::NotInTable;
        return false;
    }
    clears_ = 0;
    pixels_ += length;
    return true;
}

}  // namespace pexadu::lzw
