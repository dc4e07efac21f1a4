// The table of small GIF files made by ImageMagick, gifsicle, giflib's gifbuild and craft_gifs.py
// (make-fixtures.sh): every frame the control builds is compared with giflib's decoding of the
// same file, index by index, and every composed canvas with the reference composition of giflib's
// frames, pixel by pixel.
#include "GiflibReference.h"

#include "GifAnimation.h"
#include "GifReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace pexadu::gif;

namespace {

// Names found in the fixture directory become test parameters: one list takes every GIF, the other
// only the whole ones, and each name is turned into a test name. A parameterised test reads its
// file, decodes it with the control and with giflib, and passes both results to the frame or
// canvas comparison. The prefix of a file name decides which outcome is demanded, so renaming a
// fixture changes what is asked of it. The truncation test at the end takes a fixed list of files
// and compares cut copies with the control's own load of the whole file.
const std::string kFixtures = PEXADU_GIF_FIXTURES;

std::vector<std::string> fixtureNames()
{
    std::vector<std::string> names;
    // The lists are built before any test runs, and directory_iterator would throw on a missing
    // directory; an empty list lets the setup test report it instead.
    if (!std::filesystem::is_directory(kFixtures)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(kFixtures))
        if (entry.path().extension() == ".gif") names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so sorting keeps the test order stable between runs.
    std::sort(names.begin(), names.end());
    return names;
}

// A search that may start only at position 0 can match nothing but a prefix.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Files the control refuses, and files cut short or damaged on purpose.
bool isRefused(const std::string& name) { return startsWith(name, "refuse-"); }
bool isDamaged(const std::string& name) { return startsWith(name, "trunc-") || startsWith(name, "damage-"); }

// The files that are whole GIFs: every frame of them can be composed.
std::vector<std::string> completeFixtureNames()
{
    std::vector<std::string> names;
    for (const std::string& name : fixtureNames())
        if (!isRefused(name) && !isDamaged(name)) names.push_back(name);
    return names;
}

std::string testName(const ::testing::TestParamInfo<std::string>& info)
{
    // Cuts the four characters of ".gif", which fixtureNames guarantees. GoogleTest wants unique
    // names of letters, digits and underscores: "gs-loop-3.gif" becomes "gs_loop_3". Two fixtures
    // that differ only in punctuation would therefore collide.
    std::string name = info.param.substr(0, info.param.size() - 4);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// The parameter is a bare file name. giflib() takes its data by value, so the signature it
// rewrites stays out of the bytes the control loads.
class FixtureTable : public ::testing::TestWithParam<std::string> {
protected:
    std::vector<std::uint8_t> bytes() const { return gifref::readFile(kFixtures + "/" + GetParam()); }
    // giflib takes the signature in upper case only; the control ignores the case.
    gifref::File giflib(std::vector<std::uint8_t> data) const
    {
        if (GetParam() == "signature-mixed-case.gif") std::copy_n("GIF", 3, data.begin());
        return gifref::readWithGiflib(data);
    }
    bool refused() const { return isRefused(GetParam()); }
    bool damaged() const { return isDamaged(GetParam()); }
};

// The composed canvases are compared for the whole files only; the others frame by frame.
class CompleteFixtureTable : public FixtureTable {};

void expectSameFrame(const GifAnimation& ours, int k, const gifref::Frame& ref)
{
    SCOPED_TRACE("frame " + std::to_string(k));
    const GifFrame& f = ours.frame(k);
    EXPECT_EQ(f.left, ref.left);
    EXPECT_EQ(f.top, ref.top);
    // The size must match before going on: the pixel loop below walks our indices by the
    // reference's pixel count.
    ASSERT_EQ(f.width, ref.width);
    ASSERT_EQ(f.height, ref.height);
    EXPECT_EQ(f.interlaced, ref.interlaced);
    // The reference counts in hundredths of a second, the control in milliseconds: 7 becomes 70.
    EXPECT_EQ(f.delayMs, ref.delayCs * 10);
    EXPECT_EQ(f.transparent, ref.transparent >= 0);
    if (ref.transparent >= 0) {
        EXPECT_EQ(f.transparentIndex, ref.transparent);
    }
    // Disposal values above 3 are expected as 0. A 3 is also expected as 0 on frame 1, which has
    // no earlier picture to restore; on frame 2 it stays 3.
    int disposal = ref.disposal > 3 ? 0 : ref.disposal;
    if (disposal == 3 && k == 1) disposal = 0;
    EXPECT_EQ(f.disposal, disposal);

    const ColourTable& table = ours.table(k);
    ASSERT_EQ(static_cast<std::size_t>(table.count), ref.colours.size());
    for (std::size_t i = 0; i < ref.colours.size(); ++i) EXPECT_EQ(table.colours[i], ref.colours[i]) << "colour " << i;

    const std::uint8_t* px = ours.indices(k);
    std::size_t differing = 0, first = 0;
    // The counter is increased only on a mismatch and is 0 only at the first one, so the earliest
    // position is kept while counting goes on. In a frame 10 wide, position 23 is reported as x 3,
    // y 2.
    for (std::size_t i = 0; i < ref.indices.size(); ++i)
        if (px[i] != ref.indices[i] && differing++ == 0) first = i;
    EXPECT_EQ(differing, 0u) << "first difference at pixel " << first << " (x " << first % ref.width << ", y "
                             << first / ref.width << ")";
}

// Stops at the first differing pixel, so a wrong canvas gives one message instead of one per
// pixel.
void expectSameCanvas(const std::vector<std::uint32_t>& ours, const std::vector<std::uint32_t>& ref, int width,
                      const std::string& what)
{
    ASSERT_EQ(ours.size(), ref.size()) << what;
    for (std::size_t i = 0; i < ref.size(); ++i) {
        if (ours[i] != ref[i]) {
            ADD_FAILURE() << what << ": pixel x " << i % width << " y " << i / width << " is " << std::hex << ours[i]
                          << ", giflib composed " << ref[i];
            return;
        }
    }
}

}  // namespace

TEST(FixtureTableSetup, TheFixturesWereMade)
{
    // The parameterised suites take their cases from this list, so a half-filled directory would
    // mean fewer checks; the minimum turns that into a failure.
    EXPECT_GE(fixtureNames().size(), 50u) << "make-fixtures.sh did not run into " << kFixtures;
}

TEST_P(FixtureTable, EveryFrameMatchesGiflibIndexByIndex)
{
    const auto data = bytes();
    ASSERT_FALSE(data.empty());
    GifAnimation ours;
    const bool loaded = ours.load(data, {});
    // A refused file is not given to giflib; the empty result is only a placeholder.
    const gifref::File ref = refused() ? gifref::File{} : giflib(data);
    // A damaged file may fail to load only if giflib got no frame from it either. Once giflib has
    // one frame, the control must load the file too.
    if (refused() || (damaged() && ref.frames.empty() && !loaded)) {
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(ours.empty());
        EXPECT_FALSE(ours.reason().empty());
        return;
    }
    ASSERT_TRUE(loaded) << ours.reason();
    if (damaged()) {
        // The frames giflib decoded completely are all there and equal; ours may keep more.
        EXPECT_FALSE(ours.reason().empty());
        // This has to stop the test, since the loop at the end asks for one of our frames per
        // reference frame.
        ASSERT_GE(ours.frameCount(), static_cast<int>(ref.frames.size()));
    } else {
        ASSERT_TRUE(ref.complete) << ref.error;
        EXPECT_EQ(ours.readStatus(), ReadStatus::Ok);
        EXPECT_EQ(ours.reason(), "");
        ASSERT_EQ(ours.frameCount(), static_cast<int>(ref.frames.size()));
        EXPECT_EQ(ours.loops(), ref.loops);
    }
    // The reference frames count from 0, the control's from 1.
    for (std::size_t i = 0; i < ref.frames.size(); ++i) expectSameFrame(ours, static_cast<int>(i) + 1, ref.frames[i]);
}

TEST_P(CompleteFixtureTable, EveryComposedFrameMatchesTheReferenceCompositionOfGiflibFrames)
{
    const auto data = bytes();
    const gifref::File ref = giflib(data);
    ASSERT_TRUE(ref.complete) << ref.error;
    int cw = 0, ch = 0;
    const auto expected = gifref::composeByReference(ref, cw, ch);

    // Both ways of building must give the same canvases; the deferred one calls buildRest before
    // any frame is presented.
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "deferred build" : "immediate build");
        GifAnimation ours;
        GifAnimation::Options options;
        options.deferRest = deferred;
        ASSERT_TRUE(ours.load(data, options));
        if (deferred) ours.buildRest();
        ASSERT_EQ(ours.canvasWidth(), cw);
        ASSERT_EQ(ours.canvasHeight(), ch);
        std::vector<std::uint32_t> canvas;
        // Play order, and back to frame 1 (each pass starts from an empty canvas).
        for (std::size_t step = 0; step < expected.size(); ++step) {
            // There can be more expected canvases than frames: with 3 frames, steps 0, 1, 2, 3
            // show frames 1, 2, 3, 1.
            const int k = static_cast<int>(step % ours.frameCount()) + 1;
            ours.present(k);
            ours.renderCanvas(k, canvas);
            expectSameCanvas(canvas, expected[step], cw, "step " + std::to_string(step + 1) + " (frame " + std::to_string(k) + ")");
        }
    }
}

// The directory is read when the test program runs, so an added fixture is picked up without
// recompiling.
INSTANTIATE_TEST_SUITE_P(Gifs, FixtureTable, ::testing::ValuesIn(fixtureNames()), testName);
INSTANTIATE_TEST_SUITE_P(Gifs, CompleteFixtureTable, ::testing::ValuesIn(completeFixtureNames()), testName);

// Every prefix of a multi-frame file: nothing reads outside the data, and every frame that lies
// wholly inside the prefix is the frame of the whole file.
TEST(Truncation, EveryPrefixKeepsTheFramesBeforeTheCut)
{
    for (const char* name : {"gb-disposal-mix-0-1-2-3.gif", "im-interlaced-anim-3-frames.gif", "gs-optimized-O3.gif",
                             "gb-local-tables-only.gif", "clip-frame-past-screen.gif"}) {
        SCOPED_TRACE(name);
        const auto whole = gifref::readFile(kFixtures + "/" + name);
        ASSERT_FALSE(whole.empty());
        // Gives the byte range of each frame in the whole file, from which the frames that survive
        // a cut are counted.
        const GifFile map = readGifFile(whole);
        GifAnimation full;
        ASSERT_TRUE(full.load(whole, {}));
        // The cut stays below the file size, so each prefix lacks at least the last byte and must
        // not be reported as Ok, even when all its frames are whole.
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            const std::vector<std::uint8_t> prefix(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            GifAnimation part;
            const bool loaded = part.load(prefix, {});
            int complete = 0;
            // Counts the leading blocks that end inside the prefix: one at offset 800 with length
            // 50 counts from cut 850 on, not at 849.
            while (complete < static_cast<int>(map.blocks.size()) &&
                   map.blocks[complete].offset + map.blocks[complete].length <= cut)
                ++complete;
            // Before the first whole frame either load result is accepted; the load itself must
            // still return.
            if (complete == 0) continue;
            ASSERT_TRUE(loaded) << "cut at " << cut;
            // At least, not exactly: the control may also keep a frame that the cut runs through.
            ASSERT_GE(part.frameCount(), complete) << "cut at " << cut;
            EXPECT_NE(part.readStatus(), ReadStatus::Ok) << "cut at " << cut;
            for (int k = 1; k <= complete; ++k) {
                const GifFrame& a = part.frame(k);
                ASSERT_EQ(a.width, full.frame(k).width);
                ASSERT_EQ(a.height, full.frame(k).height);
                ASSERT_TRUE(std::equal(part.indices(k), part.indices(k) + std::size_t(a.width) * a.height, full.indices(k)))
                    << "frame " << k << " cut at " << cut;
            }
        }
    }
}
