#include "platform/page/pictures/PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace pexadu::pngwalk {
namespace {

// The most a stored deflate block carries.
constexpr qint64 kBlockBytes = 65535;
// A stored block's header: BFINAL and BTYPE 00 in a byte of its own, LEN and its complement.
constexpr qint64 kBlockHeaderBytes = 5;
// The zlib header: deflate with a 32 KiB window, no dictionary, level unsaid; 0x7801 is a multiple
// of 31, as its check bits make it.
constexpr unsigned char kZlibHeader[2] = {0x78, 0x01};

void Put32(unsigned char* at, quint32 value)
{
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

}  // namespace

PngWriter::PngWriter(const unsigned char* header, QByteArrayView palette, QByteArrayView transparency,
                     qint64 rowBytes)
    : rowBytes_(rowBytes),
      blocks_(std::max<qint64>(1, (rowBytes + kBlockBytes - 1) / kBlockBytes)),
      adler_(adler32(0, nullptr, 0))
{
    const auto chunk = [](QByteArrayView data) { return data.isEmpty() ? 0 : kFrameBytes + data.size(); };
    const qint64 size = qint64(sizeof kSignature) + kFrameBytes + 13 + chunk(palette) + chunk(transparency) +
                        blocks_ * (kFrameBytes + kBlockHeaderBytes) + qint64(sizeof kZlibHeader) + 4 + rowBytes +
                        kFrameBytes;
    out_.resize(qsizetype(size));
    std::memcpy(out_.data(), kSignature, sizeof kSignature);
    at_ = sizeof kSignature;
    Chunk("IHDR", QByteArrayView(header, 13));
    if (!palette.isEmpty()) Chunk("PLTE", palette);
    if (!transparency.isEmpty()) Chunk("tRNS", transparency);
    OpenBlock();
}

void PngWriter::Chunk(const char* type, QByteArrayView data)
{
    auto* at = reinterpret_cast<unsigned char*>(out_.data()) + at_;
    Put32(at, quint32(data.size()));
    std::memcpy(at + 4, type, 4);
    if (!data.isEmpty()) std::memcpy(at + 8, data.data(), std::size_t(data.size()));
    Put32(at + 8 + data.size(), quint32(crc32(0, at + 4, uInt(4 + data.size()))));
    at_ += kFrameBytes + data.size();
}

// The IDAT of block block_, up to its rows: its length, its type, the zlib header in the first, the
// block's header.
//   byte 0:      BFINAL (bit 0: the last block), BTYPE 00 (bits 1-2: stored), 5 bits to the byte
//   bytes 1-2:   LEN, little-endian: the rows' bytes in the block
//   bytes 3-4:   NLEN, LEN's ones' complement
void PngWriter::OpenBlock()
{
    const bool first = block_ == 0, last = block_ == blocks_ - 1;
    left_ = std::min(kBlockBytes, rowBytes_ - block_ * kBlockBytes);
    const qint64 data = (first ? qint64(sizeof kZlibHeader) : 0) + kBlockHeaderBytes + left_ + (last ? 4 : 0);
    chunkAt_ = at_;
    auto* at = reinterpret_cast<unsigned char*>(out_.data()) + at_;
    Put32(at, quint32(data));
    std::memcpy(at + 4, "IDAT", 4);
    at += 8;
    if (first) {
        std::memcpy(at, kZlibHeader, sizeof kZlibHeader);
        at += sizeof kZlibHeader;
    }
    const auto length = quint16(left_);
    const auto complement = quint16(~length);
    at[0] = last ? 1 : 0;
    at[1] = static_cast<unsigned char>(length & 0xFF);
    at[2] = static_cast<unsigned char>(length >> 8);
    at[3] = static_cast<unsigned char>(complement & 0xFF);
    at[4] = static_cast<unsigned char>(complement >> 8);
    at_ = (at + kBlockHeaderBytes) - reinterpret_cast<unsigned char*>(out_.data());
}

// The block's IDAT closed: the Adler-32 of all the rows after the last block, then the CRC.
void PngWriter::CloseBlock()
{
    auto* base = reinterpret_cast<unsigned char*>(out_.data());
    if (block_ == blocks_ - 1) {
        Put32(base + at_, quint32(adler_));
        at_ += 4;
    }
    Put32(base + at_, quint32(crc32(0, base + chunkAt_ + 4, uInt(at_ - chunkAt_ - 4))));
    at_ += 4;
    ++block_;
}

void PngWriter::Append(const unsigned char* bytes, qint64 length)
{
    // Never past the rows the file was made for.
    length = std::min(length, rowBytes_ - written_);
    while (length > 0) {
        if (left_ == 0) {
            CloseBlock();
            OpenBlock();
        }
        const qint64 piece = std::min(length, left_);
        std::memcpy(out_.data() + at_, bytes, std::size_t(piece));
        adler_ = adler32(adler_, bytes, uInt(piece));
        at_ += piece;
        left_ -= piece;
        written_ += piece;
        bytes += piece;
        length -= piece;
    }
}

QByteArray PngWriter::Finish()
{
    if (written_ != rowBytes_ || block_ != blocks_ - 1) return {};
    CloseBlock();
    Chunk("IEND", {});
    if (at_ != out_.size()) return {};
    return std::move(out_);
}

}  // namespace pexadu::pngwalk
