// Small shared helpers: one-hot bits and their indices, and the two-column layout of Chinese text
// in fixed-width lists (a double-byte GBK character takes two columns, any other one).
//
// A "character" here is a code point: a surrogate pair counts as one and is never split.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace pexadu {

// Integer log2 of a one-hot seat or suit bit: 1, 2, 4, 8 give 0..3; 0 and negatives give 0.
std::uint8_t GetBitIndex(std::int16_t bit);

// 2 to the power n; n <= 0 gives 1. Throws std::overflow_error from n = 15 on (no 16-bit result).
std::int16_t GetPowerOfTwo(std::int16_t n);

// True when the first character of text has a single-byte GBK code (a character GBK lacks
// counts as its single-byte "?"). Throws std::invalid_argument on an empty text.
bool IsSingleByte(const QString& text);

// Where WrapTextIntoList puts its lines; the chat-history list box adapts itself to it.
class LineList {
public:
    virtual ~LineList() = default;
    virtual void addLine(const QString& line) = 0;
};

// Adds text, up to its first NUL, as lines of about width columns; continuation lines start
// with one blank. The cut rules are the game's own (the first line runs one character past
// the width, the second is cut a little early), so that lines look as players know them.
void WrapTextIntoList(LineList& list, const QString& text, std::int16_t width);
void WrapTextIntoList(std::vector<QString>& lines, const QString& text, std::int16_t width);

// text right-aligned to width characters by blanks in front; unchanged when not shorter.
QString PadLeft(const QString& text, std::int16_t width);

}  // namespace pexadu
