#include "platform/Gbk.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace pexadu {

namespace {

constexpr const char* kUtf32 = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";
constexpr char32_t kReplacement = U'?';

iconv_t handle(void* p) { return static_cast<iconv_t>(p); }

iconv_t openOrThrow(const char* to, const char* from)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    return cd;
}

// Converts exactly one character's bytes; false when iconv refuses it or yields more than
// one code point.
bool convertOne(iconv_t cd, const char* in, std::size_t inLength, char* out, std::size_t outCapacity,
                std::size_t& outLength)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // no state left over from a refused input
    char* src = const_cast<char*>(in);
    std::size_t srcLeft = inLength;
    char* dst = out;
    std::size_t dstLeft = outCapacity;
    std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    if (r == static_cast<std::size_t>(-1) || srcLeft != 0) return false;
    // A converter may count an approximated character as "irreversible"; that is not a GBK code.
    if (r != 0) return false;
    outLength = outCapacity - dstLeft;
    return true;
}

void appendCodePoint(QString& s, char32_t cp)
{
    if (cp < 0x10000) {
        s.append(QChar(static_cast<char16_t>(cp)));
    } else {
        s.append(QChar(QChar::highSurrogate(cp)));
        s.append(QChar(QChar::lowSurrogate(cp)));
    }
}

// The two iconv handles every codec of a thread uses, opened at the thread's first codec and
// closed when the thread ends. Opening and closing a pair costs several times a whole field's
// conversion, and callers make a codec for each field of a frame. Codecs can share the pair
// because no conversion spans two calls: convertOne resets the state before each character.
struct ThreadHandles {
    iconv_t toGbk;
    iconv_t fromGbk;
    ThreadHandles() : toGbk(openOrThrow("GBK", kUtf32))
    {
        try {
            fromGbk = openOrThrow(kUtf32, "GBK");
        } catch (...) {
            iconv_close(toGbk);
            throw;
        }
    }
    ~ThreadHandles()
    {
        iconv_close(toGbk);
        iconv_close(fromGbk);
    }
    ThreadHandles(const ThreadHandles&) = delete;
    ThreadHandles& operator=(const ThreadHandles&) = delete;
};

ThreadHandles& Handles()
{
    thread_local ThreadHandles handles;  // a failed open throws and is tried again next time
    return handles;
}

}  // namespace

GbkCodec::GbkCodec()
{
    ThreadHandles& h = Handles();
    toGbk_ = h.toGbk;
    fromGbk_ = h.fromGbk;
}

GbkCodec::~GbkCodec() = default;

int GbkCodec::encodeChar(char32_t cp, char out[2])
{
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        out[0] = '?';
        return 1;
    }
    char buf[8];
    std::size_t n = 0;
    if (!convertOne(handle(toGbk_), reinterpret_cast<const char*>(&cp), sizeof cp, buf, sizeof buf, n) || n == 0 ||
        n > 2) {
        out[0] = '?';
        return 1;
    }
    std::memcpy(out, buf, n);
    return static_cast<int>(n);
}

QByteArray GbkCodec::encode(const QString& text)
{
    // At most two bytes a UTF-16 unit (a surrogate pair makes at most two for its two units),
    // written in place and cut to length at the end.
    const qsizetype n = text.size();
    QByteArray out(n * 2, Qt::Uninitialized);
    char* dst = out.data();
    const QChar* src = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = src[i].unicode();
        if (cp < 0x80) {
            *dst++ = static_cast<char>(cp);
            continue;
        }
        if (QChar::isHighSurrogate(cp) && i + 1 < n && src[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(src[i], src[i + 1]);
            ++i;
        }
        dst += encodeChar(cp, dst);
    }
    out.truncate(dst - out.constData());
    return out;
}

QString GbkCodec::decode(const char* bytes, std::size_t length)
{
    QString out;
    if (bytes == nullptr) return out;
    const void* nul = std::memchr(bytes, 0, length);
    if (nul != nullptr) length = static_cast<std::size_t>(static_cast<const char*>(nul) - bytes);
    out.reserve(static_cast<qsizetype>(length));

    std::size_t i = 0;
    while (i < length) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            out.append(QChar(char16_t(b)));
            ++i;
            continue;
        }
        // A lead byte takes its trail only when that byte can be a trail at all, so a stray lead
        // byte never eats the letter after it.
        const std::size_t take = gbkCharLength(bytes, length, i);
        char32_t cp = 0;
        std::size_t n = 0;
        if (convertOne(handle(fromGbk_), bytes + i, take, reinterpret_cast<char*>(&cp), sizeof cp, n) &&
            n == sizeof cp)
            appendCodePoint(out, cp);
        else
            appendCodePoint(out, kReplacement);
        i += take;
    }
    return out;
}

int GbkCodec::width(char32_t cp)
{
    char code[2];
    return encodeChar(cp, code);
}

QByteArray toGbk(const QString& text)
{
    GbkCodec codec;
    return codec.encode(text);
}

QString fromGbk(const char* bytes, std::size_t length)
{
    GbkCodec codec;
    return codec.decode(bytes, length);
}

int gbkWidth(char32_t codePoint)
{
    if (codePoint < 0x80) return 1;
    GbkCodec codec;
    return codec.width(codePoint);
}

}  // namespace pexadu
