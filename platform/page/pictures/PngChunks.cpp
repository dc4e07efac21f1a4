#include "platform/page/pictures/PngChunks.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <variant>

#include "platform/page/pictures/PngAlpha.h"
#include "platform/page/pictures/PngRows.h"
#include "platform/page/pictures/PngWriter.h"

namespace pexadu::pngwalk {
namespace {

constexpr qsizetype kHeaderBytes = 13;
// Colour types: grey, RGB, palette, grey and alpha, RGB and alpha.
constexpr int kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4;

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool Is(const unsigned char* type, const char (&name)[5]) { return std::memcmp(type, name, 4) == 0; }

// The rows as read, filter bytes and all, to the writer.
class AsRead final : public RowSink {
public:
    explicit AsRead(PngWriter& writer) : writer_(writer) {}
    void Take(unsigned char* row, qint64 bytes, bool) override { writer_.Append(row, bytes); }

private:
    PngWriter& writer_;
};

// The transparency libpng takes from a tRNS of `length` bytes (png_handle_tRNS), or none: a grey
// sample of 2 bytes, an RGB one of 6, a palette's alphas for 1 to all of its entries. It ignores
// one in a picture with an alpha channel, and one of another length, as the walk does.
bool TakenTransparency(int colour, qsizetype length, qsizetype paletteEntries)
{
    switch (colour) {
    case kGrey: return length == 2;
    case kRgb: return length == 6;
    case kPalette: return length >= 1 && length <= paletteEntries;
    default: return false;
    }
}

// The file's IDATs, inflated and written as they come; the decoder takes the stream from one run of
// IDATs, so the run's end ends it.
class Stream {
public:
    enum class State { NotBegun, Running, Complete };

    State state() const { return state_; }

    // The first IDAT's turn: the writer made for the header's picture, or its form changed where
    // Qt would show heap bytes of it.
    void Begin(const unsigned char* header, QByteArrayView palette, QByteArrayView transparency,
               const IsCancelled& cancelled)
    {
        state_ = State::Running;
        read_ = LayoutOf(header);
        qint64 widest = 0;
        for (int pass = 0; pass < read_.passCount; ++pass) widest = std::max(widest, read_.RowBytes(pass));
        if (NeedsAlpha(header, transparency)) {
            unsigned char alpha[kHeaderBytes];
            AlphaHeader(header, alpha);
            writtenBytes_ = LayoutOf(alpha).Need();
            writer_.emplace(alpha, QByteArrayView(), QByteArrayView(), writtenBytes_);
            sink_.emplace<ColourToAlpha>(*writer_, reinterpret_cast<const unsigned char*>(transparency.data()), widest);
        } else {
            writtenBytes_ = read_.Need();
            writer_.emplace(header, palette, transparency, writtenBytes_);
            sink_.emplace<AsRead>(*writer_);
        }
        inflater_.emplace(read_, Sink(), cancelled);
    }

    // One IDAT's data; the walk's answer where it ends the walk.
    std::optional<Walk> Take(const unsigned char* data, qsizetype length)
    {
        switch (inflater_->Take(data, length)) {
        case Inflating::Wanting: return std::nullopt;
        case Inflating::Complete: state_ = State::Complete; return std::nullopt;
        case Inflating::Ended: return Walk::StreamShort;
        case Inflating::Damaged: return Walk::StreamDamaged;
        case Inflating::Costly: return Walk::StreamCostly;
        case Inflating::Cancelled: return Walk::Cancelled;
        }
        return Walk::StreamDamaged;
    }

    qint64 WrittenBytes() const { return writtenBytes_; }
    qint64 Rows() const { return inflater_ ? inflater_->RowsTaken() : 0; }
    QByteArray Finish() { return writer_->Finish(); }

private:
    RowSink& Sink()
    {
        if (auto* asRead = std::get_if<AsRead>(&sink_)) return *asRead;
        return std::get<ColourToAlpha>(sink_);
    }

    State state_ = State::NotBegun;
    RowLayout read_;
    qint64 writtenBytes_ = 0;
    std::optional<PngWriter> writer_;
    std::variant<std::monostate, AsRead, ColourToAlpha> sink_;
    std::optional<RowInflater> inflater_;
};

}  // namespace

Walked WriteAfresh(QByteArrayView bytes, int maxSide, qint64 maxPixels, const IsCancelled& cancelled)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    if (size < qsizetype(sizeof kSignature) || std::memcmp(data, kSignature, sizeof kSignature) != 0)
        return {Walk::NotPng, {}};
    const unsigned char* header = nullptr;
    Stream stream;
    const auto refused = [&header, &stream](Walk walk) {
        // A cancelled picture is no one's to charge.
        const qint64 pixels = walk == Walk::Cancelled ? 0 : qint64(BigEndian32(header)) * BigEndian32(header + 4);
        return Walked{walk, {}, 0, pixels, stream.Rows()};
    };
    // Refused for the file's frame: once the rows' inflating has begun it is charged as above,
    // or a page could spend the walk's inflating on pictures whose last chunk is broken.
    const auto refusedFrame = [&stream, &refused](Walk walk) {
        return stream.state() == Stream::State::NotBegun ? Walked{walk, {}} : refused(walk);
    };
    QByteArrayView palette, transparency;
    // libpng's marks: a PLTE before the IDATs, a tRNS taken (which a PLTE after it may drop).
    bool paletteMet = false, transparencyTaken = false;
    qsizetype at = sizeof kSignature;
    for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
        // Before each chunk, whose checksum costs its length; an IDAT's rows look again each.
        if (cancelled && cancelled()) return {Walk::Cancelled, {}, 0, 0, stream.Rows()};
        if (size - at < kFrameBytes) return refusedFrame(Walk::Truncated);
        const quint32 length = BigEndian32(data + at);
        const unsigned char* type = data + at + 4;
        if (length > 0x7FFFFFFFu) return refusedFrame(Walk::Malformed);
        if (qsizetype(length) > size - at - kFrameBytes) return refusedFrame(Walk::Truncated);
        for (int k = 0; k < 4; ++k)
            if (!IsLetter(type[k])) return refusedFrame(Walk::Malformed);
        const bool first = chunk == 0;
        if (first && !Is(type, "IHDR")) return {Walk::NoHeader, {}};
        if (!first && Is(type, "IHDR")) return refusedFrame(Walk::Malformed);
        const unsigned char* body = type + 4;
        const quint32 crc = BigEndian32(body + length);
        if (quint32(crc32(crc32(0, nullptr, 0), type, uInt(4 + length))) != crc) return refusedFrame(Walk::BadChecksum);
        at += kFrameBytes + qsizetype(length);
        if (first) {
            if (length != kHeaderBytes) return {Walk::NoHeader, {}};
            const quint32 width = BigEndian32(body);
            const quint32 height = BigEndian32(body + 4);
            if (width == 0 || height == 0 || width > quint32(maxSide) || height > quint32(maxSide))
                return {Walk::TooLarge, {}};
            if (qint64(width) * qint64(height) > maxPixels) return {Walk::OverBudget, {}};
            if (LayoutOf(body).bitsPerPixel == 0) return {Walk::NoHeader, {}};
            header = body;
            continue;
        }
        const int colour = header[9];
        if (Is(type, "IDAT")) {
            if (stream.state() == Stream::State::NotBegun) {
                // libpng refuses a palette picture whose IDATs come before its PLTE.
                if (colour == kPalette && palette.isEmpty()) return refusedFrame(Walk::BadPalette);
                stream.Begin(header, palette, transparency, cancelled);
            }
            if (stream.state() == Stream::State::Running)
                if (const std::optional<Walk> end = stream.Take(body, qsizetype(length))) return refused(*end);
            continue;
        }
        // Any chunk between the IDATs ends their run; libpng refuses rows it has not had by then.
        if (stream.state() == Stream::State::Running) return refused(Walk::StreamShort);
        if (Is(type, "IEND")) {
            if (stream.state() != Stream::State::Complete) return refused(Walk::StreamShort);
            const qint64 written = stream.WrittenBytes();
            QByteArray file = stream.Finish();
            if (file.isEmpty()) return refused(Walk::StreamDamaged);
            return {Walk::Complete, std::move(file), written, 0, stream.Rows()};
        }
        if (Is(type, "PLTE")) {
            // A second libpng refuses; one after the IDATs (of a picture that needs none) it ignores.
            if (paletteMet) return refusedFrame(Walk::BadPalette);
            if (stream.state() != Stream::State::NotBegun) continue;
            paletteMet = true;
            // A grey picture draws from no palette: libpng ignores one (a second it still refuses).
            if (colour == kGrey || colour == kGreyAlpha) continue;
            const bool wholeEntries = length % 3 == 0 && length <= 3 * 256;
            if (colour != kPalette) {
                // An RGB picture's is a suggestion for displays of few colours: no decoder here
                // draws from it, so it stays behind. libpng ignores one of a length it cannot take
                // and refuses one of no entries; one it takes drops a transparent colour read
                // before it, as a tRNS belongs after a PLTE (Qt then reads a picture that still
                // says it has one, its rows out of step: the walk writes what libpng read).
                if (wholeEntries && length == 0) return refusedFrame(Walk::BadPalette);
                if (wholeEntries) transparency = {};
                continue;
            }
            if (length == 0 || !wholeEntries) return refusedFrame(Walk::BadPalette);
            // Entries past what the bit depth can name libpng drops.
            palette = QByteArrayView(body, std::min<qsizetype>(length, 3 << header[8]));
        } else if (Is(type, "tRNS")) {
            // libpng ignores one after the IDATs, one after a tRNS it took (a PLTE between them
            // dropping that one or not), one it cannot take, and a palette picture's before its
            // PLTE (TakenTransparency: no entries yet).
            if (stream.state() == Stream::State::NotBegun && !transparencyTaken &&
                TakenTransparency(colour, length, palette.size() / 3)) {
                transparency = QByteArrayView(body, length);
                transparencyTaken = true;
            }
        }
    }
    return refusedFrame(Walk::TooManyChunks);
}

}  // namespace pexadu::pngwalk
