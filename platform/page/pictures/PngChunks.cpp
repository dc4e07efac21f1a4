#include "platform/page/pictures/PngChunks.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace pexadu::pngwalk {
namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A chunk around its data: length (4), type (4), data, CRC (4) over type and data.
constexpr qsizetype kFrameBytes = 12;
constexpr qsizetype kHeaderBytes = 13;
// The walk's own inflating goes into this many bytes, over and over: it counts, it keeps nothing.
constexpr uInt kSinkBytes = 16 * 1024;
// The most a stored deflate block carries.
constexpr qint64 kStoredBlockBytes = 65535;

quint32 BigEndian32(const unsigned char* at)
{
    return (quint32(at[0]) << 24) | (quint32(at[1]) << 16) | (quint32(at[2]) << 8) | quint32(at[3]);
}

void AppendBigEndian32(QByteArray& out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8) out += char((value >> shift) & 0xFF);
}

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool Is(const unsigned char* type, const char (&name)[5]) { return std::memcmp(type, name, 4) == 0; }

bool Draws(const unsigned char* type)
{
    return Is(type, "IHDR") || Is(type, "PLTE") || Is(type, "tRNS") || Is(type, "IDAT") || Is(type, "IEND");
}

// The bytes the decoder inflates for the picture a header's data names: for each row a filter
// byte and the row's pixels at the header's bits a pixel, rounded up to whole bytes; for an
// interlaced picture the same for the rows of each of the seven passes, a pass without pixels
// taking nothing. 0 for a header libpng refuses (its png_check_IHDR): a bit depth the colour type
// does not allow, or an unknown compression, filter or interlace method.
qint64 RowsNeed(const unsigned char* header)
{
    const qint64 width = BigEndian32(header);
    const qint64 height = BigEndian32(header + 4);
    const int depth = header[8];
    const bool small = depth == 1 || depth == 2 || depth == 4;
    const bool large = depth == 8 || depth == 16;
    int channels = 0;
    switch (header[9]) {
    case 0: channels = small || large ? 1 : 0; break;                // grey
    case 2: channels = large ? 3 : 0; break;                         // RGB
    case 3: channels = small || depth == 8 ? 1 : 0; break;           // palette
    case 4: channels = large ? 2 : 0; break;                         // grey and alpha
    case 6: channels = large ? 4 : 0; break;                         // RGB and alpha
    default: break;
    }
    if (channels == 0 || header[10] != 0 || header[11] != 0 || header[12] > 1) return 0;
    const qint64 bits = qint64(depth) * channels;
    const auto rows = [bits](qint64 columns, qint64 count) {
        return columns == 0 || count == 0 ? 0 : count * (1 + (columns * bits + 7) / 8);
    };
    if (header[12] == 0) return rows(width, height);
    // Adam7: each pass's first column and row, and its steps across and down.
    static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    const auto along = [](qint64 side, int first, int step) { return side > first ? (side - first + step - 1) / step : 0; };
    qint64 need = 0;
    for (const auto& pass : kPasses) need += rows(along(width, pass[0], pass[2]), along(height, pass[1], pass[3]));
    return need;
}

// A zlib inflater that is always ended. Its window is the one the stream's header names, as
// libpng takes it: a stream whose distances reach further fails here as it fails there.
struct Inflater {
    Inflater() { ready = inflateInit2(&z, 0) == Z_OK; }
    ~Inflater()
    {
        if (ready) inflateEnd(&z);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    z_stream z{};
    bool ready = false;
};

// One IDAT of the stream: where its chunk stands in kept, where its data stands in the file, and
// where that data begins in the stream.
struct Piece {
    qsizetype keptAt;
    qsizetype dataAt;
    qsizetype length;
    qint64 streamAt;
};

// The stream inflated again from its start, its output handed out in order, with the Adler-32 of
// all of it: what a cut stream's stored blocks carry.
class Replay {
public:
    Replay(const unsigned char* data, const std::vector<Piece>& pieces) : data_(data), pieces_(pieces) {}

    // The next n bytes into out, or only counted when out is null. False when the stream gives
    // fewer (it cannot: the walk inflated past them once).
    bool Next(unsigned char* out, qint64 n)
    {
        if (!inflater_.ready) return false;
        z_stream& z = inflater_.z;
        while (n > 0) {
            if (z.avail_in == 0 && next_ < pieces_.size()) {
                const Piece& piece = pieces_[next_++];
                z.next_in = const_cast<Bytef*>(data_ + piece.dataAt);
                z.avail_in = uInt(piece.length);
                continue;
            }
            // With no input left, a match the last bytes began may still have output to give.
            unsigned char* to = out ? out : sink_;
            z.next_out = to;
            z.avail_out = uInt(std::min<qint64>(n, out ? n : kSinkBytes));
            const uInt asked = z.avail_out;
            const int status = inflate(&z, Z_NO_FLUSH);
            const uInt made = asked - z.avail_out;
            adler = adler32(adler, to, made);
            n -= made;
            if (out) out += made;
            if (status != Z_OK && !(status == Z_STREAM_END && n == 0)) return false;
        }
        return true;
    }

    uLong adler = adler32(0, nullptr, 0);

private:
    const unsigned char* data_;
    const std::vector<Piece>& pieces_;
    std::size_t next_ = 0;
    Inflater inflater_;
    unsigned char sink_[kSinkBytes];
};

// The IDATs' stream, inflated as the chunks come and passed on to kept as far as the rows need.
class Stream {
public:
    void SetNeed(qint64 need) { need_ = need; }
    qint64 Inflated() const { return inflated_; }

    // A drawing chunk other than IDAT: the decoder takes the stream from one run of IDATs, so
    // the stream is over if it had begun.
    void Break()
    {
        if (state_ == State::Running) state_ = State::Over;
    }

    // The IDAT whose chunk is at `at` in data, its data `length` bytes: inflated and appended to
    // kept as far as the stream's rows need. False when zlib has no memory.
    bool Take(const unsigned char* data, qsizetype at, qsizetype length, QByteArray& kept)
    {
        if (state_ == State::Over) return true;
        if (!inflater_.ready) return false;
        state_ = State::Running;
        z_stream& z = inflater_.z;
        pieces_.push_back(Piece{kept.size(), at + 8, length, streamAt_});
        streamAt_ += length;
        z.next_in = const_cast<Bytef*>(data + at + 8);
        z.avail_in = uInt(length);
        for (;;) {
            // One byte past the rows is enough to know that the stream runs on.
            z.next_out = sink_;
            z.avail_out = uInt(std::min<qint64>(kSinkBytes, need_ + 1 - qint64(z.total_out)));
            // Z_BLOCK: back at each block boundary, where a stream can be ended with blocks of our own.
            const int status = inflate(&z, Z_BLOCK);
            inflated_ = qint64(z.total_out);
            if (inflated_ > need_) {
                state_ = State::Over;
                return Cut(data, kept);
            }
            if (status == Z_STREAM_END) {
                state_ = State::Over;
                AppendIdat(kept, data + at + 8, length - qsizetype(z.avail_in));
                return true;
            }
            if (status == Z_MEM_ERROR) return false;
            if (status != Z_OK && status != Z_BUF_ERROR) {
                // Damaged: the decoder stops here as the walk did.
                state_ = State::Over;
                break;
            }
            const int bits = z.data_type & 63;
            if ((z.data_type & 128) && !(z.data_type & 64) && bits < 8)
                boundary_ = Boundary{qint64(z.total_in), bits, inflated_, true};
            // All of this IDAT in and all it makes out (zlib reports no progress otherwise).
            if ((z.avail_in == 0 && z.avail_out != 0) || status == Z_BUF_ERROR) break;
        }
        kept.append(reinterpret_cast<const char*>(data + at), kFrameBytes + length);
        return true;
    }

private:
    enum class State { NotBegun, Running, Over };

    // A place between two deflate blocks (or between the zlib header and the first block): the
    // stream's bytes up to it, the bits of the last of them it leaves unused (the high ones), and
    // the bytes inflated before it.
    struct Boundary {
        qint64 consumed = 0;
        int unusedBits = 0;
        qint64 inflated = 0;
        bool seen = false;
    };

    static void AppendIdat(QByteArray& kept, const unsigned char* body, qsizetype length)
    {
        QByteArray chunk("IDAT");
        chunk.append(reinterpret_cast<const char*>(body), length);
        AppendBigEndian32(kept, quint32(length));
        kept += chunk;
        AppendBigEndian32(kept, quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(chunk.constData()),
                                              uInt(chunk.size()))));
    }

    // The stream ends at the last block boundary before the rows' end, then stored blocks carry
    // the rest of the rows and the Adler-32 of all of them closes it: the IDATs from the one that
    // holds the boundary are replaced by one that ends so.
    bool Cut(const unsigned char* data, QByteArray& kept)
    {
        if (!boundary_.seen) return false;
        const qint64 last = boundary_.consumed - 1;
        const auto holder = std::prev(std::upper_bound(pieces_.begin(), pieces_.end(), last,
                                                       [](qint64 at, const Piece& p) { return at < p.streamAt; }));
        const qsizetype whole = qsizetype(last - holder->streamAt);
        const unsigned char lastByte = data[holder->dataAt + whole];
        QByteArray body(reinterpret_cast<const char*>(data + holder->dataAt), whole);
        // Deflate packs its bits from the low end of each byte.
        quint32 bits = 0;
        int count = 0;
        if (boundary_.unusedBits == 0) {
            body += char(lastByte);
        } else {
            count = 8 - boundary_.unusedBits;
            bits = lastByte & ((1u << count) - 1);
        }
        Replay replay(data, pieces_);
        if (!replay.Next(nullptr, boundary_.inflated)) return false;
        const qint64 rest = need_ - boundary_.inflated;
        const qint64 blocks = std::max<qint64>(1, (rest + kStoredBlockBytes - 1) / kStoredBlockBytes);
        for (qint64 block = 0; block < blocks; ++block) {
            const qint64 length = std::min(kStoredBlockBytes, rest - block * kStoredBlockBytes);
            // BFINAL on the last, BTYPE 00 (stored), then to the byte boundary; LEN and its
            // complement, little-endian; the bytes.
            bits |= quint32(block == blocks - 1 ? 1 : 0) << count;
            count += 3;
            for (; count > 0; count -= 8, bits >>= 8) body += char(bits & 0xFF);
            bits = 0;
            count = 0;
            const quint16 size = quint16(length);
            body += char(size & 0xFF);
            body += char(size >> 8);
            body += char(~size & 0xFF);
            body += char((~size >> 8) & 0xFF);
            const qsizetype from = body.size();
            body.resize(from + qsizetype(length));
            if (!replay.Next(reinterpret_cast<unsigned char*>(body.data() + from), length)) return false;
        }
        AppendBigEndian32(body, quint32(replay.adler));
        kept.truncate(holder->keptAt);
        AppendIdat(kept, reinterpret_cast<const unsigned char*>(body.constData()), body.size());
        inflated_ = need_;
        return true;
    }

    qint64 need_ = 0;
    qint64 inflated_ = 0;
    qint64 streamAt_ = 0;
    State state_ = State::NotBegun;
    Boundary boundary_;
    std::vector<Piece> pieces_;
    Inflater inflater_;
    unsigned char sink_[kSinkBytes];
};

}  // namespace

Walked KeepDrawingChunks(QByteArrayView bytes, int maxSide, qint64 maxPixels)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    if (size < qsizetype(sizeof kSignature) || std::memcmp(data, kSignature, sizeof kSignature) != 0)
        return {Walk::NotPng, {}};
    QByteArray kept;
    kept.reserve(size);
    kept.append(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
    Stream stream;
    qsizetype at = sizeof kSignature;
    for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
        if (size - at < kFrameBytes) return {Walk::Truncated, {}};
        const quint32 length = BigEndian32(data + at);
        const unsigned char* type = data + at + 4;
        if (length > 0x7FFFFFFFu) return {Walk::Malformed, {}};
        if (qsizetype(length) > size - at - kFrameBytes) return {Walk::Truncated, {}};
        for (int k = 0; k < 4; ++k)
            if (!IsLetter(type[k])) return {Walk::Malformed, {}};
        const bool first = chunk == 0;
        if (first && !Is(type, "IHDR")) return {Walk::NoHeader, {}};
        if (!first && Is(type, "IHDR")) return {Walk::Malformed, {}};
        const unsigned char* body = type + 4;
        const quint32 crc = BigEndian32(body + length);
        if (quint32(crc32(crc32(0, nullptr, 0), type, uInt(4 + length))) != crc) return {Walk::BadChecksum, {}};
        if (first) {
            if (length != kHeaderBytes) return {Walk::NoHeader, {}};
            const quint32 width = BigEndian32(body);
            const quint32 height = BigEndian32(body + 4);
            if (width == 0 || height == 0 || width > quint32(maxSide) || height > quint32(maxSide))
                return {Walk::TooLarge, {}};
            if (qint64(width) * qint64(height) > maxPixels) return {Walk::OverBudget, {}};
            const qint64 need = RowsNeed(body);
            if (need == 0) return {Walk::NoHeader, {}};
            stream.SetNeed(need);
        }
        const qsizetype whole = kFrameBytes + qsizetype(length);
        if (Is(type, "IDAT")) {
            // Only zlib's own memory fails it (or a cut that cannot be, as every stream that
            // makes output has a boundary after its header).
            if (!stream.Take(data, at, qsizetype(length), kept)) return {Walk::Malformed, {}};
        } else if (Draws(type)) {
            if (!first) stream.Break();
            kept.append(reinterpret_cast<const char*>(data + at), whole);
        }
        at += whole;
        if (Is(type, "IEND")) return {Walk::Complete, std::move(kept), stream.Inflated()};
    }
    return {Walk::TooManyChunks, {}};
}

}  // namespace pexadu::pngwalk
