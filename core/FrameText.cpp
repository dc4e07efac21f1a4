/*
 * Turns byte ranges of a server frame into text and numbers. The text readers walk forward from
 * the field's first byte, stop at a 0 byte and clamp their end to the frame; they differ in how
 * they treat bytes of 0x80 and above and a lead byte at the field's end. PairChar and LoneByte put
 * "?" for what cannot be read, so one bad character does not cost the rest of the text. The number
 * readers do not clamp: the caller's offset must leave room for 8 or 4 bytes.
 */
#include "core/FrameText.h"

#include <algorithm>

#include "platform/Gbk.h"

namespace pexadu {
namespace {

constexpr std::uint8_t kLeadByte = 0x80;

QString PairChar(GbkCodec& codec, std::uint8_t lead, std::uint8_t trail)
{
    // A pair that is no GBK character reads as the codec's "?"; so does a pair that starts
    // below 0x80, which no server text holds.
    if (lead < kLeadByte) return QStringLiteral("?");
    const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    QString text = codec.decode(bytes, 2);
    return text.isEmpty() ? QStringLiteral("?") : text;
}

QString LoneByte(std::uint8_t byte)
{
    return byte < kLeadByte ? QString(QChar(byte)) : QStringLiteral("?");
}

std::size_t FieldEnd(std::size_t first, std::size_t length) { return std::min(first + length, FRAME_SIZE); }

}  // namespace

QString ReadFrameText(const GameFrame& frame, std::size_t first, std::size_t last)
{
    GbkCodec codec;
    QString text;
    // The cap is 270, so a lead byte there still finds its second byte at 271, the frame's last
    // index.
    last = std::min(last, FRAME_SIZE - 2);
    for (std::size_t at = first; at <= last;) {
        const std::uint8_t b = frame[at];
        if (b == 0) break;
        if (b >= kLeadByte) {
            text += PairChar(codec, b, frame[at + 1]);
            at += 2;
        } else {
            text += QChar(b);
            at += 1;
        }
    }
    return text;
}

QString ReadSingleByteField(const GameFrame& frame, std::size_t first, std::size_t length)
{
    QString text;
    for (std::size_t at = first; at < FieldEnd(first, length) && frame[at] != 0; ++at) text += QChar(frame[at]);
    return text;
}

QString ReadGbkMixedField(const GameFrame& frame, std::size_t first, std::size_t length)
{
    GbkCodec codec;
    QString text;
    const std::size_t end = FieldEnd(first, length);
    for (std::size_t at = first; at < end;) {
        const std::uint8_t b = frame[at];
        if (b == 0) break;
        // With first 16 and length 4, end is 20: a lead byte at 19 has no partner in the field and
        // becomes "?" through LoneByte, leaving byte 20 unread.
        if (b >= kLeadByte && at + 1 < end) {
            text += PairChar(codec, b, frame[at + 1]);
            at += 2;
        } else {
            text += LoneByte(b);
            at += 1;
        }
    }
    return text;
}

QString ReadGbkPairsField(const GameFrame& frame, std::size_t first, std::size_t length)
{
    GbkCodec codec;
    QString text;
    const std::size_t end = FieldEnd(first, length);
    // An odd length leaves its last byte unread: length 5 gives the pairs at 0 and 2. An ASCII
    // byte in first place uses up its pair and yields one "?".
    for (std::size_t at = first; at + 1 < end; at += 2) {
        if (frame[at] == 0) break;
        text += PairChar(codec, frame[at], frame[at + 1]);
    }
    return text;
}

double ReadAmount(const GameFrame& frame, std::size_t first)
{
    double value = 0;
    // k runs from 7 down to 0. The bytes 0x10 0x27 followed by six zeros give 39 * 256 + 16 =
    // 10000. Above 2^53 a double no longer holds every integer, so large amounts are rounded.
    for (std::size_t k = 8; k-- > 0;) value = value * 256 + frame[first + k];
    return value;
}

std::int32_t ReadCount(const GameFrame& frame, std::size_t first)
{
    // The cast brings back the sign: four 0xFF bytes read as -1.
    return static_cast<std::int32_t>(frame::readLittleEndian32(frame, first));
}

}  // namespace pexadu
