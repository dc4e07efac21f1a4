// The reader's edge cases, and the mends that bound what a file can make it do.
#include "GifBytes.h"

#include "GifAnimation.h"
#include "GifReader.h"

#include <gtest/gtest.h>

using namespace pexadu::gif;
using namespace gifbytes;

namespace {

// The shortest whole file these tests use; varying the signature changes nothing else in it.
Bytes oneFrame(const char* signature = "GIF89a")
{
    Bytes b = header(4, 4, 2, signature);
    image(b, 0, 0, 4, 4);
    trailer(b);
    return b;
}

}  // namespace

TEST(Reader, SignatureLetterCaseIsIgnored)
{
    EXPECT_EQ(readGifFile(oneFrame("GIF89A")).frames.size(), 1u);
    EXPECT_EQ(readGifFile(oneFrame("Gif87a")).frames.size(), 1u);
    // Ignoring letter case must not loosen the version digits: 90 is still refused.
    const GifFile wrong = readGifFile(oneFrame("GIF90a"));
    EXPECT_TRUE(wrong.frames.empty());
    EXPECT_EQ(wrong.status, ReadStatus::NotGif);
}

TEST(Reader, FilesTooShortForAHeaderYieldNoFrame)
{
    const Bytes whole = oneFrame();
    // Five bytes cannot hold the six-byte signature, so the file is not known to be a GIF. From 6
    // to 10 bytes the signature is whole but the seven-byte screen descriptor after it is not,
    // which counts as truncation.
    EXPECT_EQ(readGifFile(Bytes(whole.begin(), whole.begin() + 5)).status, ReadStatus::NotGif);
    for (int n = 6; n <= 10; ++n) {
        const GifFile f = readGifFile(Bytes(whole.begin(), whole.begin() + n));
        EXPECT_TRUE(f.frames.empty());
        EXPECT_EQ(f.status, ReadStatus::Truncated) << n;
    }
}

TEST(Reader, LocalTablesAreNumberedInFileOrder)
{
    // A table size of -1 leaves the global table out, as hasGlobalTable confirms below.
    Bytes b = header(4, 4, -1);
    image(b, 0, 0, 4, 4, 0);
    image(b, 0, 0, 4, 4, 1);
    image(b, 0, 0, 4, 4, 2);
    trailer(b);
    const GifFile f = readGifFile(b);
    ASSERT_EQ(f.frames.size(), 3u);
    EXPECT_FALSE(f.hasGlobalTable);
    for (int i = 0; i < 3; ++i) {
        // Local tables start at 1 even when there is no global table, so frame i uses palette i +
        // 1. Size fields 0, 1 and 2 give 2, 4 and 8 colours.
        EXPECT_EQ(f.frames[i].table, i + 1);
        EXPECT_EQ(f.palettes[i + 1].count, 2 << i);
    }
}

// Three good images come first, so the test shows that their frames are discarded too. A truncated
// file, by contrast, keeps the frames before the cut.
TEST(Reader, AnImageWithoutAnyColourTableRefusesTheWholeFile)
{
    Bytes b = header(4, 4, -1);
    image(b, 0, 0, 4, 4, 0);
    image(b, 0, 0, 4, 4, 0);
    image(b, 0, 0, 4, 4, 0);
    image(b, 0, 0, 4, 4);
    trailer(b);
    const GifFile f = readGifFile(b);
    EXPECT_TRUE(f.frames.empty());
    EXPECT_EQ(f.status, ReadStatus::NoColourTable);
}

TEST(Reader, LoopCountComesFromNetscapeExtensionOnly)
{
    Bytes none = oneFrame();
    EXPECT_EQ(readGifFile(none).loops, 0);

    Bytes upper = header(4, 4);
    netscape(upper, 7);
    image(upper, 0, 0, 4, 4);
    trailer(upper);
    EXPECT_EQ(readGifFile(upper).loops, 7);

    Bytes lower = header(4, 4);
    // Covers the lower-case identifier and the largest 16-bit count at once; read as a signed
    // 16-bit value, 65535 would come out as -1.
    netscape(lower, 65535, "netscape2.0");
    image(lower, 0, 0, 4, 4);
    trailer(lower);
    EXPECT_EQ(readGifFile(lower).loops, 65535);

    Bytes five = header(4, 4);
    // This variant's count of 9 must not be taken, yet the image behind the extension must still
    // be found, so the reader has to skip the whole extension.
    netscape(five, 9, "NETSCAPE2.0", 5);
    image(five, 0, 0, 4, 4);
    trailer(five);
    const GifFile f = readGifFile(five);
    EXPECT_EQ(f.loops, 0);
    EXPECT_EQ(f.frames.size(), 1u);
}

// The first two images carry the same field 3, and only the second keeps it. Fields 4 to 7 then
// land on frames 2 to 5.
TEST(Reader, DisposalThreeOnTheFirstFrameAndFieldsFourToSevenBecomeZero)
{
    Bytes b = header(4, 4);
    gce(b, 3, 1);
    image(b, 0, 0, 4, 4);
    gce(b, 3, 1);
    image(b, 0, 0, 4, 4);
    for (int field = 4; field <= 7; ++field) {
        gce(b, field, 1);
        image(b, 0, 0, 4, 4);
    }
    trailer(b);
    const GifFile f = readGifFile(b);
    ASSERT_EQ(f.frames.size(), 6u);
    EXPECT_EQ(f.frames[0].disposal, 0);
    EXPECT_EQ(f.frames[1].disposal, 3);
    for (int i = 2; i < 6; ++i) EXPECT_EQ(f.frames[i].disposal, 0);
}

TEST(Reader, GraphicControlAppliesAcrossACommentAndOnlyToTheNextImage)
{
    Bytes b = header(4, 4);
    gce(b, 1, 12, 3);
    comment(b, "between");
    image(b, 0, 0, 4, 4);
    image(b, 0, 0, 4, 4);
    gce(b, 2, 5);  // after the last image: ignored
    trailer(b);
    const GifFile f = readGifFile(b);
    ASSERT_EQ(f.frames.size(), 2u);
    // The file counts hundredths of a second, so 12 becomes 120 ms.
    EXPECT_EQ(f.frames[0].delayMs, 120);
    EXPECT_TRUE(f.frames[0].transparent);
    EXPECT_EQ(f.frames[0].transparentIndex, 3);
    EXPECT_EQ(f.frames[0].disposal, 1);
    EXPECT_EQ(f.frames[1].delayMs, 0);
    EXPECT_FALSE(f.frames[1].transparent);
    // An offset of -1 marks a frame that has no graphic control of its own.
    EXPECT_EQ(f.frames[1].gceOffset, -1);
}

TEST(Reader, OfTwoGraphicControlsTheSecondApplies)
{
    Bytes b = header(4, 4);
    gce(b, 1, 3, 2);
    // The byte offset where the second control starts; gceOffset must point here and not at the
    // first.
    const std::size_t second = b.size();
    gce(b, 2, 4);
    image(b, 0, 0, 4, 4);
    trailer(b);
    const GifFile f = readGifFile(b);
    ASSERT_EQ(f.frames.size(), 1u);
    EXPECT_EQ(f.frames[0].gceOffset, static_cast<std::int64_t>(second));
    EXPECT_EQ(f.frames[0].disposal, 2);
    EXPECT_EQ(f.frames[0].delayMs, 40);
    // The first control named index 2 as transparent and the second names none, so nothing of the
    // first may be left over.
    EXPECT_FALSE(f.frames[0].transparent);
}

// Width is the larger of 10 + 20 and 0 + 25, so 30; height is the larger of 0 + 3 and 4 + 1, so 5.
// No single frame covers both.
TEST(Reader, CanvasIsTheUnionOfTheFramesWhateverTheHeaderSays)
{
    Bytes b = header(2, 2);
    image(b, 10, 0, 20, 3);
    image(b, 0, 4, 25, 1);
    trailer(b);
    const GifFile f = readGifFile(b);
    EXPECT_EQ(f.canvasWidth, 30);
    EXPECT_EQ(f.canvasHeight, 5);
}

TEST(Reader, ATruncatedFileKeepsTheFramesBeforeTheCut)
{
    Bytes b = header(4, 4);
    image(b, 0, 0, 4, 4);
    const std::size_t firstEnd = b.size();
    image(b, 0, 0, 4, 4);
    const GifFile whole = readGifFile(b);
    EXPECT_EQ(whole.frames.size(), 2u);
    EXPECT_EQ(whole.status, ReadStatus::Truncated);  // no trailer
    // Keeps five bytes of the second image, fewer than its ten-byte descriptor, so that frame
    // cannot be counted.
    const GifFile cut = readGifFile(Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(firstEnd + 5)));
    EXPECT_EQ(cut.frames.size(), 1u);
    EXPECT_EQ(cut.status, ReadStatus::Truncated);
    EXPECT_NE(cut.reason().find("after 1 frame"), std::string::npos) << cut.reason();
}

TEST(Reader, SubBlockLengthsPastTheDataAreClampedToIt)
{
    Bytes b = header(4, 4);
    image(b, 0, 0, 4, 4);
    b.pop_back();       // the data's terminator
    b.push_back(200);   // a sub-block that claims 200 bytes, of which 3 follow
    b.insert(b.end(), {1, 2, 3});
    GifAnimation a;
    // Goes through GifAnimation so that the clamped data is decoded as well as scanned. The frame
    // survives, but no terminator or trailer follows, hence Truncated.
    ASSERT_TRUE(a.load(b, {}));
    EXPECT_EQ(a.frameCount(), 1);
    EXPECT_EQ(a.readStatus(), ReadStatus::Truncated);
}

TEST(Reader, AZeroSizedFrameIsRefused)
{
    Bytes b = header(4, 4);
    image(b, 0, 0, 4, 4);
    image(b, 0, 0, 4, 0);
    image(b, 0, 0, 4, 4);
    trailer(b);
    const GifFile f = readGifFile(b);
    // Reading stops at the frame of height 0: the good third image is not counted, while the first
    // is kept.
    EXPECT_EQ(f.frames.size(), 1u);
    EXPECT_EQ(f.status, ReadStatus::ZeroSizedFrame);
}

// 65535 x 65535 is 4,294,836,225 pixels, more than a 32-bit integer holds. As this is the only
// frame, nothing is left to show and the load fails.
TEST(Reader, HugeFramesAreRefusedBeforeAnythingIsAllocated)
{
    Bytes b = header(4, 4);
    image(b, 0, 0, 65535, 65535);
    trailer(b);
    GifAnimation a;
    EXPECT_FALSE(a.load(b, {}));
    EXPECT_NE(a.reason().find("larger than the decoder allows"), std::string::npos) << a.reason();
}

TEST(Reader, FramesPastTheCanvasCapAreClippedAndTheCanvasAreaIsCapped)
{
    GifAnimation::Options options;
    options.limits.maxCanvasSide = 8;
    options.limits.maxCanvasPixels = 48;
    Bytes b = header(4, 4);
    image(b, 5, 0, 6, 2);  // clipped to 3 columns
    image(b, 0, 8, 2, 2);  // starts past the cap
    trailer(b);
    GifAnimation a;
    ASSERT_TRUE(a.load(b, options));
    ASSERT_EQ(a.frameCount(), 1);
    // Column 5 plus width 6 would reach 11; the side cap of 8 leaves 8 - 5 = 3 columns.
    EXPECT_EQ(a.frame(1).width, 3);
    EXPECT_EQ(a.canvasWidth(), 8);
    EXPECT_EQ(a.readStatus(), ReadStatus::FrameOutsideCanvas);
    // The clipped frame is 3 x 2, so six indices belong to it.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a.indices(1)[i], 1);

    Bytes wide = header(4, 4);
    // This frame covers 8 x 6 = 48 pixels, exactly the cap, and is accepted; the next one would
    // grow the canvas past it.
    image(wide, 0, 0, 8, 6);
    image(wide, 0, 6, 8, 2);  // 8 x 8 = 64 > 48
    trailer(wide);
    GifAnimation c;
    ASSERT_TRUE(c.load(wide, options));
    EXPECT_EQ(c.frameCount(), 1);
    EXPECT_EQ(c.readStatus(), ReadStatus::CanvasTooLarge);
}

TEST(Reader, FrameCountAndTotalPixelsAreCapped)
{
    GifLimits limits;
    limits.maxFrames = 3;
    Bytes b = header(4, 4);
    for (int i = 0; i < 5; ++i) image(b, 0, 0, 4, 4);
    trailer(b);
    const GifFile f = readGifFile(b, limits);
    EXPECT_EQ(f.frames.size(), 3u);
    EXPECT_EQ(f.status, ReadStatus::TooManyFrames);

    GifLimits pixels;
    pixels.maxTotalPixels = 40;
    // Each frame has 16 pixels: two make 32, and a third would make 48, past the cap of 40.
    const GifFile g = readGifFile(b, pixels);
    EXPECT_EQ(g.frames.size(), 2u);
    EXPECT_EQ(g.status, ReadStatus::TooManyPixels);
}

TEST(Reader, ACodeSizeOutsideTwoToEightLeavesTheFrameBlankAndTheOthersPlay)
{
    // 1 and 9 lie just outside the accepted range on either side.
    for (const int codeSize : {0, 1, 9, 12}) {
        Bytes b = header(4, 4);
        image(b, 0, 0, 4, 4, -1, codeSize);
        image(b, 0, 0, 4, 4, -1, 3, 2);
        trailer(b);
        GifAnimation a;
        ASSERT_TRUE(a.load(b, {})) << codeSize;
        ASSERT_EQ(a.frameCount(), 2);
        EXPECT_EQ(a.decodeStatus(1), DecodeStatus::BadCodeSize);
        EXPECT_EQ(a.indices(1)[0], 0);
        EXPECT_EQ(a.decodeStatus(2), DecodeStatus::Ok);
        // Index 15 is the last pixel of the 4 x 4 frame, so the second frame was decoded to its
        // end despite the bad one before it.
        EXPECT_EQ(a.indices(2)[15], 2);
        EXPECT_NE(a.reason().find("frame 1: LZW minimum code size"), std::string::npos) << a.reason();
    }
}

// Zero is passed on as the file has it, with no minimum put in its place.
TEST(Reader, DelayZeroStaysZero)
{
    Bytes b = header(4, 4);
    gce(b, 0, 0);
    image(b, 0, 0, 4, 4);
    trailer(b);
    EXPECT_EQ(readGifFile(b).frames[0].delayMs, 0);
}
