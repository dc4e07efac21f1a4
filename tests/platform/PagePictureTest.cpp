// A page's picture as the page views decode it. First the gate (the first bytes tell the format),
// the PNG chunk walk and the GIF block walk on small hand-made files whose names read like a
// checklist; then hostile pictures through the whole path, each of which must cost no more memory
// than its pixels (the process's peak resident size around the call, a countable bound) and
// keep none of its text, a GIF's decoder getting a file in the one form (support/GifOutputForm.h,
// a reader of its own); then banners made by ImageMagick, which must decode to the same pixels as
// Qt's own decoder gives on the untouched file. Every PNG the walk writes is read again by a
// reader of the tests' own (support/PngOutputForm.h).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/page/pictures/GifBlocks.h"
#include "platform/page/pictures/PagePicture.h"
#include "platform/page/pictures/PngChunks.h"
#include "support/CraftedPictures.h"
#include "support/GifOutputForm.h"
#include "support/PngOutputForm.h"

namespace pexadu {
namespace {

using namespace crafted;

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

QByteArray Repeat(const QByteArray& piece, int times)
{
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int k = 0; k < times; ++k) out += piece;
    return out;
}

// --- the gate --------------------------------------------------------------------------------------

struct FormatCase {
    const char* name;
    QByteArray head;
    PictureFormat format;
};

class FirstBytes : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FirstBytes, AloneTellTheFormat)
{
    EXPECT_EQ(int(PictureFormatOf(GetParam().head)), int(GetParam().format)) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Platform, FirstBytes,
    ::testing::Values(FormatCase{"jpeg", Hex("FFD8FFE000104A464946"), PictureFormat::Jpeg},
                      FormatCase{"jpeg-without-a-marker-after-soi", Hex("FFD80000"), PictureFormat::None},
                      FormatCase{"png", Hex("89504E470D0A1A0A0000000D"), PictureFormat::Png},
                      FormatCase{"png-signature-cut-off", Hex("89504E470D0A1A"), PictureFormat::None},
                      FormatCase{"png-signature-with-lf-for-crlf", Hex("89504E470A0A1A0A"), PictureFormat::None},
                      FormatCase{"gif87a", QByteArray("GIF87a\1\0"), PictureFormat::Gif},
                      FormatCase{"gif89a", QByteArray("GIF89a\1\0"), PictureFormat::Gif},
                      FormatCase{"gif88a", QByteArray("GIF88a\1\0"), PictureFormat::None},
                      FormatCase{"bmp", QByteArray("BM\x36\0\0\0"), PictureFormat::None},
                      FormatCase{"ico", Hex("000001000100"), PictureFormat::None},
                      FormatCase{"pbm", QByteArray("P1\n2 2\n"), PictureFormat::None},
                      FormatCase{"xpm", QByteArray("/* XPM */\n"), PictureFormat::None},
                      FormatCase{"svg", QByteArray("<svg xmlns="), PictureFormat::None},
                      FormatCase{"tiff", Hex("49492A00"), PictureFormat::None},
                      FormatCase{"webp", QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16), PictureFormat::None},
                      FormatCase{"empty", QByteArray(), PictureFormat::None}),
    [](const ::testing::TestParamInfo<FormatCase>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == '-') c = '_';
        return name;
    });

// --- the PNG walk ----------------------------------------------------------------------------------

const QByteArray kPngSignature = Hex("89504E470D0A1A0A");

// fields: bit depth, colour type, compression, filter and interlace method.
QByteArray Header(quint32 width, quint32 height, const char* fields = "0803000000")
{
    return PngChunk("IHDR", BigEndian32(width) + BigEndian32(height) + Hex(fields));
}

// A palette picture of 2 x 2 with a transparent entry, in two IDATs.
const QByteArray kHeader = Header(2, 2);
const QByteArray kPalette = PngChunk("PLTE", Hex("FF000000FF00"));
const QByteArray kTransparency = PngChunk("tRNS", Hex("00"));
const QByteArray kData = Deflated(Hex("000001000100"));
const QByteArray kData1 = PngChunk("IDAT", kData.left(4));
const QByteArray kData2 = PngChunk("IDAT", kData.mid(4));
const QByteArray kEndChunk = PngChunk("IEND", {});
const QByteArray kDrawing = kPalette + kTransparency + kData1 + kData2;

// The chunk types in a written PNG, in order, a run of IDATs named once.
QString Types(const QByteArray& png)
{
    QStringList types;
    for (qsizetype at = 8; at + 8 <= png.size();) {
        const QString type = QString::fromLatin1(png.mid(at + 4, 4));
        if (types.isEmpty() || type != "IDAT" || types.back() != "IDAT") types << type;
        at += 12 + qFromBigEndian<quint32>(png.constData() + at);
    }
    return types.join(' ');
}

// The data of a PNG's chunks of the type, in order: of its IDATs, its zlib stream.
QByteArray ChunkData(const QByteArray& png, const char* type = "IDAT")
{
    QByteArray data;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) == type) data += png.mid(at + 8, length);
        at += 12 + length;
    }
    return data;
}

// What a zlib stream inflates to (up to 16 MiB, or to where zlib stops).
QByteArray Inflate(const QByteArray& stream)
{
    QByteArray inflated;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return inflated;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
    z.avail_in = uInt(stream.size());
    int status = Z_OK;
    while (status == Z_OK && inflated.size() < (1 << 24)) {
        char out[1 << 16];
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = sizeof out;
        status = inflate(&z, Z_NO_FLUSH);
        inflated.append(out, qsizetype(sizeof out - z.avail_out));
    }
    inflateEnd(&z);
    return inflated;
}

// The data cut into `count` IDATs of near the same size.
QByteArray Idats(const QByteArray& data, int count)
{
    QByteArray chunks;
    for (int k = 0; k < count; ++k) {
        const qsizetype from = data.size() * k / count;
        chunks += PngChunk("IDAT", data.mid(from, data.size() * (k + 1) / count - from));
    }
    return chunks;
}

// The rows of the palette picture of 2 x 2: filter byte and two pixels each.
const QByteArray kRows = Hex("000001000100");

// A written PNG in the one form the gate writes (PngOutputForm.h), holding the rows the walk says,
// and walked again to the same bytes: what every test of the gate's PNGs holds them to.
void ExpectWrittenForm(const pngwalk::Walked& walked, const std::string& name)
{
    const pngform::Form form = pngform::ReadForm(walked.written);
    EXPECT_EQ(form.fault, "") << name;
    EXPECT_EQ(walked.inflatedBytes, form.rowBytes) << name;
    const pngwalk::Walked again = pngwalk::WriteAfresh(walked.written, 1024, 2 * 1024 * 1024);
    EXPECT_EQ(int(again.walk), int(pngwalk::Walk::Complete)) << name;
    EXPECT_TRUE(again.written == walked.written) << name << ": walked again, the written PNG changes";
}

struct PngCase {
    const char* name;
    QByteArray bytes;
    pngwalk::Walk walk;
    // The chunks written for the decoder.
    const char* written = "";
    qint64 maxPixels = 2 * 1024 * 1024;
    // Where it is not -1: the rows the written stream holds, in bytes, as the walk counts them and
    // as zlib inflates them: the bytes the file's own stream begins with.
    qint64 inflated = -1;
    // Where set: the data of the tRNS written, in hex.
    const char* transparency = nullptr;
    // Where not empty: the pixels Qt shows of the written file, row by row, as QImage::pixel gives
    // them; and whether Qt shows the untouched file so too.
    std::vector<QRgb> shows = {};
    bool asUntouched = false;
    // Where not 0: the walk is cancelled at that look at its cancel (it looks before each chunk,
    // row and block); it looks no more, and took a row at most for each look.
    int cancelledAt = 0;
    // Where not -1: the pixels the page is charged for the refused picture (its header's once its
    // rows' inflating has begun).
    qint64 charged = -1;
};

// The pixels Qt shows of a PNG, row by row.
std::vector<QRgb> PixelsOf(const QByteArray& png)
{
    const QImage image = QImage::fromData(png, "png");
    std::vector<QRgb> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) pixels.push_back(image.pixel(x, y));
    return pixels;
}

class PngChunks : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngChunks, AreWrittenAfreshOnlyWhenTheyDrawAndAreWhole)
{
    const PngCase& c = GetParam();
    int looks = 0;
    pngwalk::IsCancelled cancelled;
    if (c.cancelledAt > 0) cancelled = [&] { return ++looks >= c.cancelledAt; };
    const pngwalk::Walked walked = pngwalk::WriteAfresh(c.bytes, 1024, c.maxPixels, cancelled);
    EXPECT_EQ(int(walked.walk), int(c.walk)) << c.name;
    if (c.cancelledAt > 0) {
        EXPECT_EQ(looks, c.cancelledAt) << c.name << ": the walk went on past its cancel";
        EXPECT_GE(walked.rows, 1) << c.name;
        EXPECT_LE(walked.rows, c.cancelledAt) << c.name << ": rows taken without a look at the cancel";
    }
    if (!c.shows.empty()) {
        EXPECT_EQ(PixelsOf(walked.written), c.shows) << c.name;
        if (c.asUntouched) {
            EXPECT_EQ(PixelsOf(c.bytes), c.shows) << c.name << ": Qt shows the untouched file otherwise";
        }
    }
    EXPECT_EQ(Types(walked.written).toStdString(), c.written) << c.name;
    if (walked.walk == pngwalk::Walk::Complete) {
        EXPECT_TRUE(walked.written.startsWith(c.bytes.left(8 + 25))) << c.name;
        ExpectWrittenForm(walked, c.name);
    }
    if (c.inflated >= 0) {
        EXPECT_EQ(walked.inflatedBytes, c.inflated) << c.name;
        EXPECT_EQ(Inflate(ChunkData(walked.written)).toHex().toStdString(),
                  Inflate(ChunkData(c.bytes)).left(c.inflated).toHex().toStdString()) << c.name;
    }
    if (c.transparency) {
        EXPECT_EQ(ChunkData(walked.written, "tRNS").toHex().toStdString(), c.transparency) << c.name;
    }
    if (c.charged >= 0) {
        EXPECT_EQ(walked.refusedPixels, c.charged) << c.name;
    }
}

QByteArray BadCrc(QByteArray chunk)
{
    chunk[chunk.size() - 1] = char(chunk[chunk.size() - 1] ^ 1);
    return chunk;
}

// A picture of the header's fields whose rows are `rows` zero bytes, behind the chunks given.
QByteArray ZeroRows(quint32 width, quint32 height, const char* fields, qsizetype rows, const QByteArray& chunks = {})
{
    return kPngSignature + Header(width, height, fields) + chunks + PngChunk("IDAT", Deflated(QByteArray(rows, '\0'))) +
           kEndChunk;
}

INSTANTIATE_TEST_SUITE_P(
    Platform, PngChunks,
    ::testing::Values(
        PngCase{"drawing-chunks-only", kPngSignature + kHeader + kDrawing + kEndChunk, pngwalk::Walk::Complete,
                "IHDR PLTE tRNS IDAT IEND", 2 * 1024 * 1024, 6},
        PngCase{"texts-profiles-colour-and-unknown-chunks-left-out",
                kPngSignature + kHeader + PngChunk("gAMA", Hex("0000B18F")) + TextChunk(100) +
                    PngChunk("iTXt", QByteArray("k\0\1\0\0\0", 6) + Deflated("text")) +
                    PngChunk("iCCP", QByteArray("p\0\0", 3) + Deflated("profile")) + PngChunk("sRGB", Hex("00")) +
                    kPalette + kTransparency + PngChunk("prVt", "x") + kData1 + kData2 +
                    PngChunk("tEXt", QByteArray("Title\0AD", 8)) + kEndChunk,
                pngwalk::Walk::Complete, "IHDR PLTE tRNS IDAT IEND"},
        PngCase{"nothing-after-iend", kPngSignature + kHeader + kDrawing + kEndChunk + TextChunk(100),
                pngwalk::Walk::Complete, "IHDR PLTE tRNS IDAT IEND"},
        PngCase{"bad-crc-in-a-drawing-chunk", kPngSignature + kHeader + kPalette + BadCrc(kData1) + kEndChunk,
                pngwalk::Walk::BadChecksum},
        PngCase{"bad-crc-in-a-chunk-left-out",
                kPngSignature + kHeader + BadCrc(PngChunk("tEXt", QByteArray("a\0b", 3))) + kDrawing + kEndChunk,
                pngwalk::Walk::BadChecksum},
        PngCase{"bad-crc-in-the-header", kPngSignature + BadCrc(kHeader) + kDrawing + kEndChunk,
                pngwalk::Walk::BadChecksum},
        PngCase{"chunk-cut-inside-its-crc", kPngSignature + kHeader + kPalette + kData1.left(kData1.size() - 1),
                pngwalk::Walk::Truncated},
        PngCase{"chunk-cut-inside-its-length", kPngSignature + kHeader + Hex("000000"), pngwalk::Walk::Truncated},
        PngCase{"chunk-length-past-the-end", kPngSignature + kHeader + Hex("7FFFFFF0") + "IDAT" + Hex("00000000"),
                pngwalk::Walk::Truncated},
        PngCase{"chunk-length-over-two-to-the-31", kPngSignature + kHeader + Hex("80000001") + "IDAT" + Hex("00000000"),
                pngwalk::Walk::Malformed},
        // Refused for the file's frame after its rows were inflated: charged the header's pixels.
        PngCase{.name = "no-iend", .bytes = kPngSignature + kHeader + kDrawing, .walk = pngwalk::Walk::Truncated,
                .charged = 4},
        PngCase{.name = "chunk-after-the-rows-cut-short",
                .bytes = kPngSignature + kHeader + kDrawing +
                         PngChunk("tEXt", QByteArray("Title\0an advert", 15)).left(20),
                .walk = pngwalk::Walk::Truncated,
                .charged = 4},
        PngCase{.name = "bad-crc-after-the-rows",
                .bytes = kPngSignature + kHeader + kDrawing + BadCrc(kEndChunk),
                .walk = pngwalk::Walk::BadChecksum,
                .charged = 4},
        PngCase{.name = "chunk-length-over-two-to-the-31-after-the-rows",
                .bytes = kPngSignature + kHeader + kDrawing + Hex("80000001") + "IEND" + Hex("00000000"),
                .walk = pngwalk::Walk::Malformed,
                .charged = 4},
        PngCase{.name = "type-not-four-letters-after-the-rows",
                .bytes = kPngSignature + kHeader + kDrawing + PngChunk("pr1t", "x") + kEndChunk,
                .walk = pngwalk::Walk::Malformed,
                .charged = 4},
        PngCase{.name = "second-header-after-the-rows",
                .bytes = kPngSignature + kHeader + kDrawing + kHeader + kEndChunk,
                .walk = pngwalk::Walk::Malformed,
                .charged = 4},
        PngCase{.name = "second-plte-after-the-rows",
                .bytes = kPngSignature + kHeader + kDrawing + kPalette + kEndChunk,
                .walk = pngwalk::Walk::BadPalette,
                .charged = 4},
        PngCase{.name = "too-many-chunks-after-the-rows",
                .bytes = kPngSignature + kHeader + kDrawing + Repeat(PngChunk("tEXt", QByteArray("a\0b", 3)), 4096) +
                         kEndChunk,
                .walk = pngwalk::Walk::TooManyChunks,
                .charged = 4},
        PngCase{"signature-only", kPngSignature, pngwalk::Walk::Truncated},
        PngCase{"first-chunk-not-the-header", kPngSignature + kPalette + kHeader + kData1 + kData2 + kEndChunk,
                pngwalk::Walk::NoHeader},
        PngCase{"header-of-twelve-bytes", kPngSignature + PngChunk("IHDR", kHeader.mid(8, 12)) + kEndChunk,
                pngwalk::Walk::NoHeader},
        PngCase{"second-header", kPngSignature + kHeader + kPalette + kHeader + kData1 + kData2 + kEndChunk,
                pngwalk::Walk::Malformed},
        PngCase{"type-not-four-letters", kPngSignature + kHeader + PngChunk("pr1t", "x") + kDrawing + kEndChunk,
                pngwalk::Walk::Malformed},
        // The written stream's stored blocks carry 65,535 bytes of rows each: 255 rows of 257 bytes
        // fill one, 256 rows of 256 bytes open a second for their last byte.
        PngCase{"rows-of-65535-bytes-at-the-stored-blocks-bound", ZeroRows(64, 255, "0806000000", 65535),
                pngwalk::Walk::Complete, "IHDR IDAT IEND", 2 * 1024 * 1024, 65535},
        PngCase{"rows-of-65536-bytes-one-past-the-stored-blocks-bound", ZeroRows(255, 256, "0800000000", 65536),
                pngwalk::Walk::Complete, "IHDR IDAT IEND", 2 * 1024 * 1024, 65536},
        PngCase{"side-at-the-limit", ZeroRows(1024, 1, "0803000000", 1025, kPalette), pngwalk::Walk::Complete,
                "IHDR PLTE IDAT IEND", 2 * 1024 * 1024, 1025},
        PngCase{"width-over-the-limit", kPngSignature + Header(1025, 1) + kEndChunk, pngwalk::Walk::TooLarge},
        PngCase{"height-over-the-limit", kPngSignature + Header(1, 1025) + kEndChunk, pngwalk::Walk::TooLarge},
        PngCase{"width-of-two-to-the-32-less-one", kPngSignature + Header(0xFFFFFFFF, 1) + kEndChunk,
                pngwalk::Walk::TooLarge},
        PngCase{"height-zero", kPngSignature + Header(2, 0) + kEndChunk, pngwalk::Walk::TooLarge},
        PngCase{"pixels-at-the-budget", ZeroRows(1000, 1000, "0803000000", 1000 * 1001, kPalette),
                pngwalk::Walk::Complete, "IHDR PLTE IDAT IEND", 1000 * 1000},
        PngCase{"pixels-one-over-the-budget", kPngSignature + Header(1000, 1000) + kEndChunk,
                pngwalk::Walk::OverBudget, "", 1000 * 1000 - 1},
        PngCase{"chunks-at-the-cap", kPngSignature + kHeader + Repeat(PngChunk("prVt", {}), 4090) + kDrawing + kEndChunk,
                pngwalk::Walk::Complete, "IHDR PLTE tRNS IDAT IEND"},
        PngCase{"chunks-one-over-the-cap",
                kPngSignature + kHeader + Repeat(PngChunk("prVt", {}), 4091) + kDrawing + kEndChunk,
                pngwalk::Walk::TooManyChunks},
        PngCase{"no-idat-refused", kPngSignature + kHeader + kPalette + kEndChunk, pngwalk::Walk::StreamShort},
        PngCase{"stream-one-byte-past-the-rows-written-to-the-rows",
                kPngSignature + kHeader + kPalette + Idats(Deflated(kRows + Hex("00")), 2) + kEndChunk,
                pngwalk::Walk::Complete, "IHDR PLTE IDAT IEND", 2 * 1024 * 1024, 6},
        PngCase{"stream-with-surplus-spread-over-forty-idats-written-to-the-rows",
                kPngSignature + kHeader + kPalette + Idats(Deflated(kRows + QByteArray(100000, '\0')), 40) + kEndChunk,
                pngwalk::Walk::Complete, "IHDR PLTE IDAT IEND", 2 * 1024 * 1024, 6},
        PngCase{"bytes-after-the-stream-end-left-out",
                kPngSignature + kHeader + kPalette + PngChunk("IDAT", kData + "surplus") + PngChunk("IDAT", "more") +
                    kEndChunk,
                pngwalk::Walk::Complete, "IHDR PLTE IDAT IEND", 2 * 1024 * 1024, 6},
        PngCase{"second-zlib-stream-left-out",
                kPngSignature + kHeader + kPalette + PngChunk("IDAT", kData) +
                    Idats(Deflated(QByteArray(100000, 'a')), 3) + kEndChunk,
                pngwalk::Walk::Complete, "IHDR PLTE IDAT IEND", 2 * 1024 * 1024, 6},
        PngCase{"stream-without-its-check-value-written-whole",
                kPngSignature + kHeader + kPalette + PngChunk("IDAT", kData.chopped(4)) + kEndChunk,
                pngwalk::Walk::Complete, "IHDR PLTE IDAT IEND", 2 * 1024 * 1024, 6},
        PngCase{"stream-short-of-the-rows-refused",
                kPngSignature + kHeader + kPalette + PngChunk("IDAT", Deflated(kRows.left(5))) + kEndChunk,
                pngwalk::Walk::StreamShort},
        PngCase{"stream-that-stops-before-the-rows-refused", kPngSignature + kHeader + kPalette + kData1 + kEndChunk,
                pngwalk::Walk::StreamShort},
        PngCase{"damaged-stream-refused",
                kPngSignature + kHeader + kPalette + PngChunk("IDAT", kData.left(2) + Hex("FFFFFFFF")) +
                    PngChunk("IDAT", kData) + kEndChunk,
                pngwalk::Walk::StreamDamaged},
        PngCase{"preset-dictionary-refused",
                kPngSignature + kHeader + kPalette + PngChunk("IDAT", Hex("782000000001") + kData.mid(2)) + kEndChunk,
                pngwalk::Walk::StreamDamaged},
        PngCase{"window-over-32-kib-refused",
                kPngSignature + kHeader + kPalette + PngChunk("IDAT", Hex("881C") + kData.mid(2)) + kEndChunk,
                pngwalk::Walk::StreamDamaged},
        PngCase{"zlib-header-of-a-256-byte-window-inflated-with-the-largest", WindowPng(0), pngwalk::Walk::Complete,
                "IHDR IDAT IEND", 2 * 1024 * 1024, 48 * 193},
        PngCase{"filter-type-four-written-as-read",
                kPngSignature + kHeader + kPalette + PngChunk("IDAT", Deflated(Hex("040001040100"))) + kEndChunk,
                pngwalk::Walk::Complete, "IHDR PLTE IDAT IEND", 2 * 1024 * 1024, 6},
        PngCase{"filter-type-five-refused",
                kPngSignature + kHeader + kPalette + PngChunk("IDAT", Deflated(Hex("000001050100"))) + kEndChunk,
                pngwalk::Walk::StreamDamaged},
        PngCase{"idats-parted-by-another-drawing-chunk-refused",
                kPngSignature + kHeader + kPalette + kData1 + kTransparency + kData2 + kEndChunk,
                pngwalk::Walk::StreamShort},
        PngCase{"idats-parted-by-a-chunk-left-out-refused",
                kPngSignature + kHeader + kPalette + kData1 + PngChunk("tEXt", QByteArray("a\0b", 3)) + kData2 +
                    kEndChunk,
                pngwalk::Walk::StreamShort},
        PngCase{"idats-after-the-rows-and-another-chunk-left-out",
                kPngSignature + kHeader + kPalette + PngChunk("IDAT", kData) + PngChunk("tEXt", QByteArray("a\0b", 3)) +
                    PngChunk("IDAT", kData) + kEndChunk,
                pngwalk::Walk::Complete, "IHDR PLTE IDAT IEND", 2 * 1024 * 1024, 6},
        // The bound on the walk's own inflating (PngRows.cpp), at its edges. 1 x 1 in 8-bit RGBA has
        // 5 bytes of rows in one row: 10 blocks, 2 tables; 4 x 4 has 68 bytes in 4 rows: 456 bytes of
        // input, 2 tables; 64 x 64 has 16,448 bytes in 64 rows: 140 blocks, 66 tables.
        PngCase{"two-tables-ahead-of-one-pixel-written", PngOfEmptyBlocks(1, 1, EmptyBlock::Dynamic, 2),
                pngwalk::Walk::Complete, "IHDR IDAT IEND", 2 * 1024 * 1024, 5},
        PngCase{"three-tables-ahead-of-one-pixel-refused", PngOfEmptyBlocks(1, 1, EmptyBlock::Dynamic, 3),
                pngwalk::Walk::StreamCostly},
        PngCase{"nine-empty-fixed-blocks-ahead-of-one-pixel-written", PngOfEmptyBlocks(1, 1, EmptyBlock::Fixed, 9),
                pngwalk::Walk::Complete, "IHDR IDAT IEND", 2 * 1024 * 1024, 5},
        PngCase{"ten-empty-fixed-blocks-ahead-of-one-pixel-refused", PngOfEmptyBlocks(1, 1, EmptyBlock::Fixed, 10),
                pngwalk::Walk::StreamCostly},
        PngCase{"a-table-of-the-longest-header-ahead-of-4-x-4-written",
                PngOfEmptyBlocks(4, 4, EmptyBlock::LongDynamic, 1), pngwalk::Walk::Complete, "IHDR IDAT IEND",
                2 * 1024 * 1024, 68},
        PngCase{"two-tables-of-the-longest-header-ahead-of-4-x-4-refused-for-their-input",
                PngOfEmptyBlocks(4, 4, EmptyBlock::LongDynamic, 2), pngwalk::Walk::StreamCostly},
        PngCase{"sixty-six-tables-ahead-of-64-x-64-written", PngOfEmptyBlocks(64, 64, EmptyBlock::Dynamic, 66),
                pngwalk::Walk::Complete, "IHDR IDAT IEND", 2 * 1024 * 1024, 16448},
        PngCase{"sixty-seven-tables-ahead-of-64-x-64-refused", PngOfEmptyBlocks(64, 64, EmptyBlock::Dynamic, 67),
                pngwalk::Walk::StreamCostly},
        PngCase{"139-empty-fixed-blocks-ahead-of-64-x-64-written", PngOfEmptyBlocks(64, 64, EmptyBlock::Fixed, 139),
                pngwalk::Walk::Complete, "IHDR IDAT IEND", 2 * 1024 * 1024, 16448},
        PngCase{"140-empty-fixed-blocks-ahead-of-64-x-64-refused", PngOfEmptyBlocks(64, 64, EmptyBlock::Fixed, 140),
                pngwalk::Walk::StreamCostly},
        PngCase{"empty-blocks-after-the-rows-never-inflated",
                PngOfEmptyBlocks(1, 1, EmptyBlock::Dynamic, 2000, true), pngwalk::Walk::Complete, "IHDR IDAT IEND",
                2 * 1024 * 1024, 5},
        // Palettes and transparency as libpng takes them.
        PngCase{"palette-picture-without-plte-refused", kPngSignature + kHeader + kData1 + kData2 + kEndChunk,
                pngwalk::Walk::BadPalette},
        PngCase{"plte-after-the-idats-of-a-palette-picture-refused",
                kPngSignature + kHeader + PngChunk("IDAT", kData) + kPalette + kEndChunk, pngwalk::Walk::BadPalette},
        PngCase{"second-plte-refused", kPngSignature + kHeader + kPalette + kPalette + kData1 + kData2 + kEndChunk,
                pngwalk::Walk::BadPalette},
        // libpng drops a palette's tRNS before its PLTE as out of place: the colours show opaque.
        PngCase{.name = "trns-before-the-plte-of-a-palette-picture-left-out",
                .bytes = kPngSignature + kHeader + kTransparency + kPalette + kData1 + kData2 + kEndChunk,
                .walk = pngwalk::Walk::Complete,
                .written = "IHDR PLTE IDAT IEND",
                .shows = {0xFFFF0000, 0xFF00FF00, 0xFF00FF00, 0xFFFF0000},
                .asUntouched = true},
        // libpng ignores a grey picture's PLTE, and a second one after it it refuses.
        PngCase{.name = "plte-in-a-grey-picture-left-out",
                .bytes = ZeroRows(2, 2, "0800000000", 6, kPalette),
                .walk = pngwalk::Walk::Complete,
                .written = "IHDR IDAT IEND",
                .shows = {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000},
                .asUntouched = true},
        PngCase{.name = "plte-in-a-grey-and-alpha-picture-left-out",
                .bytes = ZeroRows(2, 2, "0804000000", 10, kPalette),
                .walk = pngwalk::Walk::Complete,
                .written = "IHDR IDAT IEND",
                .shows = {0x00000000, 0x00000000, 0x00000000, 0x00000000},
                .asUntouched = true},
        PngCase{"second-plte-in-a-grey-picture-refused", ZeroRows(2, 2, "0800000000", 6, kPalette + kPalette),
                pngwalk::Walk::BadPalette},
        PngCase{"plte-of-a-length-not-a-multiple-of-three-refused",
                ZeroRows(2, 2, "0803000000", 6, PngChunk("PLTE", Hex("FF000000"))), pngwalk::Walk::BadPalette},
        PngCase{"plte-of-no-entries-refused", ZeroRows(2, 2, "0803000000", 6, PngChunk("PLTE", {})),
                pngwalk::Walk::BadPalette},
        PngCase{"plte-of-257-entries-refused",
                ZeroRows(2, 2, "0803000000", 6, PngChunk("PLTE", QByteArray(3 * 257, '\x40'))),
                pngwalk::Walk::BadPalette},
        PngCase{"plte-of-more-entries-than-its-depth-names-written-with-those-it-names",
                ZeroRows(2, 2, "0103000000", 4, PngChunk("PLTE", Hex("FF000000FF000000FF"))),
                pngwalk::Walk::Complete, "IHDR PLTE IDAT IEND", 2 * 1024 * 1024, 4},
        PngCase{"plte-of-an-rgb-picture-left-out", ZeroRows(1, 1, "0802000000", 4, kPalette), pngwalk::Walk::Complete,
                "IHDR IDAT IEND", 2 * 1024 * 1024, 4},
        // An RGB picture's PLTE drops the transparent colour before it in libpng, which Qt then reads
        // with its rows out of step (a quarter of each row not from the file): the written file
        // shows the colours libpng read.
        PngCase{.name = "trns-of-an-8-bit-rgb-picture-dropped-by-a-plte-after-it",
                .bytes = kPngSignature + Header(2, 1, "0802000000") + PngChunk("tRNS", Hex("000100020003")) +
                         kPalette + PngChunk("IDAT", Deflated(Hex("000102030A141E"))) + kEndChunk,
                .walk = pngwalk::Walk::Complete,
                .written = "IHDR IDAT IEND",
                .shows = {0xFF010203, 0xFF0A141E}},
        PngCase{"plte-of-no-entries-in-an-rgb-picture-refused", ZeroRows(1, 1, "0802000000", 4, PngChunk("PLTE", {})),
                pngwalk::Walk::BadPalette},
        PngCase{"plte-of-an-rgb-picture-after-its-idats-left-out",
                kPngSignature + Header(1, 1, "0802000000") + PngChunk("IDAT", Deflated(QByteArray(4, '\0'))) +
                    kPalette + kEndChunk,
                pngwalk::Walk::Complete, "IHDR IDAT IEND", 2 * 1024 * 1024, 4},
        PngCase{"trns-of-a-grey-picture-kept", ZeroRows(2, 1, "0800000000", 3, PngChunk("tRNS", Hex("0012"))),
                pngwalk::Walk::Complete, "IHDR tRNS IDAT IEND", 2 * 1024 * 1024, 3},
        PngCase{"trns-of-an-8-bit-rgb-picture-kept",
                ZeroRows(1, 1, "0802000000", 4, PngChunk("tRNS", Hex("000100020003"))), pngwalk::Walk::Complete,
                "IHDR tRNS IDAT IEND", 2 * 1024 * 1024, 4},
        PngCase{"trns-of-a-wrong-length-left-out", ZeroRows(2, 1, "0800000000", 3, PngChunk("tRNS", Hex("12"))),
                pngwalk::Walk::Complete, "IHDR IDAT IEND", 2 * 1024 * 1024, 3},
        PngCase{"trns-longer-than-the-palette-left-out",
                kPngSignature + kHeader + kPalette + PngChunk("tRNS", Hex("000000")) + kData1 + kData2 + kEndChunk,
                pngwalk::Walk::Complete, "IHDR PLTE IDAT IEND"},
        PngCase{"trns-of-a-picture-with-alpha-left-out",
                ZeroRows(1, 1, "0806000000", 5, PngChunk("tRNS", Hex("000100020003"))), pngwalk::Walk::Complete,
                "IHDR IDAT IEND", 2 * 1024 * 1024, 5},
        PngCase{"trns-after-the-idats-left-out",
                kPngSignature + kHeader + kPalette + PngChunk("IDAT", kData) + kTransparency + kEndChunk,
                pngwalk::Walk::Complete, "IHDR PLTE IDAT IEND"},
        PngCase{"second-trns-left-out",
                kPngSignature + kHeader + kPalette + kTransparency + PngChunk("tRNS", Hex("0000")) + kData1 + kData2 +
                    kEndChunk,
                pngwalk::Walk::Complete, "IHDR PLTE tRNS IDAT IEND", 2 * 1024 * 1024, 6, "00"},
        // A cancel heeded within a row, here of a 16-bit RGB picture with a transparent colour.
        PngCase{.name = "cancelled-amid-the-rows",
                .bytes = PatternPng(64, 64, 16, 2, 64, PngChunk("tRNS", Hex("000700010203"))),
                .walk = pngwalk::Walk::Cancelled,
                .cancelledAt = 40},
        // The rows' need by depth, colour type and interlacing.
        PngCase{"adam7-stream-at-its-passes-need",
                kPngSignature + Header(3, 3, "0802000001") + PngChunk("IDAT", Deflated(QByteArray(33, '\0'))) +
                    kEndChunk,
                pngwalk::Walk::Complete, "IHDR IDAT IEND", 2 * 1024 * 1024, 33},
        PngCase{"adam7-stream-one-byte-past-its-passes-need-written-to-them",
                kPngSignature + Header(3, 3, "0802000001") + PngChunk("IDAT", Deflated(QByteArray(34, '\0'))) +
                    kEndChunk,
                pngwalk::Walk::Complete, "IHDR IDAT IEND", 2 * 1024 * 1024, 33},
        PngCase{"adam7-stream-one-byte-short-of-its-passes-need-refused",
                kPngSignature + Header(3, 3, "0802000001") + PngChunk("IDAT", Deflated(QByteArray(32, '\0'))) +
                    kEndChunk,
                pngwalk::Walk::StreamShort},
        PngCase{"one-bit-grey-rows-round-up-to-a-byte",
                kPngSignature + Header(3, 3, "0100000000") + PngChunk("IDAT", Deflated(QByteArray(7, '\0'))) +
                    kEndChunk,
                pngwalk::Walk::Complete, "IHDR IDAT IEND", 2 * 1024 * 1024, 6},
        PngCase{"one-bit-grey-adam7-passes",
                kPngSignature + Header(3, 3, "0100000001") + PngChunk("IDAT", Deflated(QByteArray(13, '\0'))) +
                    kEndChunk,
                pngwalk::Walk::Complete, "IHDR IDAT IEND", 2 * 1024 * 1024, 12},
        PngCase{"sixteen-bit-rgba-rows",
                kPngSignature + Header(2, 1, "1006000000") + PngChunk("IDAT", Deflated(QByteArray(18, '\0'))) +
                    kEndChunk,
                pngwalk::Walk::Complete, "IHDR IDAT IEND", 2 * 1024 * 1024, 17},
        PngCase{"bit-depth-its-colour-type-does-not-allow", kPngSignature + Header(2, 2, "1003000000") + kEndChunk,
                pngwalk::Walk::NoHeader},
        PngCase{"unknown-filter-method", kPngSignature + Header(2, 2, "0803000100") + kEndChunk,
                pngwalk::Walk::NoHeader},
        PngCase{"unknown-interlace-method", kPngSignature + Header(2, 2, "0803000002") + kEndChunk,
                pngwalk::Walk::NoHeader},
        PngCase{"not-png", QByteArray("GIF89a\1\0\1\0"), pngwalk::Walk::NotPng},
        PngCase{"empty", QByteArray(), pngwalk::Walk::NotPng}),
    [](const ::testing::TestParamInfo<PngCase>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == '-') c = '_';
        return name;
    });

// --- the GIF walk ----------------------------------------------------------------------------------

// A GIF of 1 x 1 with a colour table of two entries; its one image and a graphic control
// extension that makes entry 1 transparent.
const QByteArray kGifHead = QByteArray("GIF89a") + Hex("01000100800000") + Hex("000000FFFFFF");
const QByteArray kControl = Hex("21F9040100000100");
const QByteArray kImage = Hex("2C000000000100010000") + Hex("0202440100");
const QByteArray kTrailer = Hex("3B");
const QByteArray kNetscape = Hex("21FF0B") + "NETSCAPE2.0" + Hex("0301000000");
const QByteArray kPlainText = Hex("21010C") + Hex("000000000800080008080100") + Hex("02") + "AD" + Hex("00");

struct GifCase {
    const char* name;
    QByteArray bytes;
    gifwalk::Walk walk;
    // What reaches the decoder.
    QByteArray written;
    // The pixels the first image's passed codes make.
    qint64 codePixels;
};

class GifBlocks : public ::testing::TestWithParam<GifCase> {};

TEST_P(GifBlocks, AreWrittenAfreshOnlyWhenTheyDraw)
{
    const GifCase& c = GetParam();
    // A copy of exactly the file's size, so that a read past its end is a read past the buffer.
    const auto exact = std::make_unique<char[]>(std::size_t(c.bytes.size()));
    std::memcpy(exact.get(), c.bytes.constData(), std::size_t(c.bytes.size()));
    const gifwalk::Walked walked = gifwalk::WriteAfresh(QByteArrayView(exact.get(), c.bytes.size()));
    EXPECT_EQ(int(walked.walk), int(c.walk)) << c.name;
    EXPECT_EQ(walked.written.toHex().toStdString(), c.written.toHex().toStdString()) << c.name;
    EXPECT_EQ(walked.codePixels, c.codePixels) << c.name;
    EXPECT_EQ(gifwalk::CodePixels(walked.written), c.codePixels) << c.name;
    // What is written is in the one form, and a walk of it writes it again.
    const gifform::Form form = gifform::Read(walked.written);
    EXPECT_EQ(form.fault, "") << c.name;
    EXPECT_EQ(form.codePixels, c.codePixels) << c.name;
    EXPECT_EQ(gifwalk::WriteAfresh(walked.written).written.toHex().toStdString(), walked.written.toHex().toStdString())
        << c.name;
}

// LZW codes of code size 2: the roots 0 to 3, the clear and end codes, then the table's entries.
constexpr int kClear = 4;
constexpr int kEnd = 5;

using Codes = std::vector<int>;

Codes operator+(Codes a, const Codes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Codes Times(int code, int times) { return Codes(std::size_t(times), code); }

// A clear code, a root, and each entry the moment it is made (its string the one before and its
// own first pixel: 2, 3, ... 4,091 pixels), up to the table's last; then the last `again` times.
Codes LongestStrings(int again)
{
    Codes codes{kClear, 0};
    for (int code = 6; code < 4096; ++code) codes.push_back(code);
    return codes + Times(4095, again);
}

// An image of 2 x 2 on a screen of 2 x 2, of the codes.
QByteArray TwoByTwo(const Codes& codes) { return GifOfCodes(2, 2, 0, 0, 2, 2, codes); }

INSTANTIATE_TEST_SUITE_P(
    Platform, GifBlocks,
    ::testing::Values(
        GifCase{"control-and-image-kept", kGifHead + kControl + kImage + kTrailer, gifwalk::Walk::Complete,
                kGifHead + kControl + kImage + kTrailer, 1},
        GifCase{"comment-application-plain-text-and-unknown-left-out",
                kGifHead + GifExtension('\xFE', "made by hand") + kNetscape + kControl +
                    kPlainText + kImage +
                    GifExtension('\x99', "?") + kTrailer,
                gifwalk::Walk::Complete, kGifHead + kControl + kImage + kTrailer, 1},
        GifCase{"a-megabyte-of-comment-left-out",
                kGifHead + GifExtension('\xFE', QByteArray(1 << 20, 'c')) + kImage + kTrailer,
                gifwalk::Walk::Complete, kGifHead + kImage + kTrailer, 1},
        GifCase{"a-megabyte-of-application-data-left-out",
                kGifHead + GifExtension('\xFF', "XMP DataXMP" + QByteArray(1 << 20, 'x')) + kImage + kTrailer,
                gifwalk::Walk::Complete, kGifHead + kImage + kTrailer, 1},
        GifCase{"second-frame-and-its-control-left-out", kGifHead + kControl + kImage + kControl + kImage + kTrailer,
                gifwalk::Walk::Complete, kGifHead + kControl + kImage + kTrailer, 1},
        // The control block: one of 4 bytes, written with its transparency alone; any other dropped.
        GifCase{"control-written-with-its-transparency-alone",
                kGifHead + Hex("21F9041F6400010341424300") + kImage + kTrailer, gifwalk::Walk::Complete,
                kGifHead + kControl + kImage + kTrailer, 1},
        GifCase{"control-without-transparency-not-written", kGifHead + Hex("21F9040C64000000") + kImage + kTrailer,
                gifwalk::Walk::Complete, kGifHead + kImage + kTrailer, 1},
        GifCase{"the-last-control-of-four-decides", kGifHead + kControl + Hex("21F9040000000000") + kImage + kTrailer,
                gifwalk::Walk::Complete, kGifHead + kImage + kTrailer, 1},
        GifCase{"control-of-an-empty-block-dropped", kGifHead + Hex("21F900") + kImage + kTrailer,
                gifwalk::Walk::Complete, kGifHead + kImage + kTrailer, 1},
        GifCase{"control-blocks-of-three-and-five-dropped",
                kGifHead + Hex("21F90301000000") + Hex("21F905010000010000") + kImage + kTrailer,
                gifwalk::Walk::Complete, kGifHead + kImage + kTrailer, 1},
        GifCase{"a-dropped-control-changes-nothing-of-the-one-before", kGifHead + kControl + Hex("21F900") + kImage + kTrailer,
                gifwalk::Walk::Complete, kGifHead + kControl + kImage + kTrailer, 1},
        GifCase{"a-control-read-one-byte-apart-by-qt-dropped-with-what-it-hides", GifOfMisreadControl(1024),
                gifwalk::Walk::Complete, GifOfCodes(1, 1, 0, 0, 1, 1, {kClear, 0, kEnd}), 1},
        GifCase{"a-control-makes-a-gif87a-a-gif89a", QByteArray("GIF87a") + kGifHead.mid(6) + kControl + kImage + kTrailer,
                gifwalk::Walk::Complete, kGifHead + kControl + kImage + kTrailer, 1},
        GifCase{"screen-and-descriptor-flags-kept-to-what-draws",
                QByteArray("GIF89a") + Hex("01000100F80131") + Hex("000000FFFFFF") + Hex("2C000000000100010078") +
                    Hex("0202440100") + kTrailer,
                gifwalk::Walk::Complete,
                QByteArray("GIF89a") + Hex("01000100800100") + Hex("000000FFFFFF") + Hex("2C000000000100010040") +
                    Hex("0202440100") + kTrailer,
                1},
        GifCase{"no-global-colour-table-its-size-kept", QByteArray("GIF87a") + Hex("01000100070000") + kImage + kTrailer,
                gifwalk::Walk::Complete, QByteArray("GIF87a") + Hex("01000100070000") + kImage + kTrailer, 1},
        GifCase{"local-colour-table-kept", kGifHead + Hex("2C000000000100010080") + Hex("000000FFFFFF") +
                                               Hex("0202440100") + kTrailer,
                gifwalk::Walk::Complete,
                kGifHead + Hex("2C000000000100010080") + Hex("000000FFFFFF") + Hex("0202440100") + kTrailer, 1},
        GifCase{"cut-inside-a-comment", kGifHead + kImage + GifExtension('\xFE', "long comment").left(8),
                gifwalk::Walk::Truncated, kGifHead + kImage + kTrailer, 1},
        GifCase{"cut-inside-the-image-data-ended-after-its-whole-codes", kGifHead + kControl + kImage.left(13),
                gifwalk::Walk::Truncated, kGifHead + kControl + kImage + kTrailer, 1},
        GifCase{"cut-right-after-the-data-s-first-length-writes-nothing", kGifHead + kControl + kImage.left(12),
                gifwalk::Walk::Truncated, {}, 0},
        GifCase{"cut-before-the-code-size-writes-nothing", kGifHead + kImage.left(10), gifwalk::Walk::Truncated, {}, 0},
        GifCase{"cut-inside-the-colour-table-writes-nothing", kGifHead.left(15), gifwalk::Walk::Truncated, {}, 0},
        GifCase{"sub-block-length-past-the-end", kGifHead + Hex("21FE") + Hex("FF") + "short", gifwalk::Walk::Truncated,
                {}, 0},
        GifCase{"no-trailer", kGifHead + kImage, gifwalk::Walk::Truncated, kGifHead + kImage + kTrailer, 1},
        GifCase{"stray-byte-ends-the-walk", kGifHead + kImage + Hex("00") + GifExtension('\xFE', "after"),
                gifwalk::Walk::StrayByte, kGifHead + kImage + kTrailer, 1},
        GifCase{"blocks-at-the-cap", kGifHead + Repeat(kControl, 4095) + kImage + kTrailer, gifwalk::Walk::Complete,
                kGifHead + kControl + kImage + kTrailer, 1},
        GifCase{"blocks-one-over-the-cap", kGifHead + Repeat(GifExtension('\xFE', "c"), 4096) + kImage + kTrailer,
                gifwalk::Walk::TooManyBlocks, {}, 0},
        GifCase{"not-gif", QByteArray("GIF88a") + kGifHead.mid(6) + kImage + kTrailer, gifwalk::Walk::NotGif, {}, 0},
        // The first image's codes: passed as far as they draw it.
        GifCase{"image-data-sub-block-past-the-end-counted-to-the-end",
                GifOfData(16, 16, 0, 0, 16, 16, {}).chopped(2) + Hex("FF000000"), gifwalk::Walk::Truncated,
                GifOfCodes(16, 16, 0, 0, 16, 16, Times(0, 6) + Codes{kEnd}), 6},
        GifCase{"codes-making-the-pixels-pass-whole", TwoByTwo({kClear, 0, 1, 6, kEnd}), gifwalk::Walk::Complete,
                TwoByTwo({kClear, 0, 1, 6, kEnd}), 4},
        GifCase{"a-code-after-the-last-pixel-cut-with-an-end-code", TwoByTwo({kClear, 0, 1, 6, 0, kEnd}),
                gifwalk::Walk::Cut, TwoByTwo({kClear, 0, 1, 6, kEnd}), 4},
        GifCase{"a-string-across-the-last-pixel-passes-whole", TwoByTwo({kClear, 0, 1, 2, 7, kEnd}),
                gifwalk::Walk::Complete, TwoByTwo({kClear, 0, 1, 2, 7, kEnd}), 5},
        GifCase{"codes-after-the-last-pixel-without-an-end-code-cut", TwoByTwo(Codes{kClear, 0, 1, 6} + Times(0, 600)),
                gifwalk::Walk::Cut, TwoByTwo({kClear, 0, 1, 6, kEnd}), 4},
        GifCase{"the-end-code-early-and-nothing-after-it", TwoByTwo(Codes{kClear, 0, kEnd} + Times(6, 600)),
                gifwalk::Walk::Cut, TwoByTwo({kClear, 0, kEnd}), 1},
        GifCase{"sub-blocks-after-the-end-code-s-left-out",
                TwoByTwo({kClear, 0, 1, 6, kEnd}).chopped(2) + Hex("03FFFFFF00") + kTrailer, gifwalk::Walk::Cut,
                TwoByTwo({kClear, 0, 1, 6, kEnd}), 4},
        GifCase{"a-clear-code-before-the-end-code-passes", TwoByTwo({kClear, 0, 1, 6, kClear, kEnd}),
                gifwalk::Walk::Complete, TwoByTwo({kClear, 0, 1, 6, kClear, kEnd}), 4},
        GifCase{"the-longest-string-again-on-one-pixel-cut-after-the-first-code",
                GifOfCodes(1, 1, 0, 0, 1, 1, LongestStrings(100)), gifwalk::Walk::Cut,
                GifOfCodes(1, 1, 0, 0, 1, 1, {kClear, 0, kEnd}), 1},
        GifCase{"the-table-full-then-its-longest-string-again-cut-past-the-pixels",
                GifOfCodes(4096, 4096, 0, 0, 4096, 4096, LongestStrings(3000)), gifwalk::Walk::Cut,
                GifOfCodes(4096, 4096, 0, 0, 4096, 4096, LongestStrings(2056) + Codes{kEnd}), 16781282},
        GifCase{"clear-codes-in-a-row-at-the-cap", TwoByTwo(Codes{kClear, 0} + Times(kClear, 8) + Codes{1, 2, 3, kEnd}),
                gifwalk::Walk::Complete, TwoByTwo(Codes{kClear, 0} + Times(kClear, 8) + Codes{1, 2, 3, kEnd}), 4},
        GifCase{"clear-codes-in-a-row-one-over-the-cap-cut",
                TwoByTwo(Codes{kClear, 0} + Times(kClear, 9) + Codes{1, 2, 3, kEnd}), gifwalk::Walk::Cut,
                TwoByTwo(Codes{kClear, 0} + Times(kClear, 8) + Codes{kEnd}), 1},
        GifCase{"a-cut-image-ends-the-walk-before-more-blocks-than-the-cap",
                TwoByTwo({kClear, 0, 1, 6, 0, kEnd}).chopped(1) + Repeat(GifExtension('\xFE', "c"), 4100) + kTrailer,
                gifwalk::Walk::Cut, TwoByTwo({kClear, 0, 1, 6, kEnd}), 4},
        GifCase{"a-flood-of-clear-codes-cut", GifOfCodes(1, 1, 0, 0, 1, 1, Times(kClear, 50000)), gifwalk::Walk::Cut,
                GifOfCodes(1, 1, 0, 0, 1, 1, Times(kClear, 8) + Codes{kEnd}), 0},
        GifCase{"a-code-past-the-next-entry-cut", TwoByTwo({kClear, 0, 7, 7, kEnd}), gifwalk::Walk::Cut,
                TwoByTwo({kClear, 0, kEnd}), 1},
        GifCase{"a-string-code-right-after-a-clear-code-cut", TwoByTwo({kClear, 0, kClear, 6, 1, kEnd}),
                gifwalk::Walk::Cut, TwoByTwo({kClear, 0, kClear, kEnd}), 1},
        GifCase{"interlaced-image-counted-alike", GifOfCodes(2, 4, 0, 0, 2, 4, {kClear, 0, 1, 6, 8, 0, 1, kEnd}, true),
                gifwalk::Walk::Cut, GifOfCodes(2, 4, 0, 0, 2, 4, {kClear, 0, 1, 6, 8, 0, kEnd}, true), 8},
        GifCase{"image-smaller-than-the-screen-counted-by-its-own-pixels",
                GifOfCodes(4, 4, 1, 1, 2, 2, {kClear, 0, 1, 6, 0, 1, kEnd}), gifwalk::Walk::Cut,
                GifOfCodes(4, 4, 1, 1, 2, 2, {kClear, 0, 1, 6, kEnd}), 4},
        GifCase{"image-past-the-screen-edge-kept", GifOfCodes(2, 2, 1, 1, 2, 2, {kClear, 0, 1, 6, kEnd}),
                gifwalk::Walk::Complete, GifOfCodes(2, 2, 1, 1, 2, 2, {kClear, 0, 1, 6, kEnd}), 4},
        GifCase{"image-wider-than-the-screen-refused", GifOfCodes(2, 2, 0, 0, 3, 1, {kClear, 0, 1, 2, kEnd}),
                gifwalk::Walk::LargerThanScreen, {}, 0},
        GifCase{"image-taller-than-the-screen-refused", GifOfCodes(2, 2, 0, 0, 1, 3, {kClear, 0, 1, 2, kEnd}),
                gifwalk::Walk::LargerThanScreen, {}, 0},
        GifCase{"screen-of-no-size-takes-the-image", GifOfCodes(0, 0, 0, 0, 2, 2, {kClear, 0, 1, 6, 0, kEnd}),
                gifwalk::Walk::Cut, GifOfCodes(0, 0, 0, 0, 2, 2, {kClear, 0, 1, 6, kEnd}), 4},
        GifCase{"later-image-larger-than-the-screen-left-out",
                GifOfCodes(1, 1, 0, 0, 1, 1, {kClear, 0, kEnd}).chopped(1) +
                    GifOfCodes(9, 9, 0, 0, 9, 9, LongestStrings(50)).mid(13 + 12),
                gifwalk::Walk::Complete, GifOfCodes(1, 1, 0, 0, 1, 1, {kClear, 0, kEnd}), 1},
        GifCase{"lzw-code-size-8-counted", kGifHead + Hex("2C000000000100010000") + Hex("08") + SubBlocks(Hex("00010404")) + kTrailer,
                gifwalk::Walk::Complete, kGifHead + Hex("2C000000000100010000") + Hex("08") + SubBlocks(Hex("00010404")) + kTrailer, 1},
        GifCase{"lzw-code-size-9-refused", kGifHead + Hex("2C000000000100010000") + Hex("09") + SubBlocks(Hex("00020808")) + kTrailer,
                gifwalk::Walk::BadCodeSize, {}, 0},
        GifCase{"lzw-code-size-1-refused", kGifHead + Hex("2C000000000100010000") + Hex("01") + SubBlocks(Hex("0A")) + kTrailer,
                gifwalk::Walk::BadCodeSize, {}, 0}),
    [](const ::testing::TestParamInfo<GifCase>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == '-') c = '_';
        return name;
    });

// --- hostile pictures through the whole path -------------------------------------------------------

// The process's resident size as /proc says it, in KiB.
qint64 StatusKib(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').front().toLongLong();
    return -1;
}

// The most the process's resident size grew while job ran, in KiB: the peak is reset first.
qint64 GrowthKib(const std::function<void()>& job)
{
    QFile reset("/proc/self/clear_refs");
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1) return -1;
    reset.close();
    const qint64 before = StatusKib("VmRSS:");
    job();
    return StatusKib("VmHWM:") - before;
}

// A picture made by ImageMagick's convert from the arguments, written as `name` (which may start
// with convert's own format prefix, such as PNG8:).
QByteArray Made(const QStringList& arguments, const QString& name)
{
    QTemporaryDir folder;
    const QString path = folder.path() + "/" + name.section(u':', -1);
    const QString prefix = name.contains(u':') ? name.section(u':', 0, 0) + ":" : QString();
    QProcess convert;
    convert.start(PEXADU_CONVERT, arguments + QStringList{prefix + path});
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0) return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A banner of 185 x 70 as convert draws it: a gradient, a translucent disc, a white box.
const QStringList kBanner{"-size", "185x70", "gradient:gold-orange", "-fill", "rgba(0,0,255,0.6)",
                          "-draw", "circle 40,35 40,10", "-fill", "white", "-draw", "rectangle 90,20 170,50"};
// The same drawing on a transparent ground.
const QStringList kTransparentBanner{"-size", "185x70", "xc:none", "-fill", "red", "-draw", "circle 40,35 40,10",
                                     "-fill", "rgba(0,0,255,0.5)", "-draw", "rectangle 90,20 170,50"};

// The same format, colours and pixels. The colour space the file names is no part of it: the
// panes draw pixels as they are.
bool SamePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format() || a.colorTable() != b.colorTable()) return false;
    const auto row = std::size_t(a.width()) * std::size_t(a.depth()) / 8;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), row) != 0) return false;
    return true;
}

// A case's name as a test's name: its letters and digits, every other run of characters one
// underscore.
std::string TestName(const char* name)
{
    std::string out;
    for (const char* c = name; *c; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)))
            out += *c;
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

struct PictureCase {
    const char* name;
    std::function<QByteArray()> bytes;
    // The size it shows at; an empty size when it shows as missing.
    QSize shown;
    // Where a picture shows: the untouched file that Qt's own decoder must draw alike.
    std::function<QByteArray()> plain = nullptr;
    qint64 pixelsLeft = 2 * 1024 * 1024;
    // The pixels taken from the page's budget, where they are not those it shows: a picture whose
    // header passes is charged before it is decoded, whether it then shows or not.
    qint64 charged = -1;
    // Where set: what the tests' reader of the form the walk writes finds out of it in the
    // untouched file, which it must refuse as it would a written one.
    const char* outOfForm = nullptr;
};

// gtest shows a failing case by its name.
void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }

class HostilePictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(HostilePictures, CostNoMoreThanTheirPixels)
{
    const PictureCase& c = GetParam();
    const QByteArray bytes = c.bytes();
    ASSERT_FALSE(bytes.isEmpty()) << c.name;
    qint64 left = c.pixelsLeft;
    QImage image;
    PictureWork work;
    const qint64 growth = GrowthKib([&] { image = DecodePagePicture(bytes, left, &work); });
    std::printf("%s: %lld bytes, resident size grew %lld KiB\n", c.name, static_cast<long long>(bytes.size()),
                static_cast<long long>(growth));
    const qint64 shownPixels = c.shown.isEmpty() ? 0 : qint64(c.shown.width()) * c.shown.height();
    EXPECT_GE(growth, 0) << c.name;
    // The decoders' own tables and buffers stay well under 16 MiB, beside the picture's 8 bytes
    // a pixel at most.
    EXPECT_LT(growth, 16 * 1024 + shownPixels * 8 / 1024) << c.name;
    EXPECT_EQ(c.pixelsLeft - left, c.charged >= 0 ? c.charged : shownPixels) << c.name;
    // What the decoder was let do, against the picture's pixels.
    if (!c.shown.isEmpty()) {
        EXPECT_EQ(work.declaredPixels, shownPixels) << c.name;
    }
    // The most a picture's rows can need: 8 bytes a pixel at 16-bit RGBA and a filter byte.
    EXPECT_LE(work.inflatedBytes, 9 * work.declaredPixels) << c.name;
    // The passed LZW codes make the picture's pixels and at most the rest of a string (4,095).
    EXPECT_LE(work.codePixels, work.declaredPixels + 4095) << c.name;
    if (c.shown.isEmpty()) {
        EXPECT_TRUE(image.isNull()) << c.name;
    } else {
        EXPECT_EQ(image.size(), c.shown) << c.name;
        EXPECT_EQ(image.textKeys().join(' ').toStdString(), "") << c.name;
    }
    if (c.plain && !image.isNull()) {
        EXPECT_TRUE(SamePixels(image, QImage::fromData(c.plain()))) << c.name;
    }
    if (c.outOfForm) {
        const std::string fault =
            PictureFormatOf(bytes) == PictureFormat::Gif ? gifform::Read(bytes).fault : pngform::ReadForm(bytes).fault;
        EXPECT_EQ(fault, c.outOfForm) << c.name;
    }
    // A GIF's decoder gets what the walk wrote: in the one form, read by a reader of its own, and
    // written again alike by a walk of it.
    if (PictureFormatOf(bytes) == PictureFormat::Gif) {
        const QByteArray written = gifwalk::WriteAfresh(bytes).written;
        const gifform::Form form = gifform::Read(written);
        EXPECT_EQ(form.fault, "") << c.name;
        EXPECT_LE(form.codePixels, qint64(form.width) * form.height + 4095) << c.name;
        EXPECT_EQ(form.codePixels, work.codePixels) << c.name;
        EXPECT_TRUE(gifwalk::WriteAfresh(written).written == written) << c.name;
    }
    // A PNG's written file, read by a reader of the tests' own.
    if (PictureFormatOf(bytes) == PictureFormat::Png) {
        const pngwalk::Walked walked = pngwalk::WriteAfresh(bytes, 1024, c.pixelsLeft);
        if (walked.walk == pngwalk::Walk::Complete) ExpectWrittenForm(walked, c.name);
        if (walked.walk != pngwalk::Walk::Complete) {
            EXPECT_TRUE(image.isNull()) << c.name;
        }
    }
}

QByteArray LittleEndian16(int value)
{
    QByteArray out;
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
    return out;
}

// A GIF of width x height in its first colour, coded as the plainest encoder does: a clear code
// before every other pixel's code, so that the codes stay three bits long.
QByteArray PlainGif(int width, int height)
{
    QByteArray codes;
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](quint32 code) {
        bits |= code << count;
        for (count += 3; count >= 8; count -= 8) {
            codes += char(bits & 0xFF);
            bits >>= 8;
        }
    };
    for (int k = 0; k < width * height; ++k) {
        if (k % 2 == 0) put(4);
        put(0);
    }
    put(5);
    if (count > 0) codes += char(bits & 0xFF);
    const QByteArray size = LittleEndian16(width) + LittleEndian16(height);
    return "GIF89a" + size + Hex("800000") + Hex("FF0000FFFFFF") + "," + Hex("00000000") + size + Hex("0002") +
           SubBlocks(codes) + kTrailer;
}

// The GIF of the walk's table (1 x 1) behind `comments` comment extensions.
QByteArray GifBehindComments(int comments)
{
    return kGifHead + Repeat(GifExtension('\xFE', "c"), comments) + kImage + kTrailer;
}

// A GIF whose one image of 1 x 1 stands on a logical screen of screenWidth x 1: Qt's decoder says
// the image's size when the screen is over ten times as wide as the image and over 2,000 wide,
// and then decodes to the screen's, which is what the page is charged.
QByteArray GifOnAWideScreen(int screenWidth)
{
    QByteArray gif = kGifHead + kImage + kTrailer;
    gif[6] = char(screenWidth & 0xFF);
    gif[7] = char(screenWidth >> 8);
    return gif;
}

QByteArray PlainPng() { return Encoded(Banner(64, 64), "PNG"); }

// The baseline banner JPEG with its three components named R, G and B in place of 1, 2 and 3, in
// its frame and its scan header: libjpeg takes such components for RGB unless a JFIF segment says
// YCbCr, which this one has.
QByteArray JpegOfComponentsNamedRgb()
{
    QByteArray jpeg = Made(kBanner + QStringList{"-quality", "85"}, "banner.jpg");
    for (qsizetype at = 2; at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xFF;) {
        const quint8 code = quint8(jpeg[at + 1]);
        const qsizetype length = (qsizetype(quint8(jpeg[at + 2])) << 8) | quint8(jpeg[at + 3]);
        if (code == 0xC0)
            for (int k = 0; k < 3; ++k) jpeg[at + 10 + 3 * k] = "RGB"[k];
        if (code == 0xDA) {
            for (int k = 0; k < 3; ++k) jpeg[at + 5 + 2 * k] = "RGB"[k];
            return jpeg;
        }
        at += 2 + length;
    }
    return {};
}

// A JPEG marker segment: the marker, the length (its own two bytes counted), the data.
QByteArray JpegSegment(unsigned char code, const QByteArray& data)
{
    const qsizetype length = data.size() + 2;
    return QByteArray("\xFF") + char(code) + char(length >> 8) + char(length & 0xFF) + data;
}

// The banner JPEG with what else a JPEG carries right after its start: a comment, Exif that turns
// it a quarter (applied only by a reader that asks), an ICC profile, Photoshop's and Ducky's data.
QByteArray JpegWithExtras()
{
    const QByteArray jpeg = Made(kBanner + QStringList{"-quality", "85"}, "banner.jpg");
    const QByteArray exif = QByteArray("Exif\0\0MM\0\x2a\0\0\0\x08", 14) + QByteArray::fromHex("0001011200030000000100060000") +
                            QByteArray(4, '\0');
    return jpeg.left(2) + JpegSegment(0xE1, exif) + JpegSegment(0xFE, "Title: an advert") +
           JpegSegment(0xE2, QByteArray("ICC_PROFILE\0\1\1", 14) + QByteArray(200, 'p')) +
           JpegSegment(0xED, QByteArray("Photoshop 3.0\0", 14) + QByteArray(100, 'i')) +
           JpegSegment(0xEC, QByteArray("Ducky\0\0\0\0", 9)) + jpeg.mid(2);
}

// The baseline banner JPEG with a table of arithmetic conditioning (DAC: DC table 0 at L 0 and U 1,
// AC table 0 at K 5) before its scan and again after it.
QByteArray JpegWithConditioning()
{
    const QByteArray jpeg = Made(kBanner + QStringList{"-quality", "85"}, "banner.jpg");
    const qsizetype scan = jpeg.indexOf("\xFF\xDA");
    if (scan < 0 || !jpeg.endsWith("\xFF\xD9")) return {};
    const QByteArray conditioning = JpegSegment(0xCC, Hex("0010 1005"));
    return jpeg.left(scan) + conditioning + jpeg.mid(scan, jpeg.size() - 2 - scan) + conditioning + jpeg.right(2);
}

// A picture of the fuzz target's kept corpus, as committed.
QByteArray Kept(const char* name)
{
    QFile file(QStringLiteral(PEXADU_PICTURE_CORPUS "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Two zTXt chunks of 7.9 MB each cost the decoder 16 MB to inflate and Qt as much again to
// keep as the picture's text; more chunks only cost more.
INSTANTIATE_TEST_SUITE_P(
    Platform, HostilePictures,
    ::testing::Values(
        PictureCase{"a PNG behind two zTXt chunks of 7.9 MB", [] { return TextPng(64, 2); }, QSize(64, 64),
                    PlainPng},
        PictureCase{"the same PNG inside an ICO", [] { return InIco(TextPng(64, 2), 64); }, QSize()},
        PictureCase{"a BMP", [] { return Encoded(Banner(64, 64), "BMP"); }, QSize()},
        PictureCase{"a PBM", [] { return QByteArray("P1\n4 2\n0 1 0 1\n1 0 1 0\n"); }, QSize()},
        PictureCase{"an XPM",
                    [] {
                        return QByteArray("/* XPM */\nstatic const char* p[] = {\"2 1 2 1\", \"a c #FF0000\", "
                                          "\"b c #0000FF\", \"ab\"};\n");
                    },
                    QSize()},
        PictureCase{"a PNG with a bad checksum",
                    [] {
                        QByteArray png = PlainPng();
                        png[8 + 25 + 12] = char(png[8 + 25 + 12] ^ 0x40);
                        return png;
                    },
                    QSize()},
        PictureCase{"a PNG cut inside a chunk", [] { return PlainPng().chopped(14); }, QSize()},
        PictureCase{"a PNG whose chunk runs past the end",
                    [] { return PngHead(PlainPng()) + Hex("7FFFFFF0") + "zTXtComment" + Hex("0000"); }, QSize()},
        PictureCase{"a PNG of 5,000 chunks",
                    [] { return PngHead(PlainPng()) + Repeat(TextChunk(1000), 5000) + PngRest(PlainPng()); },
                    QSize()},
        PictureCase{"a PNG over the pixels the page has left", PlainPng, QSize(), nullptr, 64 * 64 - 1},
        PictureCase{"a 1 x 1 PNG whose zlib stream runs on with 60 MiB of zeros",
                    [] { return PngWithSurplusZeros(1, 1, 60 << 20, 1); }, QSize(1, 1),
                    [] { return PngWithSurplusZeros(1, 1, 0, 1); }},
        PictureCase{"the same spread over 4,000 IDATs", [] { return PngWithSurplusZeros(1, 1, 60 << 20, 4000); },
                    QSize(1, 1), [] { return PngWithSurplusZeros(1, 1, 0, 1); }, 2 * 1024 * 1024, -1,
                    "a block that is not stored"},
        PictureCase{"a 16 x 16 PNG whose zlib stream runs on with 60 MiB of zeros",
                    [] { return PngWithSurplusZeros(16, 16, 60 << 20, 1); }, QSize(16, 16),
                    [] { return PngWithSurplusZeros(16, 16, 0, 1); }},
        PictureCase{"the same 16 x 16 spread over 4,000 IDATs", [] { return PngWithSurplusZeros(16, 16, 60 << 20, 4000); },
                    QSize(16, 16), [] { return PngWithSurplusZeros(16, 16, 0, 1); }},
        PictureCase{"the same 16 x 16 interlaced", [] { return PngWithSurplusZeros(16, 16, 60 << 20, 1, true); },
                    QSize(16, 16), [] { return PngWithSurplusZeros(16, 16, 0, 1, true); }},
        PictureCase{"a PNG of 48 x 48 whose zlib header names a window of 256 bytes, whose second block reaches 588 "
                    "bytes back and whose stream runs on with 100 MiB of zeros",
                    [] { return WindowPng(100 << 20); }, QSize(48, 48), [] { return WindowPng(0); }},
        PictureCase{"a 1 x 1 PNG whose stream opens with 64 KiB of empty blocks that build full tables",
                    [] { return PngOfEmptyBlocks(1, 1, EmptyBlock::Dynamic, EmptyBlocksIn(EmptyBlock::Dynamic, 64 << 10)); },
                    QSize(), nullptr, 2 * 1024 * 1024, 1},
        PictureCase{"the same with a megabyte of them",
                    [] { return PngOfEmptyBlocks(1, 1, EmptyBlock::Dynamic, EmptyBlocksIn(EmptyBlock::Dynamic, 1 << 20)); },
                    QSize(), nullptr, 2 * 1024 * 1024, 1},
        PictureCase{"the same with a megabyte of empty blocks of fixed codes",
                    [] { return PngOfEmptyBlocks(1, 1, EmptyBlock::Fixed, EmptyBlocksIn(EmptyBlock::Fixed, 1 << 20)); },
                    QSize(), nullptr, 2 * 1024 * 1024, 1},
        PictureCase{"a 1 x 1 PNG whose row comes before a megabyte of empty blocks that build full tables",
                    [] {
                        return PngOfEmptyBlocks(1, 1, EmptyBlock::Dynamic, EmptyBlocksIn(EmptyBlock::Dynamic, 1 << 20), true);
                    },
                    QSize(1, 1), [] { return PngWithSurplusZeros(1, 1, 0, 1); }},
        PictureCase{"a JPEG with a comment, Exif, an ICC profile and other application data", JpegWithExtras,
                    QSize(185, 70), [] { return Made(kBanner + QStringList{"-quality", "85"}, "banner.jpg"); }},
        PictureCase{"a JFIF JPEG whose components are named R, G and B", JpegOfComponentsNamedRgb, QSize(185, 70),
                    JpegOfComponentsNamedRgb},
        // Its frame is Huffman-coded: the conditioning draws nothing, and Qt's decoder shows the file.
        PictureCase{"a Huffman-coded JPEG with arithmetic conditioning before its scan and after it",
                    JpegWithConditioning, QSize(185, 70), JpegWithConditioning},
        // Some 300 times a plain one's decoding, were it decoded: no banner's browser decodes it.
        PictureCase{"an arithmetic-coded JPEG of 64 x 64 in 16 scans",
                    [] { return Kept("jpeg-arithmetic-64x64-luma-sent-13-times.jpg"); }, QSize()},
        PictureCase{"a GIF behind a megabyte of comment",
                    [] {
                        const QByteArray gif = Made(kTransparentBanner, "banner.gif");
                        return GifHead(gif) + GifExtension('\xFE', QByteArray(1 << 20, 'c')) +
                               gif.mid(GifHead(gif).size());
                    },
                    QSize(185, 70), [] { return Made(kTransparentBanner, "banner.gif"); }},
        PictureCase{"a GIF behind a megabyte of application data",
                    [] {
                        const QByteArray gif = Made(kTransparentBanner, "banner.gif");
                        return GifHead(gif) + GifExtension('\xFF', "XMP DataXMP" + QByteArray(1 << 20, 'x')) +
                               gif.mid(GifHead(gif).size());
                    },
                    QSize(185, 70), [] { return Made(kTransparentBanner, "banner.gif"); }},
        PictureCase{"a GIF of 1 x 1 whose 64 KiB of LZW codes repeat the longest string",
                    [] { return GifOfLongestLzwStrings(1, 1, 64 * 1024); }, QSize(1, 1),
                    [] { return GifOfLongestLzwStrings(1, 1, 64); }},
        PictureCase{"a GIF of 16 x 16 whose 64 KiB of LZW codes repeat the longest string",
                    [] { return GifOfLongestLzwStrings(16, 16, 64 * 1024); }, QSize(16, 16),
                    [] { return GifOfLongestLzwStrings(16, 16, 64); }},
        PictureCase{"a GIF of 1 x 1 and 16 KiB whose control block Qt's decoder reads one byte apart",
                    [] { return GifOfMisreadControl(16 * 1024); }, QSize(1, 1),
                    [] { return GifOfCodes(1, 1, 0, 0, 1, 1, {4, 0, 5}); }, 2 * 1024 * 1024, -1,
                    "a graphic control block whose size is not 4 at byte 27"},
        PictureCase{"a PNG of 1,024 x 1,024 whose last row is missing",
                    [] { return PatternPng(1024, 1024, 8, 6, 1023); }, QSize(), nullptr, 2 * 1024 * 1024, 1024 * 1024},
        PictureCase{"a PNG of 1,024 x 1,024 whose end chunk's checksum is broken after all its rows",
                    [] {
                        QByteArray png = PatternPng(1024, 1024, 8, 6, 1024);
                        png[png.size() - 1] = char(png[png.size() - 1] ^ 0x01);
                        return png;
                    },
                    QSize(), nullptr, 2 * 1024 * 1024, 1024 * 1024},
        PictureCase{"a PNG of 1,024 x 1,024 cut short after all its rows, before its end chunk",
                    [] { return PatternPng(1024, 1024, 8, 6, 1024).chopped(12); }, QSize(), nullptr, 2 * 1024 * 1024,
                    1024 * 1024},
        PictureCase{"a PNG of 1,024 x 1,024 at 16 bits RGBA", [] { return PatternPng(1024, 1024, 16, 6, 1024); },
                    QSize(1024, 1024)},
        PictureCase{"a PNG of 1,024 x 1,024 at 16 bits RGB", [] { return PatternPng(1024, 1024, 16, 2, 1024); },
                    QSize(1024, 1024)},
        PictureCase{"a PNG of 1,024 x 1,024 at 16 bits RGB with a transparent colour",
                    [] { return PatternPng(1024, 1024, 16, 2, 1024, PngChunk("tRNS", Hex("000700070007"))); },
                    QSize(1024, 1024)},
        PictureCase{"a PNG of 1,024 x 1,024 at 16 bits grey with alpha",
                    [] { return PatternPng(1024, 1024, 16, 4, 1024); }, QSize(1024, 1024)},
        PictureCase{"a GIF of 4,095 comments before its image", [] { return GifBehindComments(4095); }, QSize(1, 1)},
        PictureCase{"a GIF of 4,096 comments before its image", [] { return GifBehindComments(4096); }, QSize()},
        PictureCase{"a GIF of 1,024 x 1", [] { return PlainGif(1024, 1); }, QSize(1024, 1)},
        PictureCase{"a GIF of 1,025 x 1", [] { return PlainGif(1025, 1); }, QSize()},
        PictureCase{"a GIF of 1,024 x 1 on the 1,024 pixels the page has left", [] { return PlainGif(1024, 1); },
                    QSize(1024, 1), nullptr, 1024},
        PictureCase{"a GIF of 1,024 x 1 on 1,023 pixels left", [] { return PlainGif(1024, 1); }, QSize(), nullptr,
                    1023},
        PictureCase{"a JPEG of 1,024 x 1", [] { return Encoded(Banner(1024, 1, QImage::Format_RGB32), "JPEG"); },
                    QSize(1024, 1)},
        PictureCase{"a JPEG of 1,025 x 1", [] { return Encoded(Banner(1025, 1, QImage::Format_RGB32), "JPEG"); },
                    QSize()},
        PictureCase{"a GIF of 1 x 1 on a logical screen of 2,010 x 1", [] { return GifOnAWideScreen(2010); }, QSize(),
                    nullptr, 2 * 1024 * 1024, 2010},
        PictureCase{"a GIF of 1 x 1 on a logical screen of 2,010 x 1 with 2,009 pixels left",
                    [] { return GifOnAWideScreen(2010); }, QSize(), nullptr, 2009}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return TestName(info.param.name); });

// A page's pictures that pass their header and then fail to decode spend its budget as those that
// show do, so that a page of many decodes no more than its budget's worth of them: here two of
// four.
TEST(PageBudget, IsSpentByPicturesThatFailAfterTheirHeader)
{
    qint64 left = 2 * 1024 * 1024;
    int charged = 0;
    for (int k = 0; k < 4; ++k) {
        // Each a file of its own, as a page's addresses would be.
        const qint64 before = left;
        EXPECT_TRUE(DecodePagePicture(PatternPng(1024, 1024 - k, 8, 6, 1023 - k), left).isNull()) << k;
        charged += left < before;
    }
    EXPECT_EQ(charged, 2);
    EXPECT_EQ(left, 2 * 1024 * 1024 - 1024 * 1024 - 1024 * 1023);
}


// A stream that runs on past its rows, after a block boundary anywhere in them and at whichever bit
// of its byte it falls, is written to exactly its rows; the decoder draws the same pixels from it
// as from the plain picture and copies the rows alone.
TEST(PngStreams, RunningOnPastTheirRowsAreWrittenToTheSamePixels)
{
    struct Picture {
        int width, height;
        QByteArray rows;
        QList<qsizetype> boundaries;
    };
    for (const Picture& p :
         {Picture{16, 16, PngRows(16, 16), {0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987, 1039, 1040}},
          Picture{64, 256, PngRows(64, 256), {0, 256, 257, 65791}},
          Picture{64, 256, QByteArray(65792, '\0'), {0, 256, 257}}}) {
        const QByteArray& rows = p.rows;
        const QImage plain = QImage::fromData(PngOfStream(p.width, p.height, DeflatedInPieces({{rows, Z_FINISH}}, 9)));
        ASSERT_EQ(plain.size(), QSize(p.width, p.height));
        for (const int level : {1, 6, 9})
            for (const qsizetype split : p.boundaries)
                for (const int idats : {1, 7}) {
                    const QByteArray stream = DeflatedInPieces(
                        {{rows.left(split), Z_BLOCK}, {rows.mid(split) + QByteArray(70000, '\0'), Z_FINISH}}, level);
                    qint64 left = 2 * 1024 * 1024;
                    PictureWork work;
                    const QImage image = DecodePagePicture(PngOfStream(p.width, p.height, stream, idats), left, &work);
                    EXPECT_TRUE(SamePixels(image, plain))
                        << p.width << " x " << p.height << ", level " << level << ", boundary after " << split;
                    EXPECT_EQ(work.inflatedBytes, p.height * (1 + p.width * 4))
                        << p.width << " x " << p.height << ", level " << level << ", boundary after " << split;
                }
    }
}

// The picture's pixels as ImageMagick's own decoder reads the file: RGBA, 16 bits a channel, the
// most significant byte first.
QByteArray MagickRgba64(const QByteArray& png)
{
    QTemporaryDir folder;
    const QString in = folder.path() + "/in.png", out = folder.path() + "/out.rgba";
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size()) return {};
    file.close();
    QProcess convert;
    convert.start(PEXADU_CONVERT, QStringList{in, "-depth", "16", "-endian", "MSB", "RGBA:" + out});
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0) return {};
    QFile result(out);
    return result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
}

// Whether the image shows exactly these pixels (RGBA, 16 bits a channel, most significant byte
// first): a pixel of alpha 0 transparent, whatever colour it is drawn in; every other one its
// colour and alpha.
bool ShowsPixels(const QImage& image, const QByteArray& rgba64)
{
    if (image.isNull() || rgba64.size() != qsizetype(image.width()) * image.height() * 8) return false;
    const QImage wide = image.convertToFormat(QImage::Format_RGBA64);
    const auto* p = reinterpret_cast<const unsigned char*>(rgba64.constData());
    for (int y = 0; y < wide.height(); ++y)
        for (int x = 0; x < wide.width(); ++x, p += 8) {
            const QRgba64 shown = reinterpret_cast<const QRgba64*>(wide.constScanLine(y))[x];
            const auto sample = [p](int k) { return quint16((p[2 * k] << 8) | p[2 * k + 1]); };
            if (sample(3) == 0 ? shown.alpha() != 0
                               : shown.red() != sample(0) || shown.green() != sample(1) || shown.blue() != sample(2) ||
                                     shown.alpha() != sample(3))
                return false;
        }
    return true;
}

// A picture's rows, pass by pass (a single pass when not interlaced): each row's samples packed at
// `depth` bits, the most significant first, without its filter byte. pixels: each pixel's
// samples, row by row.
QList<QList<QByteArray>> PackedRows(int width, int height, int depth, bool interlaced,
                                    const std::vector<std::vector<int>>& pixels)
{
    struct Pass {
        int x, y, across, down;
    };
    const std::vector<Pass> adam7{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    QList<QList<QByteArray>> passes;
    for (const Pass& pass : interlaced ? adam7 : std::vector<Pass>{{0, 0, 1, 1}}) {
        QList<QByteArray> rows;
        for (int y = pass.y; y < height && pass.x < width; y += pass.down) {
            QByteArray row;
            quint32 bits = 0;
            int count = 0;
            for (int x = pass.x; x < width; x += pass.across)
                for (const int sample : pixels[std::size_t(y * width + x)]) {
                    bits = (bits << depth) | quint32(sample);
                    for (count += depth; count >= 8; count -= 8) row += char((bits >> (count - 8)) & 0xFF);
                }
            if (count > 0) row += char((bits << (8 - count)) & 0xFF);
            rows.append(row);
        }
        if (!rows.isEmpty()) passes.append(rows);
    }
    return passes;
}

// Streams as encoders write them are written afresh to the same pixels: zlib at every level, with
// and without a flush after each row (Z_SYNC_FLUSH, Z_FULL_FLUSH), in one IDAT or in IDATs of
// 8 KiB, on a square picture, a banner (whose flushed rows get a table each) and one a pixel
// wide (whose rows of 5 bytes make the most blocks a row); a wider banner interlaced, flushed
// after each row of each pass as libpng's png_set_flush(1) writes it, whose bound on tables is
// its passes' own; an empty stored block inside, an empty final block; Qt's writer (libpng); ImageMagick's
// convert (libpng too) in each of its PNG forms, plain and interlaced. Each is within the walk's
// bound, in the one form, and draws as the untouched file does; the 16-bit RGB one with a
// transparent colour (PNG48), whose untouched file Qt draws with heap bytes, as ImageMagick's own
// decoder reads it.
TEST(PngStreams, OfRealEncodersAreWrittenAfreshToTheSamePixels)
{
    QList<std::pair<std::string, QByteArray>> files;
    struct Picture {
        int width, height;
        QByteArray rows;
        std::string name;
    };
    // A banner's rows, 8-bit RGBA of filter type 0: zlib writes a table for most of them (44 of 64)
    // when it flushes after each.
    QByteArray banner;
    const QImage drawn = Banner(64, 64).convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < 64; ++y) banner += '\0' + QByteArray(reinterpret_cast<const char*>(drawn.constScanLine(y)), 64 * 4);
    for (const Picture& p : {Picture{64, 64, PngRows(64, 64), "64 x 64"}, Picture{64, 64, banner, "a banner of 64 x 64"},
                             Picture{1, 256, PngRows(1, 256), "1 x 256"}}) {
        const QByteArray& rows = p.rows;
        const qsizetype row = 1 + p.width * 4;
        const std::string& size = p.name;
        for (int level = 0; level <= 9; ++level)
            for (const int flush : {Z_NO_FLUSH, Z_SYNC_FLUSH, Z_FULL_FLUSH}) {
                QList<std::pair<QByteArray, int>> pieces;
                for (qsizetype at = 0; at < rows.size(); at += flush == Z_NO_FLUSH ? rows.size() : row)
                    pieces.append({rows.mid(at, flush == Z_NO_FLUSH ? rows.size() : row), flush});
                const QByteArray stream = DeflatedInPieces(pieces, level);
                const std::string name = size + ", zlib level " + std::to_string(level) +
                                         (flush == Z_SYNC_FLUSH ? ", Z_SYNC_FLUSH a row" : flush == Z_FULL_FLUSH ? ", Z_FULL_FLUSH a row" : "");
                files.append({name, PngOfStream(p.width, p.height, stream)});
                files.append({name + ", in IDATs of 8 KiB", PngOfStream(p.width, p.height, stream, int(stream.size() / 8192) + 1)});
            }
    }
    // A banner of 256 x 64 interlaced, flushed after each row: 90 of its blocks build tables,
    // where its passes' bound lets 114 through.
    const QImage wide = Banner(256, 64).convertToFormat(QImage::Format_RGBA8888);
    std::vector<std::vector<int>> pixels;
    for (int y = 0; y < 64; ++y)
        for (const unsigned char* p = wide.constScanLine(y); p < wide.constScanLine(y) + 256 * 4; p += 4)
            pixels.push_back({p[0], p[1], p[2], p[3]});
    QList<std::pair<QByteArray, int>> interlaced;
    for (const QList<QByteArray>& pass : PackedRows(256, 64, 8, true, pixels))
        for (const QByteArray& row : pass) interlaced.append({'\0' + row, Z_SYNC_FLUSH});
    files.append({"a banner of 256 x 64 interlaced, zlib level 6, Z_SYNC_FLUSH a row",
                  PngOfStream(256, 64, DeflatedInPieces(interlaced, 6), 1, true)});
    const QByteArray rows = PngRows(64, 64);
    files.append({"an empty stored block inside",
                  PngOfStream(64, 64, DeflatedInPieces({{rows.left(5000), Z_SYNC_FLUSH}, {rows.mid(5000), Z_FINISH}}, 6), 3)});
    files.append({"an empty final block",
                  PngOfStream(64, 64, DeflatedInPieces({{rows, Z_FULL_FLUSH}, {QByteArray(), Z_FINISH}}, 6))});
    files.append({"Qt's writer", Encoded(Banner(64, 64), "PNG")});
    files.append({"Qt's writer, 16 bits a channel", Encoded(Banner(64, 64).convertToFormat(QImage::Format_RGBA64), "PNG")});
    for (const char* file : {"PNG32:banner.png", "PNG8:banner.png", "PNG24:banner.png", "PNG48:banner.png", "PNG64:banner.png"})
        for (const QStringList& options : {QStringList(), QStringList{"-interlace", "PNG"}})
            files.append({std::string(file) + " " + options.join(' ').toStdString(), Made(kTransparentBanner + options, file)});
    for (const auto& [name, png] : files) {
        ASSERT_FALSE(png.isEmpty()) << name;
        const pngwalk::Walked walked = pngwalk::WriteAfresh(png, 1024, 2 * 1024 * 1024);
        EXPECT_EQ(int(walked.walk), int(pngwalk::Walk::Complete)) << name;
        ExpectWrittenForm(walked, name);
        qint64 left = 2 * 1024 * 1024;
        const QImage image = DecodePagePicture(png, left);
        if (name.starts_with("PNG48")) {
            EXPECT_TRUE(ShowsPixels(image, MagickRgba64(png))) << name;
        } else {
            EXPECT_TRUE(SamePixels(image, QImage::fromData(png))) << name;
        }
    }
}

// The rows with their filter bytes, the k-th row of the picture (across the passes) filtered with
// filterOf(k), pixels of bytesPerPixel bytes: each byte less its prediction from the unfiltered
// bytes to its left, above it and above to its left, as the format defines them.
QByteArray FilteredRows(const QList<QList<QByteArray>>& passes, int bytesPerPixel, const std::function<int(int)>& filterOf)
{
    QByteArray out;
    int k = 0;
    for (const QList<QByteArray>& rows : passes) {
        QByteArray above(rows.front().size(), '\0');
        for (const QByteArray& row : rows) {
            const int filter = filterOf(k++);
            out += char(filter);
            for (qsizetype i = 0; i < row.size(); ++i) {
                const int a = i >= bytesPerPixel ? quint8(row[i - bytesPerPixel]) : 0, b = quint8(above[i]),
                          c = i >= bytesPerPixel ? quint8(above[i - bytesPerPixel]) : 0;
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                const int predicted = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2
                                    : filter == 4 ? (pa <= pb && pa <= pc ? a : pb <= pc ? b : c) : 0;
                out += char(quint8(row[i]) - predicted);
            }
            above = row;
        }
    }
    return out;
}

// A PNG of the header fields (bit depth, colour type, compression, filter and interlace method)
// around the rows, with the tRNS given.
QByteArray PngOfRows(int width, int height, const char* fields, const QByteArray& transparency, const QByteArray& rows)
{
    return kPngSignature + Header(quint32(width), quint32(height), fields) + PngChunk("tRNS", transparency) +
           PngChunk("IDAT", Deflated(rows)) + kEndChunk;
}

QByteArray Samples16(const std::vector<int>& samples)
{
    QByteArray out;
    for (const int sample : samples) out += char(sample >> 8) + QByteArray(1, char(sample & 0xFF));
    return out;
}

// A picture of 3 x 2 with a transparent colour (tRNS): each pixel's samples, the tRNS samples,
// and what must show, each pixel's RGBA at 16 bits a channel as 0xRRRRGGGGBBBBAAAA (0 for a
// transparent one, whose colour is not drawn).
struct ColourCase {
    const char* name;
    int depth, colour;
    std::vector<std::vector<int>> pixels;
    std::vector<int> transparent;
    std::vector<quint64> shown;
    // Where set: the plain picture's rows filtered by hand, filter bytes and all (hex), in place of
    // rows of filter type 0.
    const char* filtered = nullptr;
};

void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.name; }

class TransparentColours : public ::testing::TestWithParam<ColourCase> {};

// Qt 6.4 shows grey pictures of every depth and 8-bit RGB ones with a transparent colour as they
// are; the 16-bit RGB one the gate writes with an alpha channel. Plain and interlaced.
TEST_P(TransparentColours, ShowExactlyTransparentWhereTheColourIsAndTheColourElsewhere)
{
    const ColourCase& c = GetParam();
    QByteArray expected;
    for (const quint64 pixel : c.shown) expected += BigEndian32(quint32(pixel >> 32)) + BigEndian32(quint32(pixel));
    for (const bool interlaced : {false, true}) {
        const QByteArray fields = QByteArray::number(c.depth, 16).rightJustified(2, '0') + "0" +
                                  QByteArray::number(c.colour) + "0000" + (interlaced ? "01" : "00");
        const QByteArray transparency = Samples16(c.transparent);
        const QByteArray rows = c.filtered && !interlaced
                                    ? Hex(c.filtered)
                                    : FilteredRows(PackedRows(3, 2, c.depth, interlaced, c.pixels), 1, [](int) { return 0; });
        const QByteArray png = PngOfRows(3, 2, fields.constData(), transparency, rows);
        qint64 left = 2 * 1024 * 1024;
        EXPECT_TRUE(ShowsPixels(DecodePagePicture(png, left), expected)) << c.name << (interlaced ? ", interlaced" : "");
        const pngwalk::Walked walked = pngwalk::WriteAfresh(png, 1024, 2 * 1024 * 1024);
        ExpectWrittenForm(walked, c.name);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Platform, TransparentColours,
    ::testing::Values(
        ColourCase{"grey of 1 bit", 1, 0, {{0}, {1}, {0}, {1}, {1}, {0}}, {1},
                   {0x000000000000FFFF, 0, 0x000000000000FFFF, 0, 0, 0x000000000000FFFF}},
        ColourCase{"grey of 2 bits", 2, 0, {{0}, {1}, {2}, {3}, {2}, {1}}, {2},
                   {0x000000000000FFFF, 0x555555555555FFFF, 0, 0xFFFFFFFFFFFFFFFF, 0, 0x555555555555FFFF}},
        ColourCase{"grey of 4 bits", 4, 0, {{0}, {5}, {15}, {5}, {9}, {0}}, {5},
                   {0x000000000000FFFF, 0, 0xFFFFFFFFFFFFFFFF, 0, 0x999999999999FFFF, 0x000000000000FFFF}},
        ColourCase{"grey of 8 bits", 8, 0, {{0x10}, {0x20}, {0x30}, {0x20}, {0x40}, {0x10}}, {0x20},
                   {0x101010101010FFFF, 0, 0x303030303030FFFF, 0, 0x404040404040FFFF, 0x101010101010FFFF}},
        ColourCase{"grey of 16 bits", 16, 0, {{0x1234}, {0x4321}, {0x1234}, {0xFFFF}, {0x0001}, {0x4321}}, {0x4321},
                   {0x123412341234FFFF, 0, 0x123412341234FFFF, 0xFFFFFFFFFFFFFFFF, 0x000100010001FFFF, 0}},
        ColourCase{"RGB of 8 bits", 8, 2, {{1, 2, 3}, {4, 5, 6}, {1, 2, 3}, {7, 8, 9}, {1, 2, 4}, {0, 0, 0}}, {1, 2, 3},
                   {0, 0x040405050606FFFF, 0, 0x070708080909FFFF, 0x010102020404FFFF, 0x000000000000FFFF}},
        ColourCase{"RGB of 16 bits",
                   16,
                   2,
                   {{0x0102, 0x0304, 0x0506}, {0xA000, 0xB000, 0xC000}, {0x0102, 0x0304, 0x0507},
                    {0x0102, 0x0304, 0x0506}, {0, 0, 0}, {0xFFFF, 0xFFFF, 0xFFFF}},
                   {0x0102, 0x0304, 0x0506},
                   {0, 0xA000B000C000FFFF, 0x010203040507FFFF, 0, 0x000000000000FFFF, 0xFFFFFFFFFFFFFFFF}},
        // Its second row in Paeth's filter, each byte's prediction a tie: between the byte above and
        // the one above to the left (the format takes the one above), the byte above lower and
        // higher; between the byte to the left and the one above to the left (it takes the one to
        // the left), the left lower and higher. The pixels as libpng reads the file.
        ColourCase{"RGB of 16 bits whose Paeth predictions tie",
                   16,
                   2,
                   {{0x6464, 0x6464, 0x3232}, {0x5050, 0x6E6E, 0x5A5A}, {0x3C3C, 0x7575, 0x5555},
                    {0x6E6E, 0x5050, 0x1E1E}, {0x5A5A, 0x6060, 0x6464}, {0x1414, 0xC8C8, 0x8282}},
                   {0x5050, 0x6E6E, 0x5A5A},
                   {0x646464643232FFFF, 0, 0x3C3C75755555FFFF, 0x6E6E50501E1EFFFF, 0x5A5A60606464FFFF,
                    0x1414C8C88282FFFF},
                   "00 646464643232 50506E6E5A5A 3C3C75755555 04 0A0AECECECEC 0A0A10100A0A D8D868681E1E"}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return TestName(info.param.name); });

// The 16-bit RGB picture's rows are unfiltered before the alpha goes in: rows of each of the five
// filter types in turn, in every pass, against the same pixels written by hand in 16-bit RGBA.
TEST(TransparentColours, OfA16BitRgbPictureComeThroughEveryFilter)
{
    constexpr int kWidth = 9, kHeight = 11;
    std::vector<std::vector<int>> pixels;
    QByteArray expected;
    quint32 state = 7;
    for (int k = 0; k < kWidth * kHeight; ++k) {
        std::vector<int> pixel(3);
        for (int& sample : pixel) sample = int((state = state * 1103515245u + 12345u) >> 16);
        // Every third pixel the transparent colour; some others one sample off it.
        if (k % 3 == 0) pixel = {0x8000, 0x4000, 0x2000};
        if (k % 3 != 0 && k % 7 == 1) pixel = {0x8000, 0x4000, 0x2001};
        pixels.push_back(pixel);
        expected += Samples16(pixel) + (k % 3 == 0 ? Hex("0000") : Hex("FFFF"));
    }
    for (const bool interlaced : {false, true}) {
        const QByteArray rows =
            FilteredRows(PackedRows(kWidth, kHeight, 16, interlaced, pixels), 6, [](int k) { return k % 5; });
        const QByteArray png = PngOfRows(kWidth, kHeight, interlaced ? "1002000001" : "1002000000",
                                         Samples16({0x8000, 0x4000, 0x2000}), rows);
        qint64 left = 2 * 1024 * 1024;
        EXPECT_TRUE(ShowsPixels(DecodePagePicture(png, left), expected)) << (interlaced ? "interlaced" : "plain");
        const pngwalk::Walked walked = pngwalk::WriteAfresh(png, 1024, 2 * 1024 * 1024);
        ExpectWrittenForm(walked, interlaced ? "interlaced" : "plain");
    }
}

// What a write holds at most: the largest picture the side limit lets through, 1,024 x 1,024 at
// 16 bits RGBA and interlaced, has 8,390,528 bytes of rows, written in a file of 8,392,772; the
// walk grows the process by that file and little else (the sanitizer's shadow of it, an eighth).
TEST(PngWrites, HoldTheLargestPicturesRowsOnceAndLittleElse)
{
    const QByteArray png = kPngSignature + Header(1024, 1024, "1006000001") +
                           PngChunk("IDAT", Deflated(QByteArray(8390528, '\0'))) + kEndChunk;
    pngwalk::Walked walked{pngwalk::Walk::NotPng, {}};
    const qint64 growth = GrowthKib([&] { walked = pngwalk::WriteAfresh(png, 1024, 2 * 1024 * 1024); });
    EXPECT_EQ(int(walked.walk), int(pngwalk::Walk::Complete));
    EXPECT_EQ(walked.inflatedBytes, 8390528);
    EXPECT_EQ(walked.written.size(), 8392772);
    EXPECT_LT(growth, 8392772 / 1024 * 5 / 4);
}

// A progressive JPEG of Qt's writer (libjpeg's own script: ten scans) whose last scan comes
// again `again` times: a decoder's pass over the whole picture each.
QByteArray JpegOfScans(int side, int again)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(Banner(side, side));
    const QByteArray jpeg = buffer.data();
    const qsizetype last = jpeg.lastIndexOf("\xFF\xDA");
    if (last < 0) return {};
    return jpeg.left(jpeg.size() - 2) + Repeat(jpeg.mid(last, jpeg.size() - 2 - last), again) + "\xFF\xD9";
}

// Sixteen scans at most, and no more than twelve passes of a picture of 1,024 x 1,024.
TEST(JpegScanLimits, ShowAPictureOfTheCommonScriptAndRefuseOneOfMorePasses)
{
    struct Case {
        int side, again;
        bool shows;
    };
    for (const Case c : {Case{64, 0, true}, Case{64, 6, true}, Case{64, 7, false}, Case{64, 990, false},
                         Case{1024, 0, true}, Case{1024, 2, true}, Case{1024, 3, false}}) {
        const QByteArray jpeg = JpegOfScans(c.side, c.again);
        ASSERT_FALSE(jpeg.isEmpty());
        qint64 left = 2 * 1024 * 1024;
        const QImage image = DecodePagePicture(jpeg, left);
        EXPECT_EQ(!image.isNull(), c.shows) << c.side << " a side, " << 10 + c.again << " scans";
    }
}

// --- what works ------------------------------------------------------------------------------------

struct BannerCase {
    const char* name;
    QStringList arguments;
    const char* file;
};

void PrintTo(const BannerCase& c, std::ostream* out) { *out << c.name; }

class Banners : public ::testing::TestWithParam<BannerCase> {};

TEST_P(Banners, DecodeToTheSamePixelsAsTheUntouchedFile)
{
    const BannerCase& c = GetParam();
    const QByteArray bytes = Made(c.arguments, c.file);
    ASSERT_FALSE(bytes.isEmpty()) << c.name;
    const QImage plain = QImage::fromData(bytes);
    ASSERT_EQ(plain.size(), QSize(185, 70)) << c.name;
    qint64 left = 2 * 1024 * 1024;
    const QImage image = DecodePagePicture(bytes, left);
    EXPECT_EQ(image.size(), QSize(185, 70)) << c.name;
    EXPECT_TRUE(SamePixels(image, plain)) << c.name;
    EXPECT_EQ(left, 2 * 1024 * 1024 - 185 * 70) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Platform, Banners,
    ::testing::Values(
        BannerCase{"a JPEG", kBanner + QStringList{"-quality", "85"}, "banner.jpg"},
        BannerCase{"a progressive JPEG", kBanner + QStringList{"-interlace", "Plane"}, "banner.jpg"},
        BannerCase{"a CMYK JPEG", kBanner + QStringList{"-colorspace", "CMYK"}, "banner.jpg"},
        BannerCase{"a YCCK JPEG", kBanner + QStringList{"-colorspace", "CMYK", "-define", "jpeg:colorspace=5"},
                   "banner.jpg"},
        BannerCase{"a PNG with an alpha channel", kTransparentBanner, "PNG32:banner.png"},
        BannerCase{"a palette PNG with transparency", kTransparentBanner, "PNG8:banner.png"},
        BannerCase{"an interlaced PNG", kBanner + QStringList{"-interlace", "PNG"}, "banner.png"},
        BannerCase{"a GIF with transparency", kTransparentBanner, "banner.gif"},
        BannerCase{"an animated GIF that loops", kTransparentBanner + QStringList{"-loop", "0", "-delay", "50",
                   "(", "-clone", "0", "-negate", ")"}, "banner.gif"}),
    [](const ::testing::TestParamInfo<BannerCase>& info) { return TestName(info.param.name); });

// The GIF test files of the animated-GIF control, made by giflib's gifbuild, gifsicle and
// ImageMagick and by hand (tests/gifcontrol/make-fixtures.sh): each shows its first image as Qt's
// decoder draws the untouched file, but for those the gate or the walk refuses and the one whose
// first image has a code past the table, where the walk ends the data and Qt's decoder reads on.
TEST(GifTestFiles, ShowAsTheUntouchedFileButForTheRefusedAndTheDamaged)
{
    const QDir folder(PEXADU_GIF_FIXTURES);
    const QStringList refused{"damage-min-code-9.gif", "refuse-huge-frame.gif", "refuse-signature-gif90a.gif",
                              "signature-mixed-case.gif"};
    const QString damaged = "damage-bad-code-frame-1.gif";
    int same = 0;
    for (const QString& name : folder.entryList({"*.gif"}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        qint64 left = 2 * 1024 * 1024;
        const QImage image = DecodePagePicture(bytes, left);
        const QImage plain = QImage::fromData(bytes, "gif");
        if (refused.contains(name)) {
            EXPECT_TRUE(image.isNull()) << name.toStdString();
        } else if (name == damaged) {
            EXPECT_EQ(image.size(), QSize(4, 4)) << name.toStdString();
        } else {
            EXPECT_EQ(image.isNull(), plain.isNull()) << name.toStdString();
            EXPECT_TRUE(SamePixels(image, plain)) << name.toStdString();
            same += plain.isNull() ? 0 : 1;
        }
    }
    EXPECT_EQ(same, 50);
}

}  // namespace
}  // namespace pexadu
