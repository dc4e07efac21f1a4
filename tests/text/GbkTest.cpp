/*
 * Checks the conversion between QString and GBK bytes, through GbkCodec objects as well as the
 * free functions. Two tables of cases fix exact results for encoding and decoding, with a single
 * question mark standing for whatever cannot be converted. A sweep over the Basic Multilingual
 * Plane then covers the characters no table lists. The remaining tests deal with display width,
 * with codecs used side by side and on several threads, and with finding a character's length at
 * the end of a buffer.
 */
#include "platform/Gbk.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace pexadu {
namespace {

// Takes unsigned values because bytes such as 0xD6 do not fit a signed char in a braced list. Zero
// bytes are kept, as the length comes from the list and not from a terminator.
QByteArray bytes(std::initializer_list<unsigned char> b)
{
    QByteArray out;
    for (unsigned char c : b) out.append(static_cast<char>(c));
    return out;
}

struct EncodeCase {
    // Becomes part of the test's name, so it must be unique in its table and hold only letters and
    // digits.
    const char* name;
    QString text;
    QByteArray gbk;
};

class GbkEncode : public testing::TestWithParam<EncodeCase> {};

TEST_P(GbkEncode, GivesTheseBytes)
{
    const EncodeCase& c = GetParam();
    GbkCodec codec;
    EXPECT_EQ(codec.encode(c.text), c.gbk);
    // The free function must agree with the codec object.
    EXPECT_EQ(toGbk(c.text), c.gbk);
}

// The emoji is two UTF-16 units but one character, hence one question mark. A lone high surrogate
// must not swallow the z after it. The NUL case gives its length of 2, since a QByteArray made
// from a bare literal would end at the zero.
INSTANTIATE_TEST_SUITE_P(
    Table, GbkEncode,
    testing::Values(EncodeCase{"empty", QString(), QByteArray()},
                    EncodeCase{"ascii", QStringLiteral("abc 123"), QByteArray("abc 123")},
                    EncodeCase{"letterThenChinese", QStringLiteral("A中"), bytes({0x41, 0xD6, 0xD0})},
                    EncodeCase{"fullWidthComma", QStringLiteral("，"), bytes({0xA3, 0xAC})},
                    EncodeCase{"emojiIsOneQuestionMark", QStringLiteral("a😀b"), QByteArray("a?b")},
                    EncodeCase{"thaiIsQuestionMark", QStringLiteral("xกx"), QByteArray("x?x")},
                    // GB18030 has four-byte codes for these; GBK has none, and a frame field must
                    // never receive four bytes for one character.
                    EncodeCase{"extensionAIsQuestionMark", QString(QChar(0x3400)), QByteArray("?")},
                    EncodeCase{"loneHighSurrogate", QString(QChar(0xD83D)) + u'z', QByteArray("?z")},
                    EncodeCase{"loneLowSurrogate", QString(QChar(0xDE00)), QByteArray("?")},
                    EncodeCase{"nulIsKept", QString(QChar(0)) + u'a', QByteArray("\0a", 2)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Gbk, ChineseTextRoundTrips)
{
    const QString text = QStringLiteral("欢迎进入 Pexadu！连接服务器成功，癧癩·");
    GbkCodec codec;
    EXPECT_EQ(codec.decode(codec.encode(text)), text);
}

// Every BMP character either has a one- or two-byte code that reads back as itself, or is a
// single "?": nothing GBK lacks may come out longer, and nothing it has may come back changed.
TEST(Gbk, EveryBmpCharacterEncodesToAtMostTwoBytesAndReadsBack)
{
    GbkCodec codec;
    int twoByte = 0;
    // Starting above ASCII keeps the real question mark (0x3F) out, so a lone "?" below can only
    // mean that GBK has no code.
    for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
        // Surrogates are halves of a UTF-16 pair and not characters.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        char code[2];
        const int len = codec.encodeChar(cp, code);
        ASSERT_TRUE(len == 1 || len == 2) << std::hex << std::uint32_t(cp);
        if (len == 1 && code[0] == '?') continue;
        ASSERT_EQ(codec.width(cp), len);
        // The buffer has no terminator, so the length must be passed.
        const QString back = codec.decode(code, std::size_t(len));
        ASSERT_EQ(back.size(), 1) << std::hex << std::uint32_t(cp);
        EXPECT_EQ(char32_t(back[0].unicode()), cp) << std::hex << std::uint32_t(cp);
        twoByte += len == 2;
    }
    // Without this count, a codec that answered "?" to everything would pass the loop.
    EXPECT_GT(twoByte, 20000);  // GBK holds some 21,000 Chinese characters
}

struct DecodeCase {
    const char* name;
    QByteArray gbk;
    // How much of the buffer the decoder may read, apart from the buffer's own size: the case cut
    // by length holds three bytes but passes 2, so 0xD6 loses its partner.
    std::size_t length;
    QString text;
};

class GbkDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(GbkDecode, GivesThisText)
{
    const DecodeCase& c = GetParam();
    EXPECT_EQ(fromGbk(c.gbk.constData(), c.length), c.text);
}

// A lead byte takes the next byte with it only if that can be a second byte. 0x30 cannot, so the
// digit survives, while 0xA2 0xA0 is a well-formed pair without a character and gives one question
// mark for both bytes. Before a NUL the lead byte gives its question mark and the text ends there.
INSTANTIATE_TEST_SUITE_P(
    Table, GbkDecode,
    testing::Values(DecodeCase{"stopsAtFirstNul", QByteArray("ab\0cd", 5), 5, QStringLiteral("ab")},
                    DecodeCase{"stopsAtLength", QByteArray("abcd"), 2, QStringLiteral("ab")},
                    DecodeCase{"doubleByte", bytes({0xD6, 0xD0, 0xCE, 0xC4}), 4, QStringLiteral("中文")},
                    DecodeCase{"leadByteCutByLength", bytes({0x41, 0xD6, 0xD0}), 2, QStringLiteral("A?")},
                    DecodeCase{"leadByteBeforeNul", bytes({0xD6, 0x00, 0x41}), 3, QStringLiteral("?")},
                    DecodeCase{"strayLeadKeepsTheDigitAfterIt", bytes({0x81, 0x30}), 2, QStringLiteral("?0")},
                    DecodeCase{"byteFFIsNoCharacter", bytes({0xFF, 0x41}), 2, QStringLiteral("?A")},
                    DecodeCase{"unassignedPair", bytes({0xA2, 0xA0}), 2, QStringLiteral("?")},
                    DecodeCase{"nothing", QByteArray(), 0, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Gbk, DisplayWidthIsTwoForDoubleByteAndOneOtherwise)
{
    EXPECT_EQ(gbkWidth(U'a'), 1);
    EXPECT_EQ(gbkWidth(U'中'), 2);
    EXPECT_EQ(gbkWidth(U'，'), 2);
    EXPECT_EQ(gbkWidth(U'😀'), 1);  // shown as its "?"
    // One past the last Unicode code point, 0x10FFFF.
    EXPECT_EQ(gbkWidth(0x110000), 1);
}

// Codecs of one thread share their handles: a refused pair or character on one codec leaves
// nothing behind for another alive at the same time, and other threads convert alongside.
TEST(Gbk, CodecsAliveAtOnceAndOnOtherThreadsConvertAlone)
{
    GbkCodec first;
    GbkCodec second;
    for (int round = 0; round < 3; ++round) {
        // One question mark for the unassigned pair and one for the lead byte cut off at the end.
        // The other codec then starts with a lead byte of its own, so anything left behind would
        // spoil its first character.
        EXPECT_EQ(first.decode(bytes({0xA2, 0xA0, 0xD6})), QStringLiteral("??"));
        EXPECT_EQ(second.decode(bytes({0xD6, 0xD0, 0x41})), QStringLiteral("中A"));
        EXPECT_EQ(first.encode(QStringLiteral("a😀")), QByteArray("a?"));
        EXPECT_EQ(second.encode(QStringLiteral("文")), bytes({0xCE, 0xC4}));
        EXPECT_EQ(fromGbk(bytes({0xCE, 0xC4})), QStringLiteral("文"));
    }
    // Sized before the threads start: each writes only its own element and the vector does not
    // grow, so no lock is needed.
    std::vector<QString> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&seen, t] {
            // Made inside the thread, so that it works with that thread's handles.
            GbkCodec codec;
            QString text;
            for (int i = 0; i < 200; ++i) text = codec.decode(codec.encode(QStringLiteral("中文%1").arg(t)));
            seen[t] = text;
        });
    // Runs before the joins, so this thread can convert while the others do.
    for (int i = 0; i < 200; ++i) EXPECT_EQ(first.decode(first.encode(QStringLiteral("中"))), QStringLiteral("中"));
    // The results may be read only after this, and a thread destroyed without being joined would
    // end the program.
    for (std::thread& t : threads) t.join();
    for (std::size_t t = 0; t < seen.size(); ++t) EXPECT_EQ(seen[t], QStringLiteral("中文%1").arg(t));
}

TEST(Gbk, CharacterLengthNeverReadsPastTheEnd)
{
    const QByteArray b = bytes({0xD6, 0xD0, 0xD6});
    // The arguments are the buffer, its length and an offset. At offset 2 the lead byte is the
    // last one, so the answer is 1. The last check shows that the length passed counts, not the
    // buffer: 0xD0 does follow in memory but lies outside it.
    EXPECT_EQ(gbkCharLength(b.constData(), 3, 0), 2u);
    EXPECT_EQ(gbkCharLength(b.constData(), 3, 2), 1u);
    EXPECT_EQ(gbkCharLength(b.constData(), 1, 0), 1u);
}

}  // namespace
}  // namespace pexadu
