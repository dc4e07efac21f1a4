// GBK text: the code page of every text on the wire and in the INI files.
//
// GbkCodec converts one character at a time, so a character GBK lacks becomes a single "?" and
// never shifts or swallows its neighbours; a surrogate pair is one character. Only GBK, never
// GB18030: its four-byte characters would not fit the frames' fixed fields. The codecs of one
// thread share two iconv handles, opened at its first codec and kept until the thread ends, so a
// codec is cheap to make; a codec is for the thread that made it.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace pexadu {

class GbkCodec {
public:
    GbkCodec();
    ~GbkCodec();
    GbkCodec(const GbkCodec&) = delete;
    GbkCodec& operator=(const GbkCodec&) = delete;

    // The GBK bytes of text; "?" for each character GBK cannot hold.
    QByteArray encode(const QString& text);

    // The GBK code of one code point: 1 or 2 bytes written to out, "?" when GBK lacks it.
    int encodeChar(char32_t codePoint, char out[2]);

    // The text of GBK bytes up to the first NUL or length bytes, whichever comes first.
    // A byte pair that is no GBK character, or a lead byte cut off at the end, reads as "?".
    QString decode(const char* bytes, std::size_t length);
    QString decode(const QByteArray& bytes) { return decode(bytes.constData(), std::size_t(bytes.size())); }

    // Display columns of a code point: 1 for a single-byte GBK code (and for the "?" that
    // stands for a character GBK lacks), 2 for a double-byte code.
    int width(char32_t codePoint);

private:
    void* toGbk_;    // iconv_t, UTF-32 to GBK; the thread's, not the codec's own
    void* fromGbk_;  // iconv_t, GBK to UTF-32; likewise
};

// One-call forms, each with a codec of its own.
QByteArray toGbk(const QString& text);
QString fromGbk(const char* bytes, std::size_t length);
inline QString fromGbk(const QByteArray& bytes) { return fromGbk(bytes.constData(), std::size_t(bytes.size())); }
int gbkWidth(char32_t codePoint);

// The length in bytes of the GBK character that starts at bytes[at] within [0, length):
// 2 for a lead byte (0x81 to 0xFE) followed by a possible trail byte (0x40 to 0xFE but 0x7F),
// else 1. The decoder splits bytes the same way.
inline bool isGbkLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
inline bool isGbkTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
inline std::size_t gbkCharLength(const char* bytes, std::size_t length, std::size_t at)
{
    return (isGbkLeadByte(static_cast<unsigned char>(bytes[at])) && at + 1 < length &&
            isGbkTrailByte(static_cast<unsigned char>(bytes[at + 1])))
               ? 2
               : 1;
}

}  // namespace pexadu
