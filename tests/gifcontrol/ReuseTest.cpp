// One animation loaded with file after file keeps its buffers; nothing of an earlier file may show
// through in a later one: pixels past a damage are index 0, frames of a deferred build read as
// index 0 until they are built, and the bytes a deferred build reads outlive the caller's.
#include "GifBytes.h"

#include "GifAnimation.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pexadu::gif;
using namespace gifbytes;

namespace {

// Codes of `width` bits packed least significant first.
Bytes pack(std::initializer_list<int> codes, int width)
{
    Bytes out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (int code : codes) {
        acc |= static_cast<std::uint32_t>(code) << bits;
        bits += width;
        while (bits >= 8) {
            out.push_back(static_cast<std::uint8_t>(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0) out.push_back(static_cast<std::uint8_t>(acc & 0xFF));
    return out;
}

// A 4 x 4 one-frame file whose image data is `data` under minimum code size `codeSize`.
Bytes still(const Bytes& data, int codeSize = 3)
{
    Bytes b = header(4, 4);
    b.insert(b.end(), {0x2C, 0, 0, 0, 0, 4, 0, 4, 0, 0});
    b.push_back(static_cast<std::uint8_t>(codeSize));
    subBlocks(b, data);
    trailer(b);
    return b;
}

Bytes filled(int w, int h, std::uint8_t fill, int frames = 1)
{
    Bytes b = header(w, h);
    for (int i = 0; i < frames; ++i) {
        gce(b, 1, 1);
        image(b, 0, 0, w, h, -1, 3, fill);
    }
    trailer(b);
    return b;
}

std::vector<std::uint8_t> indices(const GifAnimation& a, int k)
{
    const GifFrame& f = a.frame(k);
    const std::uint8_t* p = a.indices(k);
    return {p, p + static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height)};
}

TEST(Reuse, PixelsPastADamageAreIndexZeroAfterAnEarlierFile)
{
    // Codes for code size 3: clear 8, end 9, 4 bits each.
    struct Case {
        const char* what;
        Bytes file;
        std::size_t decoded;  // pixels of index 2 before the damage
        DecodeStatus status;
    };
    Bytes ended = pack({8, 2, 2, 2, 2, 2}, 4);
    const Case cases[] = {
        {"the data ends", still(ended), 5, DecodeStatus::DataEnded},
        {"the end code comes early", still(pack({8, 2, 2, 2, 9}, 4)), 3, DecodeStatus::EndCodeTooSoon},
        {"a code not in the table", still(pack({8, 2, 2, 15}, 4)), 2, DecodeStatus::BadCode},
        {"a first code that is no root", still(pack({8, 12}, 4)), 0, DecodeStatus::BadCode},
        {"a code size outside 2..8", still(pack({8, 2, 2}, 4), 9), 0, DecodeStatus::BadCodeSize},
    };
    for (const Case& c : cases) {
        GifAnimation a;
        ASSERT_TRUE(a.load(filled(4, 4, 7), {})) << c.what;
        ASSERT_EQ(indices(a, 1), std::vector<std::uint8_t>(16, 7)) << c.what;
        ASSERT_TRUE(a.loadKept(c.file, {})) << c.what << ": " << a.reason();
        EXPECT_EQ(a.decodeStatus(1), c.status) << c.what;
        std::vector<std::uint8_t> expected(16, 0);
        std::fill_n(expected.begin(), c.decoded, 2);
        EXPECT_EQ(indices(a, 1), expected) << c.what;
    }
}

TEST(Reuse, FramesOfADeferredBuildReadAsIndexZeroUntilBuilt)
{
    GifAnimation a;
    ASSERT_TRUE(a.load(filled(8, 8, 5, 3), {}));
    GifAnimation::Options deferred;
    deferred.deferRest = true;
    const Bytes next = filled(8, 8, 3, 3);
    ASSERT_TRUE(a.loadKept(next, deferred));
    EXPECT_EQ(indices(a, 1), std::vector<std::uint8_t>(64, 3));
    for (int k = 2; k <= 3; ++k) EXPECT_EQ(indices(a, k), std::vector<std::uint8_t>(64, 0)) << k;
    a.buildRest();
    for (int k = 2; k <= 3; ++k) EXPECT_EQ(indices(a, k), std::vector<std::uint8_t>(64, 3)) << k;
}

TEST(Reuse, ADeferredBuildOwnsWhatItStillHasToRead)
{
    // The caller's bytes are gone before the rest is built: the span and the vector loads keep
    // what the build still needs.
    const std::pair<const char*, std::function<bool(GifAnimation&, const GifAnimation::Options&)>> loads[] = {
        {"span",
         [](GifAnimation& a, const GifAnimation::Options& o) {
             Bytes bytes = filled(6, 5, 4, 2);
             const bool ok = a.load(std::span<const std::uint8_t>(bytes), o);
             std::fill(bytes.begin(), bytes.end(), 0xFF);
             return ok;
         }},
        {"vector", [](GifAnimation& a, const GifAnimation::Options& o) { return a.load(filled(6, 5, 4, 2), o); }},
    };
    for (const auto& [what, load] : loads) {
        GifAnimation a;
        GifAnimation::Options deferred;
        deferred.deferRest = true;
        ASSERT_TRUE(load(a, deferred)) << what;
        ASSERT_TRUE(a.buildPending()) << what;
        a.buildRest();
        EXPECT_EQ(indices(a, 2), std::vector<std::uint8_t>(30, 4)) << what;
        EXPECT_EQ(a.decodeStatus(2), DecodeStatus::Ok) << what;
    }
}

TEST(Reuse, ASmallerFileAfterALargerOneAndBack)
{
    GifAnimation a;
    ASSERT_TRUE(a.load(filled(40, 30, 6, 2), {}));
    ASSERT_TRUE(a.load(filled(3, 2, 1), {}));
    EXPECT_EQ(a.frameCount(), 1);
    EXPECT_EQ(indices(a, 1), std::vector<std::uint8_t>(6, 1));
    ASSERT_TRUE(a.load(filled(50, 40, 2, 2), {}));
    for (int k = 1; k <= 2; ++k) EXPECT_EQ(indices(a, k), std::vector<std::uint8_t>(2000, 2)) << k;
}

}  // namespace
