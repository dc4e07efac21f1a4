/*
 * Measures, wraps and pads text by code point, and turns a one-hot bit into its index and back.
 * Wrapping splits the text into views of whole code points, weighs them in columns through one
 * GbkCodec, and joins ranges of them into lines for a LineList; the vector overload only puts an
 * adapter in front of the same pass. No state is kept between calls.
 */
#include "core/TextHelpers.h"

#include "platform/Gbk.h"

#include <stdexcept>

namespace pexadu {

namespace {

// The text up to its first NUL, split into code points, each kept as its UTF-16 units.
std::vector<QStringView> splitCharacters(const QString& text)
{
    // The views point into text, so they must not outlive it or a change to it.
    std::vector<QStringView> chars;
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    const qsizetype n = nul < 0 ? text.size() : nul;
    chars.reserve(static_cast<std::size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        qsizetype len = 1;
        // A surrogate without its other half stays a character of its own.
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) len = 2;
        chars.push_back(QStringView(text).mid(i, len));
        i += len - 1;
    }
    return chars;
}

char32_t codePointOf(QStringView ch)
{
    if (ch.size() == 2) return QChar::surrogateToUcs4(ch[0], ch[1]);
    return ch[0].unicode();
}

int columnsOf(GbkCodec& codec, QStringView ch)
{
    const char32_t cp = codePointOf(ch);
    return cp < 0x80 ? 1 : codec.width(cp);
}

// Characters [first, last] of chars, 1-based and inclusive as the cut rules count them.
QString joinCharacters(const std::vector<QStringView>& chars, std::size_t first, std::size_t last)
{
    QString s;
    for (std::size_t k = first; k <= last && k <= chars.size(); ++k) s.append(chars[k - 1]);
    return s;
}

class VectorLineList final : public LineList {
public:
    explicit VectorLineList(std::vector<QString>& lines) : lines_(lines) {}
    void addLine(const QString& line) override { lines_.push_back(line); }

private:
    std::vector<QString>& lines_;
};

}  // namespace

std::uint8_t GetBitIndex(std::int16_t bit)
{
    std::uint8_t count = 0;
    int value = bit;
    while (value > 1) {  // at most 14 halvings of a 16-bit value
        // Halving drops the lower bits, so the highest one decides: 6 goes to 3, then to 1, and
        // gives 2.
        value /= 2;
        ++count;
    }
    return count;
}

std::int16_t GetPowerOfTwo(std::int16_t n)
{
    // 2^14 = 16384 is the largest power an int16_t holds; 2^15 = 32768 is one past its maximum.
    if (n >= 15) throw std::overflow_error("GetPowerOfTwo: 2^n does not fit 16 bits");
    if (n <= 0) return 1;
    return static_cast<std::int16_t>(1 << n);
}

bool IsSingleByte(const QString& text)
{
    if (text.isEmpty()) throw std::invalid_argument("IsSingleByte: empty text");
    char32_t cp = text[0].unicode();
    if (text[0].isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate())
        cp = QChar::surrogateToUcs4(text[0], text[1]);
    return gbkWidth(cp) == 1;
}

void WrapTextIntoList(LineList& list, const QString& text, std::int16_t width)
{
    const std::vector<QStringView> chars = splitCharacters(text);
    const std::size_t n = chars.size();
    if (n == 0) return;

    GbkCodec codec;
    int w = 0;
    std::size_t start = 1;
    bool lineAdded = false;
    // One pass over the characters: the loop is bounded by the text's own length.
    for (std::size_t i = 1; i <= n; ++i) {
        // w holds the columns counted before character i is added, so a full line is noticed one
        // character late.
        if (i == n || w >= width) {
            if (!lineAdded) {
                // Character i goes into this line, yet its columns are added to w again below and
                // count against the second line. At width 4, abcdefghijk becomes "abcde", " fgh"
                // and " ijk".
                list.addLine(joinCharacters(chars, 1, i));
                start = i + 1;
                lineAdded = true;
            } else {
                // Later lines leave character i to the next line, except at the end of the text,
                // where no next line would carry it.
                const std::size_t last = (i == n) ? n : i - 1;
                list.addLine(QStringLiteral(" ") + joinCharacters(chars, start, last));
                start = i;
            }
            w = 0;
        }
        w += columnsOf(codec, chars[i - 1]);
    }
}

void WrapTextIntoList(std::vector<QString>& lines, const QString& text, std::int16_t width)
{
    VectorLineList list(lines);
    WrapTextIntoList(list, text, width);
}

QString PadLeft(const QString& text, std::int16_t width)
{
    qsizetype length = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            --length;
            ++i;
        }
    // Width counts code points here, not columns. Returning now also keeps the number of blanks
    // below positive.
    if (length >= width) return text;
    return QString(width - length, QChar(u' ')) + text;
}

}  // namespace pexadu
