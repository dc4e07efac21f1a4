// The LZW codes of a GIF image's data, read as a GIF decoder reads them: codes of a growing
// width, least significant bit first; the roots (one pixel each), then a clear code and an end
// code, then the table's entries, each the string of the code before it and the first pixel of
// the code after; the width one more whenever the table reaches the next power of two, up to
// 12 bits and 4,096 entries, after which codes go on without new entries until a clear code.
//
// Table is that table reduced to what decides which codes are valid and how many pixels each
// makes; a decoder keeps where each string lies itself. CountPixels takes the data a piece at a
// time, as it lies in a file's sub-blocks, and counts the pixels its codes make from the
// table's lengths alone, with no output, so that what a walk lets through and what a decoder
// makes of it are read by one rule. Plain C++ with fixed-size tables, all inline: a decoder and
// a count take every code through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pexadu::lzw {

// The minimum code size byte before a GIF image's data: 2 (up to four colours) to 8 (256).
inline constexpr int kMinCodeSize = 2;
inline constexpr int kMaxCodeSize = 8;
inline constexpr int kMaxCodes = 4096;
inline constexpr int kMaxWidth = 12;

class Table {
public:
    // What string() answers for a code the table does not hold: one past its next entry, or a
    // string code with no string before it (at the start or right after a clear code).
    static constexpr int kNotInTable = -1;

    // codeSize: kMinCodeSize to kMaxCodeSize, checked by the caller.
    explicit Table(int codeSize) : clear_(1 << codeSize), firstWidth_(codeSize + 1)
    {
        for (int i = 0; i < clear_; ++i) length_[i] = 1;
        restart();
    }

    int width() const { return width_; }
    std::uint32_t mask() const { return mask_; }
    // The roots lie below it; the end code is the one after it; strings come after that.
    int clearCode() const { return clear_; }

    // The caller tells the kinds of code apart and takes each here: a root, a string code (its
    // pixels, or kNotInTable, which changes nothing), a clear code (restart). A code that makes
    // pixels first adds the entry of the previous string and its own first pixel; added(entry,
    // previous) is told of it, with the previous string's length (where that string lies, a
    // decoder knows), ahead of the code's own string being read, since a code can be that very
    // entry. Inline: a decoder takes every code through here.
    template <class Added>
    int root(Added&& added)
    {
        add(added);
        previous_ = 1;
        return 1;
    }
    template <class Added>
    int string(int code, Added&& added)
    {
        // A code at next is the string about to be added (the previous one and its own first
        // pixel). A full table has no next, but a 12-bit code cannot reach it either.
        if (code > next_ || previous_ == 0) return kNotInTable;
        add(added);
        previous_ = length_[code];
        return int(previous_);
    }
    void restart()
    {
        width_ = firstWidth_;
        mask_ = (1u << width_) - 1;
        next_ = clear_ + 2;
        previous_ = 0;
    }

private:
    // The entry of the previous string and the next pixel; none at the start or after a clear
    // code, where there is no previous string, nor in a full table.
    template <class Added>
    void add(Added& added)
    {
        if (previous_ == 0 || next_ >= kMaxCodes) return;
        added(next_, previous_);
        length_[next_] = static_cast<std::uint16_t>(previous_ + 1);
        if (++next_ == 1 << width_ && width_ < kMaxWidth) mask_ = (1u << ++width_) - 1;
    }

    int clear_;
    int firstWidth_;
    int width_ = 0;
    std::uint32_t mask_ = 0;
    int next_ = 0;
    std::uint32_t previous_ = 0;  // the previous code's string length; 0 where there is none
    std::uint16_t length_[kMaxCodes];
};

// What CountPixels found.
struct PixelCount {
    enum class Stop {
        None,        // the data ended first
        EndCode,     // the end code came (it is counted)
        PastPixels,  // a code that makes pixels came after the image's last pixel
        NotInTable,  // a code not in the table came
        ClearFlood,  // more clear codes came in a row than the count allows
    };
    Stop stop = Stop::None;
    // What the counted codes make and take: a code the count stopped at is not among them.
    std::int64_t pixels = 0;
    std::int64_t bits = 0;
    // The width of the code after them, and the end code's value.
    int width = 0;
    int endCode = 0;
};

// Counts the pixels the codes of an image's data make, for an image of `pixels` pixels, letting
// at most clearsInARow clear codes come one after another (more change nothing a decoder draws,
// and each costs it a step). next() hands out the data a piece at a time, as a
// std::span<const std::uint8_t>, an empty one at its end; the count reads no piece after the
// one it stops in. codeSize as Table. A template, so that the whole count runs in one call with
// its table and reader in the caller's frame.
template <class Next>
PixelCount CountPixels(int codeSize, std::int64_t pixels, int clearsInARow, Next&& next)
{
    using Stop = PixelCount::Stop;
    const auto none = [](int, std::uint32_t) {};
    Table table(codeSize);
    const int clear = table.clearCode();
    PixelCount count;
    count.endCode = clear + 1;
    std::uint32_t held = 0;  // bits read but not yet a whole code, lowest first
    int heldBits = 0;
    int clears = 0;
    const auto stopAt = [&](Stop stop) {
        count.stop = stop;
        count.width = table.width();
        return count;
    };
    for (;;) {
        const std::span<const std::uint8_t> piece = next();
        if (piece.empty()) return stopAt(Stop::None);
        for (const std::uint8_t byte : piece) {
            // At most 11 bits are held between codes, so a byte always fits beside them.
            held |= std::uint32_t{byte} << heldBits;
            heldBits += 8;
            while (heldBits >= table.width()) {
                const int width = table.width();
                const int code = int(held & table.mask());
                if (code == clear) {
                    if (++clears > clearsInARow) return stopAt(Stop::ClearFlood);
                    table.restart();
                } else if (code == clear + 1) {
                    count.bits += width;
                    return stopAt(Stop::EndCode);
                } else {
                    // Every pixel is made: what comes now is past the image. A string that
                    // starts within it counts whole, though its tail lies past it.
                    if (count.pixels >= pixels) return stopAt(Stop::PastPixels);
                    const int length = code < clear ? table.root(none) : table.string(code, none);
                    if (length == Table::kNotInTable) return stopAt(Stop::NotInTable);
                    count.pixels += length;
                    clears = 0;
                }
                held >>= width;
                heldBits -= width;
                count.bits += width;
            }
        }
    }
}

}  // namespace pexadu::lzw
