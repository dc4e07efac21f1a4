// The art tool's GIF encoder, decoded by Qt's reader: what goes in must come out.
#include "GifWriter.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <random>

namespace pexadu::art {
namespace {

// One picture for the round trip, given as a function from a position to its colour. PrintTo makes
// the test framework show a case by its name.
struct Case {
    const char *name;
    int width;
    int height;
    std::function<QRgb(int x, int y)> pixel;
    friend void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }
};

QImage make(const Case &c)
{
    QImage image(c.width, c.height, QImage::Format_ARGB32);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            image.setPixel(x, y, c.pixel(x, y));
    return image;
}

// The multipliers are odd, so each channel takes a different value for every i from 0 to 255 and
// no two entries share a colour. Entry 0 is (0, 17, 101) and entry 1 is (37, 108, 154).
QRgb palette256(int i) { return qRgb((i * 37) & 0xFF, (i * 91 + 17) & 0xFF, (i * 53 + 101) & 0xFF); }

// Noise that depends on the position alone: unsigned arithmetic wraps, so the same x and y give
// the same bits in every run and a failure can be repeated.
std::uint32_t mixBits(int x, int y)
{
    std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// Pictures of at most 256 colours must survive exactly, whatever the code widths do.
const std::vector<Case> kExactCases = {
    {"single-pixel", 1, 1, [](int, int) { return qRgb(200, 10, 30); }},
    {"one-colour-wide", 640, 3, [](int, int) { return qRgb(0, 120, 60); }},
    {"two-colours-min-code-size-2", 17, 9, [](int x, int y) { return (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255); }},
    {"four-colours-stripes", 33, 33, [](int x, int) { return palette256(x % 4); }},
    {"sixteen-colours-blocks", 64, 40, [](int x, int y) { return palette256((x / 4 + y / 5) % 16); }},
    {"noise-fills-the-code-table", 300, 220, [](int x, int y) { return palette256(int(mixBits(x, y) % 256)); }},
    {"noise-few-colours-many-clears", 512, 512, [](int x, int y) { return palette256(int(mixBits(x, y) % 3)); }},
    {"long-runs-then-noise", 400, 60,
     [](int x, int y) { return y < 30 ? palette256(x / 100) : palette256(int(mixBits(x, y) % 200)); }},
    {"one-column", 1, 999, [](int, int y) { return palette256(y % 7); }},
};

class ExactRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(ExactRoundTrip, DecodesToTheSamePixels)
{
    const Case &c = GetParam();
    const QImage original = make(c);
    const QByteArray bytes = writeGif(original);
    ASSERT_TRUE(bytes.startsWith("GIF89a"));
    // The byte 0x3B is the trailer that closes a GIF stream; it is checked by itself because a
    // reader may show the picture without it.
    ASSERT_EQ(bytes.back(), '\x3B');
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(bytes, "GIF"));
    ASSERT_EQ(decoded.size(), original.size());
    // The reader may hand back an indexed picture, so both sides are compared in the one format
    // that make() uses.
    const QImage d = decoded.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            ASSERT_EQ(d.pixel(x, y), original.pixel(x, y)) << "at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Gif, ExactRoundTrip, ::testing::ValuesIn(kExactCases),
                         [](const auto &info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "single-pixel" becomes "single_pixel". Case names must still differ
                             // after this change.
                             std::string name = info.param.name;
                             for (char &ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

// Row 0 is fully see-through, and column 0 is white with an alpha one below the threshold. Both
// must decode to alpha 0, so the threshold is the first value that counts as opaque.
TEST(GifWriter, SeeThroughPixelsStaySeeThroughAndTheRestKeepsItsColour)
{
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(qRgb(10, 200, 30));
    for (int i = 0; i < 20; ++i) {
        image.setPixel(i, 0, qRgba(0, 0, 0, 0));
        image.setPixel(0, i, qRgba(255, 255, 255, kAlphaThreshold - 1));
    }
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(writeGif(image), "GIF"));
    const QImage d = decoded.convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(d.pixel(5, 0)), 0);
    EXPECT_EQ(qAlpha(d.pixel(0, 5)), 0);
    EXPECT_EQ(d.pixel(5, 5), qRgb(10, 200, 30));
}

TEST(GifWriter, ManyColoursAreReducedToAPaletteCloseToTheOriginal)
{
    // A smooth three-channel ramp has far more than 256 colours.
    QImage image(256, 128, QImage::Format_ARGB32);
    // Red is x and green is twice y, so all 32768 pixels have different colours and the encoder
    // can't avoid reducing them.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x)
            image.setPixel(x, y, qRgb(x, y * 2, (x + y) / 2));
    const IndexedPicture indexed = quantise(image);
    EXPECT_LE(indexed.palette.size(), 256u);
    // With no see-through pixel in the picture no palette entry is set aside, and -1 says so.
    EXPECT_EQ(indexed.transparentIndex, -1);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(writeGif(indexed), "GIF"));
    const QImage d = decoded.convertToFormat(QImage::Format_ARGB32);
    double worst = 0;
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 256; ++x) {
            const QRgb a = image.pixel(x, y), b = d.pixel(x, y);
            // Adds up the three channel differences of a pixel: 10, 12 and 9 count as 31. The
            // limit of 48 applies to the worst pixel, not to an average.
            worst = std::max<double>(worst, std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                                                std::abs(qBlue(a) - qBlue(b)));
        }
    EXPECT_LT(worst, 48);
}

TEST(GifWriter, SeeThroughPicturesLeaveOneIndexForTransparency)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    // Column 0 is see-through and the other 4032 pixels all differ in colour, so the palette is
    // under pressure while one entry must still be kept free.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, x == 0 ? qRgba(0, 0, 0, 0) : qRgb(x * 4, y * 4, (x * y) & 0xFF));
    const IndexedPicture indexed = quantise(image);
    ASSERT_GE(indexed.transparentIndex, 0);
    EXPECT_LE(indexed.palette.size(), 256u);
    // The see-through entry is the last of the palette and counts towards the 256, which leaves at
    // most 255 for colours.
    EXPECT_EQ(indexed.transparentIndex, int(indexed.palette.size()) - 1);
    // Pixels are stored row by row without padding, so row y, column 5 is at y * 64 + 5. These
    // pixels are opaque and mustn't take the see-through index.
    for (int y = 1; y < 64; ++y)
        EXPECT_NE(indexed.pixels[std::size_t(y) * 64 + 5], indexed.transparentIndex);
}

} // namespace
} // namespace pexadu::art
