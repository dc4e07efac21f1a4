// Variable-length LZW as the GIF format uses it: codes start one bit wider than the
// pixel size, grow to 12 bits, and a clear code restarts the table when it is full.
#include "GifWriter.h"

#include <array>
#include <memory>

namespace pexadu::art {
namespace {

constexpr int kMaxBits = 12;
constexpr int kMaxCode = (1 << kMaxBits) - 1;
// Open hash of (prefix code, next pixel) -> code; a prime above twice the table size
// keeps probe chains short without allocating per code.
constexpr int kHashSize = 8191;

class BitSink {
public:
    void put(int code, int bits)
    {
        accumulator_ |= static_cast<std::uint32_t>(code) << used_;
        used_ += bits;
        while (used_ >= 8) {
            bytes_.push_back(static_cast<char>(accumulator_ & 0xFF));
            accumulator_ >>= 8;
            used_ -= 8;
        }
    }
    QByteArray finish()
    {
        if (used_ > 0)
            bytes_.push_back(static_cast<char>(accumulator_ & 0xFF));
        used_ = 0;
        accumulator_ = 0;
        return bytes_;
    }

private:
    QByteArray bytes_;
    std::uint32_t accumulator_ = 0;
    int used_ = 0;
};

class CodeTable {
public:
    void clear() { keys_.fill(-1); }
    int find(int prefix, int pixel) const
    {
        const int key = (prefix << 8) | pixel;
        for (int slot = hash(key);; slot = (slot + 1) % kHashSize) {
            if (keys_[slot] == -1)
                return -1;
            if (keys_[slot] == key)
                return codes_[slot];
        }
    }
    void add(int prefix, int pixel, int code)
    {
        const int key = (prefix << 8) | pixel;
        int slot = hash(key);
        while (keys_[slot] != -1)
            slot = (slot + 1) % kHashSize;
        keys_[slot] = key;
        codes_[slot] = static_cast<std::int16_t>(code);
    }

private:
    static int hash(int key) { return static_cast<int>((static_cast<std::uint32_t>(key) * 2654435761u) % kHashSize); }
    std::array<int, kHashSize> keys_{};
    std::array<std::int16_t, kHashSize> codes_{};
};

} // namespace

QByteArray encodeLzw(const std::vector<std::uint8_t> &pixels, int minCodeSize)
{
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    auto table = std::make_unique<CodeTable>();
    table->clear();
    BitSink sink;

    int codeSize = minCodeSize + 1;
    int lastCode = endCode; // highest code in the table so far
    sink.put(clearCode, codeSize);

    int current = -1;
    for (const std::uint8_t pixel : pixels) {
        if (current < 0) {
            current = pixel;
            continue;
        }
        if (const int known = table->find(current, pixel); known >= 0) {
            current = known;
            continue;
        }
        sink.put(current, codeSize);
        table->add(current, pixel, ++lastCode);
        // The decoder adds its entry one code later but counts the same way, so
        // widening as soon as the new code no longer fits keeps both in step.
        if (lastCode >= (1 << codeSize) && codeSize < kMaxBits)
            ++codeSize;
        if (lastCode == kMaxCode) {
            sink.put(clearCode, codeSize);
            table->clear();
            codeSize = minCodeSize + 1;
            lastCode = endCode;
        }
        current = pixel;
    }
    if (current >= 0) {
        sink.put(current, codeSize);
        // The decoder counts this last code as a table entry before it reads the end
        // code; widen the same way so the end code is read at the width it was written.
        if (lastCode + 1 >= (1 << codeSize) && codeSize < kMaxBits && lastCode != endCode)
            ++codeSize;
    }
    sink.put(endCode, codeSize);
    const QByteArray packed = sink.finish();

    QByteArray out;
    out.append(static_cast<char>(minCodeSize));
    for (qsizetype at = 0; at < packed.size(); at += 255) {
        const qsizetype length = std::min<qsizetype>(255, packed.size() - at);
        out.append(static_cast<char>(length));
        out.append(packed.constData() + at, length);
    }
    out.append('\0');
    return out;
}

} // namespace pexadu::art
