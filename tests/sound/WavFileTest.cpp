// WAV files as the audio output reads them: what it plays, and what it refuses before it copies
// anything, for files cut short or lying about their chunk sizes.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "../ini/SpecialFiles.h"
#include "platform/WavFile.h"

namespace pexadu::testing {
namespace {

// Low byte first, as RIFF stores numbers: 22050 is 0x5622 and goes out as 22 56.
void Put16(QByteArray& b, int v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void Put32(QByteArray& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

// The defaults make a mono 16-bit PCM format that is accepted; the cases give members in this
// order, so {1, 2, 8000, 8} is PCM, two channels, 8000 Hz, 8 bits.
struct Fmt {
    int format = 1, channels = 1;
    std::uint32_t rate = 22050;
    int bits = 16;
};

QByteArray Chunk(const char* id, const QByteArray& body, std::uint32_t claimed)
{
    QByteArray c(id, 4);
    Put32(c, claimed);
    c += body;
    // The padding follows the real length of the body, not the claimed one: "abc" takes 4 bytes
    // while its size field says 3.
    if (body.size() % 2) c.append('\0');
    return c;
}
QByteArray Chunk(const char* id, const QByteArray& body) { return Chunk(id, body, std::uint32_t(body.size())); }

QByteArray FmtBody(const Fmt& f)
{
    QByteArray b;
    Put16(b, f.format);
    Put16(b, f.channels);
    Put32(b, f.rate);
    // Bytes per second, then bytes per frame: two channels of 16 bits at 22050 Hz give 88200 and
    // 4.
    Put32(b, f.rate * std::uint32_t(f.channels * f.bits / 8));
    Put16(b, f.channels * f.bits / 8);
    Put16(b, f.bits);
    return b;
}

QByteArray Riff(const QByteArray& chunks)
{
    QByteArray b("RIFF");
    // The size leaves out the 8 bytes of the tag and of the size itself but counts the 4 of WAVE.
    Put32(b, std::uint32_t(4 + chunks.size()));
    return b + "WAVE" + chunks;
}

TEST(WavFile, WhatIsPlayedAndWhatIsRefused)
{
    // Ten bytes are five whole frames of 2 bytes, but only two and a half of 4, which is why the
    // 16-bit stereo case keeps 8.
    const QByteArray tenBytes(10, '\x11');
    struct Case {
        const char* name;
        QByteArray file;
        // Counted in bytes, not in samples: ten bytes of 16-bit mono are expected as 10.
        qsizetype samples;  // -1: refused
    };
    // A size past the end is forgiven for the data chunk, which keeps the bytes present, but
    // refuses the file for the format or a chunk before the data. 0xFFFFFFFF is also odd: adding
    // its padding byte in 32 bits would wrap to 0. The last file is 4 bytes over the limit.
    const Case cases[] = {
        {"pcm-16-mono", Riff(Chunk("fmt ", FmtBody({})) + Chunk("data", tenBytes)), 10},
        {"pcm-8-stereo", Riff(Chunk("fmt ", FmtBody({1, 2, 8000, 8})) + Chunk("data", tenBytes)), 10},
        {"odd-chunk-padded-before-data", Riff(Chunk("fmt ", FmtBody({})) + Chunk("LIST", "abc") + Chunk("data", tenBytes)), 10},
        {"half-frame-at-the-end-dropped", Riff(Chunk("fmt ", FmtBody({1, 2, 22050, 16})) + Chunk("data", tenBytes)), 8},
        {"data-size-past-the-end-keeps-what-is-there", Riff(Chunk("fmt ", FmtBody({})) + Chunk("data", tenBytes, 0xFFFFFFF0u)), 10},
        {"not-riff", QByteArray("RIFX") + QByteArray(40, '\0'), -1},
        {"header-only", QByteArray("RIFF\x04\0\0\0WAV", 11), -1},
        {"no-data-chunk", Riff(Chunk("fmt ", FmtBody({}))), -1},
        {"data-before-format", Riff(Chunk("data", tenBytes) + Chunk("fmt ", FmtBody({}))), -1},
        {"format-size-past-the-end", Riff(Chunk("fmt ", FmtBody({}), 0x7FFFFFFFu)), -1},
        {"format-too-short", Riff(Chunk("fmt ", FmtBody({}).left(10)) + Chunk("data", tenBytes)), -1},
        {"not-pcm", Riff(Chunk("fmt ", FmtBody({3, 1, 22050, 16})) + Chunk("data", tenBytes)), -1},
        {"no-channels", Riff(Chunk("fmt ", FmtBody({1, 0, 22050, 16})) + Chunk("data", tenBytes)), -1},
        {"six-channels", Riff(Chunk("fmt ", FmtBody({1, 6, 22050, 16})) + Chunk("data", tenBytes)), -1},
        {"24-bit", Riff(Chunk("fmt ", FmtBody({1, 1, 22050, 24})) + Chunk("data", tenBytes)), -1},
        {"rate-zero", Riff(Chunk("fmt ", FmtBody({1, 1, 0, 16})) + Chunk("data", tenBytes)), -1},
        {"chunk-past-the-end-before-data", Riff(Chunk("fmt ", FmtBody({})) + Chunk("junk", "ab", 0xFFFFFFFFu) + Chunk("data", tenBytes)), -1},
        {"too-large", QByteArray("RIFF") + QByteArray(kWavFileMaxBytes, '\0'), -1},
    };
    for (const Case& c : cases) {
        const WavResult r = ParseWav(c.file);
        if (c.samples < 0) {
            EXPECT_FALSE(r.sound) << c.name;
            EXPECT_FALSE(r.refusal.empty()) << c.name;
            continue;
        }
        ASSERT_TRUE(r.sound) << c.name << ": " << r.refusal;
        EXPECT_EQ(r.sound->samples.size(), c.samples) << c.name;
    }
}

TEST(WavFile, TheFormatIsTakenFromItsChunk)
{
    const WavResult r = ParseWav(Riff(Chunk("fmt ", FmtBody({1, 2, 44100, 8})) + Chunk("data", QByteArray(4, '\x80'))));
    ASSERT_TRUE(r.sound);
    EXPECT_EQ(r.sound->channels, 2);
    EXPECT_EQ(r.sound->sampleRate, 44100u);
    EXPECT_EQ(r.sound->bitsPerSample, 8);
}

TEST(WavFile, ASoundFileThatIsNoRegularFileIsRefusedAtOnce)
{
    QByteArray wav("RIFF", 4);
    // WAVE, the format's header and body, then the data's header and body: 40, for a file of 48
    // bytes.
    Put32(wav, 4 + 8 + 16 + 8 + 4);
    wav += "WAVE";
    QByteArray fmt;
    Put16(fmt, 1);
    Put16(fmt, 1);
    Put32(fmt, 22050);
    Put32(fmt, 44100);
    Put16(fmt, 2);
    Put16(fmt, 16);
    wav += Chunk("fmt ", fmt, 16);
    wav += Chunk("data", QByteArray("\x01\x02\x03\x04", 4), 4);
    for (const test::SpecialCase& c : test::SpecialCases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const std::filesystem::path path = std::filesystem::path(dir.path().toStdString()) / "sys070.wav";
        const std::filesystem::path fifo = test::MakeSpecial(path, c.kind, wav.toStdString());
        WavResult read;
        // Opening a FIFO to read waits for a writer, so the kind of file has to be known before a
        // blocking open; otherwise the call would not return.
        EXPECT_TRUE(test::ReturnsAtOnce([&] { read = ReadWavFile(path); }, fifo));
        EXPECT_EQ(read.sound.has_value(), c.plain);
        if (c.plain) {
            EXPECT_EQ(read.sound->samples, QByteArray("\x01\x02\x03\x04", 4));
        } else {
            EXPECT_EQ(read.refusal, "not a regular file");
            // `missing` is kept apart from a refusal: the path after the loop, where nothing
            // exists, sets it, while something of the wrong kind gets a refusal text instead.
            EXPECT_FALSE(read.missing);
        }
    }
    const WavResult none = ReadWavFile("/nonexistent/sys070.wav");
    EXPECT_TRUE(none.missing);
    EXPECT_FALSE(none.sound);
}

}  // namespace
}  // namespace pexadu::testing
