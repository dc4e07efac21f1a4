/*
 * Turns the bytes of a WAV file into PCM samples, or into a refusal that carries its reason.
 * ReadWavFile loads the bytes under the size limit and hands them to ParseWav, which walks the
 * chunks from front to back. A format chunk fills in the sound's fields, and the first data chunk
 * after it ends the walk with the result. Chunks with other ids are stepped over by their stated
 * length.
 */
#include "platform/WavFile.h"

#include <QFile>

#include "platform/PlainFile.h"

namespace pexadu {
namespace {

//  "RIFF" size32 "WAVE" { id4 size32 body[size] pad-to-even }...
//  "fmt " body: format16 (1 = PCM) channels16 rate32 byteRate32 blockAlign16 bits16
//  "data" body: the frames
constexpr qsizetype kRiffHeader = 12;
constexpr qsizetype kChunkHeader = 8;
constexpr qsizetype kFmtMinimum = 16;

// Lowest byte first: 44 AC 00 00 gives 44100. Each byte passes through uint8_t because a negative
// char would spread its sign over the higher bits. The caller must know that four bytes are there.
std::uint32_t U32(const QByteArray& b, qsizetype at)
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

std::uint16_t U16(const QByteArray& b, qsizetype at)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                      static_cast<std::uint8_t>(b[at + 1]) << 8);
}

WavResult Refuse(const char* why)
{
    WavResult r;
    r.refusal = why;
    return r;
}

}  // namespace

WavResult ParseWav(const QByteArray& file)
{
    if (file.size() > kWavFileMaxBytes) return Refuse("file too large");
    if (file.size() < kRiffHeader || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE") return Refuse("not a WAV file");
    WavSound sound;
    bool haveFormat = false;
    qsizetype at = kRiffHeader;
    while (file.size() - at >= kChunkHeader) {
        const QByteArray id = file.mid(at, 4);
        const std::uint32_t size = U32(file, at + 4);
        const qsizetype body = at + kChunkHeader;
        const qsizetype available = file.size() - body;
        if (id == "fmt ") {
            // Sixteen bytes reach to the end of the field at offset 14, so the reads below stay
            // inside the chunk. A longer body is accepted and its extra bytes are ignored.
            if (size < kFmtMinimum || size > static_cast<std::uint64_t>(available)) return Refuse("bad format chunk");
            if (U16(file, body) != 1) return Refuse("not PCM");
            sound.channels = U16(file, body + 2);
            sound.sampleRate = U32(file, body + 4);
            sound.bitsPerSample = U16(file, body + 14);
            if (sound.channels < 1 || sound.channels > 2) return Refuse("unsupported channel count");
            if (sound.bitsPerSample != 8 && sound.bitsPerSample != 16) return Refuse("unsupported sample size");
            if (sound.sampleRate < 1000 || sound.sampleRate > 192000) return Refuse("unsupported sample rate");
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) return Refuse("data before format");
            // A data chunk cut short by the end of the file keeps what is there.
            const qsizetype length = std::min<qsizetype>(static_cast<qsizetype>(std::min<std::uint64_t>(size, available)), available);
            // The format checks leave a frame of 1 to 4 bytes, so the remainder below never
            // divides by zero. In 16-bit stereo a body of 10 bytes keeps 8.
            const qsizetype frame = qsizetype(sound.channels) * (sound.bitsPerSample / 8);
            sound.samples = file.mid(body, length - length % frame);
            WavResult read;
            read.sound = std::move(sound);
            return read;
        }
        if (size > static_cast<std::uint64_t>(available)) break;
        // A body of 5 bytes moves on by 6, over its pad byte. When that byte is missing at the end
        // of the file, at lands one past the size and the signed subtraction in the loop condition
        // ends the walk.
        at = body + static_cast<qsizetype>(size) + (size & 1);
    }
    return Refuse("no data chunk");
}

WavResult ReadWavFile(const std::filesystem::path& file)
{
    QByteArray bytes;
    int error = 0;
    switch (ReadPlainFile(QFile::encodeName(QString::fromStdString(file.string())),
                          static_cast<std::size_t>(kWavFileMaxBytes), bytes, error)) {
    case PlainFileRead::Ok: return ParseWav(bytes);
    case PlainFileRead::Missing: {
        WavResult none = Refuse("no such file");
        none.missing = true;
        return none;
    }
    case PlainFileRead::NotPlain: return Refuse("not a regular file");
    case PlainFileRead::TooLarge: return Refuse("file too large");
    case PlainFileRead::Failed: break;
    }
    return Refuse("cannot be read");
}

}  // namespace pexadu
