// The LZW codes of a GIF image's data, read as a GIF decoder reads them: codes of a growing
// width, least significant bit first; the roots (one pixel each), then a clear code and an end
// code, then the table's entries, each the string of the code before it and the first pixel of
// the code after; the width one more whenever the table reaches the next power of two, up to
// 12 bits and 4,096 entries, after which codes go on without new entries until a clear code.
//
// Table is that table reduced to what decides which codes are valid and how many pixels each
// makes; a decoder keeps where each string lies itself. PixelCount takes the data a piece at a
// time, as it lies in a file's sub-blocks, and counts the pixels its codes make from the
// table's lengths alone, with no output, so that what a walk lets through and what a decoder
// makes of it are read by one rule. Both are plain C++ with fixed-size tables.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pexadu::lzw {

// The minimum code size byte before a GIF image's data: 2 (up to four colours) to 8 (256).
inline constexpr int kMinCodeSize = 2;
inline constexpr int kMaxCodeSize = 8;
inline constexpr int kMaxCodes = 4096;
inline constexpr int kMaxWidth = 12;

class Table {
public:
    // What take() answers for a code that makes no pixels.
    static constexpr int kCleared = 0;      // the clear code: the table starts again
    static constexpr int kEnd = -1;         // the end code
    static constexpr int kNotInTable = -2;  // past the next entry, or a string with none before it

    // codeSize: kMinCodeSize to kMaxCodeSize, checked by the caller.
    explicit Table(int codeSize) : clear_(1 << codeSize), firstWidth_(codeSize + 1)
    {
        for (int i = 0; i < clear_; ++i) length_[i] = 1;
        restart();
    }

    int width() const { return width_; }
    std::uint32_t mask() const { return mask_; }
    int clearCode() const { return clear_; }

    // The pixels of one code's string, after adding the entry of the previous string and this
    // one's first pixel; or one of the answers above. kNotInTable changes nothing.
    int take(int code)
    {
        const auto none = [](int, std::uint32_t) {};
        if (code < clear_) return root(none);
        if (code == clear_) {
            restart();
            return kCleared;
        }
        if (code == clear_ + 1) return kEnd;
        return string(code, none);
    }

    // The same taken apart for a decoder's loop, which tells the kinds of code apart itself and
    // calls added(entry, previous) with the entry a code adds and the length of the string
    // before it, ahead of the code's own length being read. Inline: a decoder takes every code
    // through here.
    template <class Added>
    int root(Added&& added)
    {
        add(added);
        previous_ = 1;
        return 1;
    }
    // A code past the end code: its length, or kNotInTable.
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

class PixelCount {
public:
    enum class Stop {
        None,        // no stop yet: the data may go on
        EndCode,     // the end code came (it is counted)
        PastPixels,  // a code that makes pixels came after the image's last pixel
        NotInTable,  // a code not in the table came
        ClearFlood,  // more clear codes came in a row than the count allows
    };

    // codeSize as Table; pixels: the image's; clearsInARow: the most clear codes counted one
    // after another (more change nothing a decoder draws, and each costs it a step).
    PixelCount(int codeSize, std::int64_t pixels, int clearsInARow);

    // The next bytes of the data; false once the count has stopped, where it reads no further.
    bool feed(const std::uint8_t* bytes, std::size_t size);

    Stop stop() const { return stop_; }
    // What the counted codes make and take: a code the count stopped at is not among them.
    std::int64_t pixels() const { return pixels_; }
    std::int64_t bits() const { return bits_; }
    // The width of the code after them, and the end code's value.
    int width() const { return table_.width(); }
    int endCode() const { return table_.clearCode() + 1; }

private:
    bool take(int code);

    Table table_;
    std::int64_t most_;
    int clearsInARow_;
    int clears_ = 0;
    Stop stop_ = Stop::None;
    std::int64_t pixels_ = 0;
    std::int64_t bits_ = 0;
    std::uint32_t held_ = 0;  // bits read but not yet a whole code, lowest first
    int heldBits_ = 0;
};

}  // namespace pexadu::lzw
