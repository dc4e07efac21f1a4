// The one-frame GIF written from a frame's indices. Decoded by giflib, by ImageMagick
// and by a strict LZW reader of our own (which wants every code, the end code included, at the
// width the table gives it, and nothing after the end code), it gives back the frame.
#include "GiflibReference.h"

#include "GifAnimation.h"
#include "GifEncoder.h"
#include "GifReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

using namespace pexadu::gif;

namespace {

ColourTable rampTable(int count)
{
    ColourTable t;
    t.count = count;
    for (int i = 0; i < count; ++i) t.colours[i] = (std::uint32_t(i) << 16) | (std::uint32_t(255 - i) << 8) | ((i * 7) & 255);
    return t;
}

// Strict LZW reading of the image data of a one-frame GIF written by encodeFrame: returns the
// indices, or fails the test.
struct EndCase {
    bool widenedForEnd = false;  // the table grew a bit on the last code, so the end code is wider
    bool endOnByte = false;      // and the end code's last bit closes a byte (no padding to hide a wrong width)
    std::vector<std::size_t> widenedAt;  // the data codes (counted from 1) on which the table grew a bit
};

std::vector<std::uint8_t> strictDecode(const std::vector<std::uint8_t>& gif, std::size_t dataStart, std::size_t count,
                                       EndCase* endCase = nullptr)
{
    std::vector<std::uint8_t> data;
    std::size_t p = dataStart;
    for (;;) {
        if (p >= gif.size()) {
            ADD_FAILURE() << "no block terminator";
            return {};
        }
        const std::size_t n = gif[p++];
        if (n == 0) break;
        EXPECT_LE(p + n, gif.size());
        data.insert(data.end(), gif.begin() + static_cast<std::ptrdiff_t>(p), gif.begin() + static_cast<std::ptrdiff_t>(p + n));
        p += n;
    }
    EXPECT_EQ(p + 1, gif.size()) << "the trailer follows the terminator";
    EXPECT_EQ(gif.back(), 0x3B);

    std::vector<std::vector<std::uint8_t>> table;
    auto reset = [&] {
        table.clear();
        for (int i = 0; i < 256; ++i) table.push_back({static_cast<std::uint8_t>(i)});
        table.push_back({});
        table.push_back({});
    };
    reset();
    std::size_t bitPos = 0;
    int width = 9;
    int prev = -1;
    std::vector<std::uint8_t> out;
    bool ended = false;
    std::size_t dataCodes = 0;
    while (!ended) {
        if (bitPos + width > data.size() * 8) {
            ADD_FAILURE() << "the data ends before the end code";
            return out;
        }
        int code = 0;
        for (int b = 0; b < width; ++b, ++bitPos) code |= ((data[bitPos / 8] >> (bitPos % 8)) & 1) << b;
        if (code == 256) {
            reset();
            width = 9;
            prev = -1;
            continue;
        }
        if (code == 257) {
            ended = true;
            if (endCase) endCase->endOnByte = bitPos % 8 == 0;
            break;
        }
        if (endCase) endCase->widenedForEnd = false;
        ++dataCodes;
        std::vector<std::uint8_t> entry;
        if (code < static_cast<int>(table.size())) {
            entry = table[code];
        } else if (code == static_cast<int>(table.size()) && prev >= 0) {
            entry = table[prev];
            entry.push_back(table[prev][0]);
        } else {
            ADD_FAILURE() << "code " << code << " is not in the table of " << table.size();
            return out;
        }
        if (prev >= 0 && table.size() < 4096) {
            std::vector<std::uint8_t> added = table[prev];
            added.push_back(entry[0]);
            table.push_back(added);
            if (table.size() == (1u << width) && width < 12) {
                ++width;
                if (endCase) {
                    endCase->widenedForEnd = true;
                    endCase->widenedAt.push_back(dataCodes);
                }
            }
        }
        out.insert(out.end(), entry.begin(), entry.end());
        prev = code;
    }
    // Only padding bits may follow the end code.
    EXPECT_LT(data.size() * 8 - bitPos, 8u) << "bytes after the end code";
    EXPECT_EQ(out.size(), count);
    return out;
}

std::size_t dataStart(const std::vector<std::uint8_t>& /*gif*/, bool transparent)
{
    return 13 + 768 + (transparent ? 8 : 0) + 10 + 1;
}

void expectRoundTrip(const std::vector<std::uint8_t>& px, int w, int h, const ColourTable& table, bool transparent,
                     std::uint8_t ti, const std::string& what)
{
    SCOPED_TRACE(what);
    const auto gif = encodeFrame(px.data(), w, h, table, transparent, ti);
    EXPECT_EQ(strictDecode(gif, dataStart(gif, transparent), px.size()), px);

    const gifref::File ref = gifref::readWithGiflib(gif);
    ASSERT_TRUE(ref.complete) << ref.error;
    ASSERT_EQ(ref.frames.size(), 1u);
    EXPECT_EQ(ref.frames[0].indices, px);
    EXPECT_EQ(ref.frames[0].transparent, transparent ? ti : -1);
    ASSERT_EQ(ref.frames[0].colours.size(), 256u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(ref.frames[0].colours[i], i < table.count ? table.colours[i] : 0u);

    GifAnimation ours;
    ASSERT_TRUE(ours.load(gif, {}));
    EXPECT_EQ(ours.reason(), "");
    EXPECT_TRUE(std::equal(px.begin(), px.end(), ours.indices(1)));
}

}  // namespace

TEST(Encoder, AOneByOneFrameIsClearPixelEndInOneSubBlock)
{
    const std::vector<std::uint8_t> px = {7};
    const auto gif = encodeFrame(px.data(), 1, 1, rampTable(8), false, 0);
    const std::size_t d = dataStart(gif, false);
    ASSERT_EQ(gif.size(), d + 1 + 4 + 1 + 1);
    EXPECT_EQ(gif[d - 1], 8);  // the code size
    EXPECT_EQ(gif[d], 4);      // 27 bits of codes: 4 data bytes
    EXPECT_EQ(gif[d + 5], 0);
    EXPECT_EQ(gif[d + 6], 0x3B);
    expectRoundTrip(px, 1, 1, rampTable(8), false, 0, "1x1");
}

TEST(Encoder, TheHeaderAndTablesAreLaidOutAsSpecified)
{
    const std::vector<std::uint8_t> px(12, 2);
    const auto gif = encodeFrame(px.data(), 4, 3, rampTable(4), true, 3);
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
    EXPECT_EQ(gif[6], 4);
    EXPECT_EQ(gif[8], 3);
    EXPECT_EQ(gif[10], 0x87);
    EXPECT_EQ(gif[13 + 3 * 3], 3);    // colour 3's red
    EXPECT_EQ(gif[13 + 3 * 4], 0);    // entries past the 4 colours are black
    EXPECT_EQ(gif[13 + 767], 0);
    const std::vector<std::uint8_t> gce = {0x21, 0xF9, 0x04, 0x01, 0, 0, 3, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(gif.begin() + 781, gif.begin() + 789), gce);
    EXPECT_EQ(gif[789], 0x2C);
    const auto opaque = encodeFrame(px.data(), 4, 3, rampTable(4), false, 0);
    EXPECT_EQ(opaque[781], 0x2C);
}

TEST(Encoder, TheEndCodeIsWrittenAtTheWidthTheDecodersTableHasReached)
{
    // When the last code makes the decoder's table reach 2^width entries, the decoder reads the
    // end code one bit wider. Written at the old width, that end code is caught only when it ends
    // on a byte boundary (else a zero padding bit hides the difference), which happens at some
    // width changes of later code-table cycles. A stream whose pairs of pixels never repeat gives
    // exactly one code per pixel, so the prefix of n pixels ends at the n-th code of the whole
    // stream: decode the whole once, then try each prefix that ends on a width change.
    std::vector<std::uint8_t> stream;
    {
        std::vector<bool> used(256 * 256, false);
        int last = 0;
        stream.push_back(0);
        while (stream.size() < 32000) {
            int next = 255;
            while (next >= 0 && used[last * 256 + next]) --next;
            if (next < 0) break;
            used[last * 256 + next] = true;
            stream.push_back(static_cast<std::uint8_t>(next));
            last = next;
        }
    }
    const ColourTable table = rampTable(256);
    EndCase whole;
    const auto all = encodeFrame(stream.data(), static_cast<int>(stream.size()), 1, table, false, 0);
    ASSERT_EQ(strictDecode(all, dataStart(all, false), stream.size(), &whole), stream);
    ASSERT_GE(whole.widenedAt.size(), 20u);
    int widened = 0, onByte = 0;
    for (const std::size_t n : whole.widenedAt) {
        const auto gif = encodeFrame(stream.data(), static_cast<int>(n), 1, table, false, 0);
        EndCase endCase;
        ASSERT_EQ(strictDecode(gif, dataStart(gif, false), n, &endCase),
                  std::vector<std::uint8_t>(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(n)))
            << "length " << n;
        widened += endCase.widenedForEnd;
        onByte += endCase.widenedForEnd && endCase.endOnByte;
    }
    EXPECT_EQ(widened, static_cast<int>(whole.widenedAt.size()));
    EXPECT_GE(onByte, 2) << "no prefix tested the end code on a byte boundary";
}

TEST(Encoder, FramesPastTheCodeSpaceClearAndRoundTrip)
{
    std::mt19937 rng(9);
    for (const int colours : {2, 16, 256}) {
        std::vector<std::uint8_t> px(200 * 150);
        for (auto& v : px) v = static_cast<std::uint8_t>(rng() % colours);
        expectRoundTrip(px, 200, 150, rampTable(colours), false, 0, "noise of " + std::to_string(colours));
    }
    std::vector<std::uint8_t> flat(321 * 77, 9);
    expectRoundTrip(flat, 321, 77, rampTable(16), true, 9, "one colour");
}

TEST(Encoder, ImageMagickDecodesWhatWeWrite)
{
    std::mt19937 rng(3);
    std::vector<std::uint8_t> px(53 * 31);
    for (auto& v : px) v = static_cast<std::uint8_t>(rng() % 200);
    const ColourTable table = rampTable(200);
    const auto gif = encodeFrame(px.data(), 53, 31, table, true, 4);
    const std::string dir = std::filesystem::temp_directory_path() / ("gifenc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string in = dir + "/frame.gif";
    {
        std::FILE* f = std::fopen(in.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(gif.data(), 1, gif.size(), f);
        std::fclose(f);
    }
    const std::string cmd = std::string(PEXADU_CONVERT) + " '" + in + "' -depth 8 rgba:-";
    std::FILE* pipe = ::popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::uint8_t> rgba(px.size() * 4 + 1);
    const std::size_t got = std::fread(rgba.data(), 1, rgba.size(), pipe);
    EXPECT_EQ(::pclose(pipe), 0);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(got, px.size() * 4);
    for (std::size_t i = 0; i < px.size(); ++i) {
        const std::uint8_t* p = &rgba[i * 4];
        if (px[i] == 4) {
            EXPECT_EQ(p[3], 0) << i;
            continue;
        }
        const std::uint32_t c = table.colours[px[i]];
        ASSERT_EQ(p[0], (c >> 16) & 255) << i;
        ASSERT_EQ(p[1], (c >> 8) & 255) << i;
        ASSERT_EQ(p[2], c & 255) << i;
        ASSERT_EQ(p[3], 255) << i;
    }
}

TEST(Encoder, EveryFixtureFrameRoundTrips)
{
    const std::string dir = PEXADU_GIF_FIXTURES;
    int frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".gif" || name.rfind("refuse-", 0) == 0) continue;
        GifAnimation a;
        if (!a.load(gifref::readFile(entry.path().string()), {})) continue;
        for (int k = 1; k <= a.frameCount(); ++k, ++frames) {
            const GifFrame& f = a.frame(k);
            const std::vector<std::uint8_t> px(a.indices(k), a.indices(k) + std::size_t(f.width) * f.height);
            const auto gif = encodeFrame(px.data(), f.width, f.height, a.table(k), f.transparent, f.transparentIndex);
            ASSERT_EQ(strictDecode(gif, dataStart(gif, f.transparent), px.size()), px) << name << " frame " << k;
            const gifref::File ref = gifref::readWithGiflib(gif);
            ASSERT_EQ(ref.frames.size(), 1u) << name;
            ASSERT_EQ(ref.frames[0].indices, px) << name << " frame " << k;
        }
    }
    EXPECT_GT(frames, 100);
}
