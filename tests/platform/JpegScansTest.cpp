// The JPEG scan count: a table of small hand-made streams whose names read like a checklist, then
// real pictures from ImageMagick (baseline, progressive, and a progressive one whose last scan is
// repeated a thousand times).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/page/pictures/JpegScans.h"

namespace pexadu::jpeg {
namespace {

// Checks two walks over a JPEG's markers: CountScans, which says how the walk ended and how many
// scans it met, and KeepDrawingSegments, which also returns the stream with some segments taken
// out. Byte pieces built from hex are joined into small streams, and two tables pair each stream
// with the result it must give. A parameterised test runs over each table, and the second also
// holds the two functions to the same scan count. The last test writes pictures with an outside
// program, counts their scans, then lengthens one of them to pass the limit.
QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

// Joins copies end to end; zero times gives an empty array. The tables use it to reach a limit
// exactly and then to go one past it.
QByteArray Repeat(const QByteArray& piece, int times)
{
    QByteArray out;
    for (int k = 0; k < times; ++k) out += piece;
    return out;
}

// Pieces of a stream. A scan header for one component: FF DA, length 8, then its fields.
const QByteArray kStart = Hex("FFD8");
// The size 14 is given because the text holds zero bytes, and without it the array would end at
// the first of them. The length field 0x0010 is 16: its own two bytes and these 14.
const QByteArray kApp0 = Hex("FFE00010") + QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14);
// A frame's fields after its marker: 8 bits, 16 x 16, one component.
const QByteArray kFrameFields = Hex("000B080010001001011100");
// The fields are kept apart from the marker so that the table can put the same 11 bytes behind
// each marker from C0 to CF that it tries as a frame.
const QByteArray kFrame = Hex("FFC0") + kFrameFields;
// Ten bytes in all: the marker's two and the eight its length counts. fromHex skips the space,
// which is there for the eye. The picture data is not part of it, so each case adds its own or
// leaves it out.
const QByteArray kScan = Hex("FFDA000801010000 3F00");
const QByteArray kEnd = Hex("FFD9");

// One stream and what CountScans must say of it. A new row needs all five values in this order, as
// the table fills them by position.
struct Case {
    const char* name;
    QByteArray bytes;
    // The highest number of scans still accepted: three scans under a limit of 3 are Complete,
    // four are TooManyScans.
    int limit;
    Walk walk;
    // The count when the walk stopped, not the number in the stream. A refusal for too many scans
    // gives the limit plus one, so 1000 scans under 64 give 65. The other endings give what was
    // met so far, such as 1 for an arithmetic frame that follows a scan.
    int scans;
};

class Streams : public ::testing::TestWithParam<Case> {};

TEST_P(Streams, CountAsADecoderReadsThem)
{
    const Case& c = GetParam();
    const ScanCount count = CountScans(c.bytes, c.limit);
    // Compared as int so that a failure prints two plain numbers; the case's name says which
    // stream it was.
    EXPECT_EQ(int(count.walk), int(c.walk)) << c.name;
    EXPECT_EQ(count.scans, c.scans) << c.name;
}

// Some rows depend on exact bytes. In tem-has-no-length, 000C read as a length would be 12: its
// own two bytes and the ten of the first scan header. That would hide one scan of four, and the
// walk would end Complete with 3 instead of TooManyScans with 4. In fill-bytes-before-a-marker,
// mid(1) takes the scan's own FF away, so the three FF before it must serve as fill and marker
// start. In scan-header-cut-off-still-counts the scan is counted at its marker, before its length
// is known.
INSTANTIATE_TEST_SUITE_P(
    Platform, Streams,
    ::testing::Values(
        Case{"baseline-one-scan", kStart + kApp0 + kFrame + kScan + Hex("123456") + kEnd, 64, Walk::Complete, 1},
        Case{"stuffed-ff00-in-data-is-no-marker",
             kStart + kFrame + kScan + Hex("12FF00DA00FF0034") + kScan + Hex("FF00") + kEnd, 64, Walk::Complete, 2},
        Case{"restart-markers-in-data-go-on", kStart + kFrame + kScan + Hex("11FFD022FFD733FFD044") + kEnd, 64,
             Walk::Complete, 1},
        Case{"fill-bytes-before-a-marker", kStart + kFrame + kScan + Hex("11FFFFFF") + kScan.mid(1) + Hex("22") + kEnd,
             64, Walk::Complete, 2},
        // TEM stands alone: the two bytes after it are no length that could skip the scan behind it.
        Case{"tem-has-no-length", kStart + kFrame + Hex("FF01000C") + Repeat(kScan + Hex("55"), 4) + kEnd, 3,
             Walk::TooManyScans, 4},
        Case{"stray-bytes-between-segments", kStart + kApp0 + Hex("0011") + kFrame + kScan + kEnd, 64,
             Walk::Complete, 1},
        Case{"scan-bytes-inside-a-comment-are-skipped",
             kStart + Hex("FFFE000A") + Hex("FFDA0008FFDA0008") + kFrame + kScan + kEnd, 64, Walk::Complete, 1},
        Case{"scans-at-the-limit", kStart + kFrame + Repeat(kScan + Hex("55"), 3) + kEnd, 3, Walk::Complete, 3},
        Case{"one-scan-over-the-limit", kStart + kFrame + Repeat(kScan + Hex("55"), 4) + kEnd, 3, Walk::TooManyScans, 4},
        Case{"a-thousand-scans", kStart + kFrame + Repeat(kScan + Hex("55"), 1000) + kEnd, 64, Walk::TooManyScans, 65},
        Case{"no-end-of-image", kStart + kFrame + kScan + Hex("1234"), 64, Walk::Truncated, 1},
        Case{"segment-cut-off", kStart + kApp0.left(9), 64, Walk::Truncated, 0},
        Case{"length-past-the-end", kStart + Hex("FFE01000") + Hex("0102"), 64, Walk::Truncated, 0},
        Case{"length-cut-off", kStart + Hex("FFE000"), 64, Walk::Truncated, 0},
        Case{"scan-header-cut-off-still-counts", kStart + kFrame + Hex("FFDA00"), 64, Walk::Truncated, 1},
        Case{"length-below-two", kStart + Hex("FFE00001") + kEnd, 64, Walk::Malformed, 0},
        Case{"second-start-of-image", kStart + kFrame + kStart + kScan + kEnd, 64, Walk::Malformed, 0},
        // The segment cap at its bound: 4,095 empty comments and the end of the image are walked
        // whole; 4,096 are refused before the end is reached. Four bytes a segment keep both small.
        Case{"one-segment-under-the-segment-cap", kStart + Repeat(Hex("FFFE0002"), 4095) + kEnd, 64, Walk::Complete, 0},
        Case{"segments-at-the-cap-refused", kStart + Repeat(Hex("FFFE0002"), 4096) + kEnd, 64, Walk::TooManySegments,
             0},
        Case{"more-segments-than-a-picture-needs", kStart + Repeat(Hex("FFFE0002"), 5000) + kEnd, 64,
             Walk::TooManySegments, 0},
        // Every marker from C0 to CF: arithmetic coding told by its frame at its marker (C9-CB,
        // CD-CF); the Huffman-coded frames, the Huffman table (C4), JPG (C8) and the arithmetic
        // conditioning (CC), which in a Huffman-coded frame draws nothing, walked over.
        Case{"sof0-baseline-huffman", kStart + Hex("FFC0") + kFrameFields + kScan + kEnd, 64, Walk::Complete, 1},
        Case{"sof1-extended-huffman", kStart + Hex("FFC1") + kFrameFields + kScan + kEnd, 64, Walk::Complete, 1},
        Case{"sof2-progressive-huffman", kStart + Hex("FFC2") + kFrameFields + kScan + kEnd, 64, Walk::Complete, 1},
        Case{"sof3-lossless-huffman", kStart + Hex("FFC3") + kFrameFields + kScan + kEnd, 64, Walk::Complete, 1},
        Case{"dht-huffman-table", kStart + kFrame + Hex("FFC40014 00 01000000000000000000000000000000 00") + kScan + kEnd,
             64, Walk::Complete, 1},
        Case{"sof5-differential-sequential-huffman", kStart + Hex("FFC5") + kFrameFields + kScan + kEnd, 64,
             Walk::Complete, 1},
        Case{"sof6-differential-progressive-huffman", kStart + Hex("FFC6") + kFrameFields + kScan + kEnd, 64,
             Walk::Complete, 1},
        Case{"sof7-differential-lossless-huffman", kStart + Hex("FFC7") + kFrameFields + kScan + kEnd, 64,
             Walk::Complete, 1},
        Case{"jpg-reserved", kStart + Hex("FFC8") + kFrameFields + kScan + kEnd, 64, Walk::Complete, 1},
        Case{"sof9-extended-arithmetic", kStart + Hex("FFC9") + kFrameFields + kScan + kEnd, 64, Walk::Arithmetic, 0},
        Case{"sof10-progressive-arithmetic", kStart + Hex("FFCA") + kFrameFields + kScan + kEnd, 64, Walk::Arithmetic,
             0},
        Case{"sof11-lossless-arithmetic", kStart + Hex("FFCB") + kFrameFields + kScan + kEnd, 64, Walk::Arithmetic, 0},
        Case{"dac-in-a-huffman-frame", kStart + kFrame + Hex("FFCC0004 0011") + kScan + kEnd, 64, Walk::Complete, 1},
        Case{"dac-after-the-last-scan", kStart + kFrame + kScan + Hex("55") + Hex("FFCC0004 0011") + kEnd, 64,
             Walk::Complete, 1},
        Case{"dac-before-an-arithmetic-frame", kStart + Hex("FFCC0004 0011") + Hex("FFC9") + kFrameFields + kScan + kEnd,
             64, Walk::Arithmetic, 0},
        Case{"sof13-differential-sequential-arithmetic", kStart + Hex("FFCD") + kFrameFields + kScan + kEnd, 64,
             Walk::Arithmetic, 0},
        Case{"sof14-differential-progressive-arithmetic", kStart + Hex("FFCE") + kFrameFields + kScan + kEnd, 64,
             Walk::Arithmetic, 0},
        Case{"sof15-differential-lossless-arithmetic", kStart + Hex("FFCF") + kFrameFields + kScan + kEnd, 64,
             Walk::Arithmetic, 0},
        Case{"hierarchical-arithmetic-frame-after-a-scan",
             kStart + kFrame + kScan + Hex("55") + Hex("FFCF") + kFrameFields + kScan + kEnd, 64, Walk::Arithmetic, 1},
        Case{"empty", QByteArray(), 64, Walk::NotJpeg, 0},
        Case{"one-byte", Hex("FF"), 64, Walk::NotJpeg, 0},
        Case{"a-gif", QByteArray("GIF89a\1\0\1\0"), 64, Walk::NotJpeg, 0}),
    [](const ::testing::TestParamInfo<Case>& info) {
        // GoogleTest takes only letters, digits and underscores in a parameter's name, so the
        // hyphens are replaced. Names must also differ after that: a-b and a_b in one table would
        // clash.
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

// What reaches the decoder: the segments it draws with. A comment, Exif (FFE1), an ICC profile
// (FFE2), Photoshop's (FFED) and an unknown application's (FFEF) go; JFIF (FFE0) and Adobe's
// colour transform (FFEE) stay.
const QByteArray kComment = Hex("FFFE0008") + "hello!";
// The length 0x0010 covers itself and 14 bytes, and the size is given again because of the zeros
// inside. Change the text and both numbers must follow.
const QByteArray kExif = Hex("FFE10010") + QByteArray("Exif\0\0MM\0\x2a\0\0\0\x08", 14);
// The length 0x000E is 14: two bytes of its own and the 12 given here. The name at the front
// decides that it stays, since the same marker with another name is dropped in the table below.
const QByteArray kAdobe = Hex("FFEE000E") + QByteArray("Adobe\0\x64\0\0\0\0\2", 12);
// A frame, one scan header and three bytes of data, without the start or the end of the image, so
// that a case can put segments on either side or leave the end off.
const QByteArray kBody = kFrame + kScan + Hex("123456");

// One stream, how its walk must end and the exact bytes that must be left. There is no limit field
// because the test uses 64 throughout.
struct KeptCase {
    const char* name;
    QByteArray bytes;
    Walk walk;
    // A Truncated walk still keeps what came before the cut, while TooManyScans, Malformed and
    // NotJpeg must leave this empty.
    QByteArray kept;
};

class Segments : public ::testing::TestWithParam<KeptCase> {};

TEST_P(Segments, ReachTheDecoderOnlyWhenTheyDraw)
{
    const KeptCase& c = GetParam();
    const Walked walked = KeepDrawingSegments(c.bytes, 64);
    EXPECT_EQ(int(walked.walk), int(c.walk)) << c.name;
    // Hex text makes a failure readable and shows the zero bytes too.
    EXPECT_EQ(walked.kept.toHex().toStdString(), c.kept.toHex().toStdString()) << c.name;
    // Both functions must count alike under the same limit, also when they refuse: the row with 65
    // scans must give the same number from each.
    EXPECT_EQ(walked.scans, CountScans(c.bytes, 64).scans) << c.name;
}

// In stray-byte-after-a-comment, taking out the comment alone would leave its fill bytes FFFF in
// front of D9, and the decoder would read an end of image before the scan. So the fill goes with
// the comment and D9 stays a stray byte. In name-beyond-its-segment each length of 4 leaves two
// bytes of content, JF and then IF; a name check that read past its segment could take the wrong
// bytes for a name. A cut comment goes whole, but a cut frame keeps the seven bytes it has.
INSTANTIATE_TEST_SUITE_P(
    Platform, Segments,
    ::testing::Values(
        KeptCase{"comment-and-application-segments-left-out",
                 kStart + kApp0 + kComment + kExif + Hex("FFE20006") + "ICC_" + Hex("FFED0005") + "8BI" +
                     Hex("FFEF0002") + kBody + kComment + kEnd,
                 Walk::Complete, kStart + kApp0 + kBody + kEnd},
        KeptCase{"adobe-colour-transform-kept", kStart + kAdobe + kComment + kBody + kEnd, Walk::Complete,
                 kStart + kAdobe + kBody + kEnd},
        KeptCase{"app14-of-another-name-left-out", kStart + Hex("FFEE0007") + "Other" + kBody + kEnd, Walk::Complete,
                 kStart + kBody + kEnd},
        KeptCase{"app0-jfif-extension-left-out", kStart + kApp0 + Hex("FFE00008") + QByteArray("JFXX\0\x10", 6) +
                                                     kBody + kEnd,
                 Walk::Complete, kStart + kApp0 + kBody + kEnd},
        KeptCase{"name-beyond-its-segment-is-not-its-name", kStart + Hex("FFE00004") + "JF" + Hex("FFE00004") + "IF" +
                                                               kBody + kEnd,
                 Walk::Complete, kStart + kBody + kEnd},
        KeptCase{"end-of-image-inside-a-comment-is-skipped", kStart + Hex("FFFE0006FFD9FFD9") + kBody + kEnd,
                 Walk::Complete, kStart + kBody + kEnd},
        KeptCase{"fill-bytes-before-a-comment-go-with-it", kStart + kFrame + Hex("FFFF") + kComment + kScan + kEnd,
                 Walk::Complete, kStart + kFrame + kScan + kEnd},
        KeptCase{"stray-byte-after-a-comment-does-not-become-a-marker",
                 kStart + kFrame + Hex("FFFF") + kComment + Hex("D9") + kScan + kEnd, Walk::Complete,
                 kStart + kFrame + Hex("D9") + kScan + kEnd},
        KeptCase{"stray-bytes-stay", kStart + kApp0 + Hex("0011") + kComment + kBody + kEnd, Walk::Complete,
                 kStart + kApp0 + Hex("0011") + kBody + kEnd},
        KeptCase{"dac-in-a-huffman-frame-kept", kStart + kFrame + Hex("FFCC0004 0011") + kComment + kScan + kEnd,
                 Walk::Complete, kStart + kFrame + Hex("FFCC0004 0011") + kScan + kEnd},
        KeptCase{"nothing-after-the-end-of-image", kStart + kBody + kEnd + kComment + "trailing", Walk::Complete,
                 kStart + kBody + kEnd},
        KeptCase{"cut-inside-the-scan-data-kept-as-cut", kStart + kComment + kBody, Walk::Truncated, kStart + kBody},
        KeptCase{"cut-inside-a-comment", kStart + kBody + kComment.left(6), Walk::Truncated,
                 kStart + kBody},
        KeptCase{"cut-inside-an-application-segment-length", kStart + kFrame + Hex("FFE1") + Hex("00"),
                 Walk::Truncated, kStart + kFrame},
        KeptCase{"cut-inside-a-drawing-segment-kept-as-cut", kStart + kComment + kFrame.left(7), Walk::Truncated,
                 kStart + kFrame.left(7)},
        KeptCase{"too-many-scans-keeps-nothing", kStart + kFrame + Repeat(kComment + kScan + Hex("55"), 65) + kEnd,
                 Walk::TooManyScans, {}},
        KeptCase{"malformed-keeps-nothing", kStart + kComment + Hex("FFE00001") + kEnd, Walk::Malformed, {}},
        KeptCase{"not-jpeg-keeps-nothing", QByteArray("GIF89a"), Walk::NotJpeg, {}}),
    [](const ::testing::TestParamInfo<KeptCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

// A picture ImageMagick writes, baseline or progressive (libjpeg's own progressive script).
QByteArray Magick(const QTemporaryDir& folder, bool progressive)
{
    // Two names let both pictures lie in one folder, and the .jpg ending tells ImageMagick which
    // format to write.
    const QString path = folder.path() + (progressive ? "/progressive.jpg" : "/baseline.jpg");
    // The gradient is drawn by ImageMagick itself, so no input picture is needed.
    QStringList arguments{"-size", "64x48", "gradient:red-blue"};
    // This has to come before the output path, because the setting must be in force when the
    // picture is written.
    if (progressive) arguments << "-interlace" << "Plane";
    arguments << path;
    QProcess convert;
    convert.start(PEXADU_CONVERT, arguments);
    // A program that does not start, runs past 60 seconds or exits with an error gives an empty
    // array. That is the one sign of failure, so the caller has to check for it.
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0) return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(JpegScans, RealPicturesCountTheirScans)
{
    QTemporaryDir folder;
    const QByteArray baseline = Magick(folder, false);
    const QByteArray progressive = Magick(folder, true);
    // These are asserts because the steps below cut the arrays by their sizes, which makes no
    // sense for an empty one.
    ASSERT_FALSE(baseline.isEmpty());
    ASSERT_FALSE(progressive.isEmpty());

    const ScanCount one = CountScans(baseline, 64);
    EXPECT_EQ(int(one.walk), int(Walk::Complete));
    EXPECT_EQ(one.scans, 1);
    const ScanCount ten = CountScans(progressive, 64);
    EXPECT_EQ(int(ten.walk), int(Walk::Complete));
    // libjpeg's progressive script has ten scans for a colour picture and fewer for a grey one, so
    // the number holds only while the gradient has colour.
    EXPECT_EQ(ten.scans, 10);

    // Its last scan again and again before the end of the image.
    const qsizetype last = progressive.lastIndexOf("\xFF\xDA");
    // lastIndexOf gives -1 when nothing is found. The last FF DA is a real scan header, since an
    // FF within the coded data is followed by 00 or a restart marker.
    ASSERT_GT(last, 0);
    // From the scan's marker up to the two bytes of the end of the image. With a size of 1000 and
    // the scan at 900, that is 98 bytes, 900 to 997.
    const QByteArray scan = progressive.mid(last, progressive.size() - 2 - last);
    // The old end is taken off first and a new one put behind the copies; left in the middle, it
    // would end the walk after the first ten scans.
    const QByteArray hostile = progressive.left(progressive.size() - 2) + Repeat(scan, 1000) + kEnd;
    const ScanCount many = CountScans(hostile, 64);
    EXPECT_EQ(int(many.walk), int(Walk::TooManyScans));
    EXPECT_EQ(many.scans, 65);
    // The same bytes under a high limit are walked to the end, 10 scans and 1000 copies, which
    // shows that the limit alone caused the refusal above.
    const ScanCount all = CountScans(hostile, 100000);
    EXPECT_EQ(int(all.walk), int(Walk::Complete));
    EXPECT_EQ(all.scans, 1010);
}

}  // namespace
}  // namespace pexadu::jpeg
