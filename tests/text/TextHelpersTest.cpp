/*
 * Checks the text helpers against tables of inputs and exact results, with a handful of direct
 * checks for calls that must throw. The bit helpers are tested apart and then as a round trip.
 * Wrapping runs once per named table row through a vector, and once more through a custom line
 * receiver to show that both targets get the same number of lines. The tests share no state, so
 * they can run in any order.
 */
#include "core/TextHelpers.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

// Sits outside the namespace because GoogleTest finds PrintTo by argument-dependent lookup, and
// QString is a global type. It makes a failed comparison show readable text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace pexadu {
namespace {

TEST(GetBitIndex, GivesTheIntegerLog2AndZeroBelowOne)
{
    // The highest set bit decides: 6 lies between 4 and 8, so it gives 2, just as 4 does.
    const std::pair<std::int16_t, int> cases[] = {{1, 0},  {2, 1}, {4, 2},      {8, 3},   {16, 4},
                                                  {0, 0},  {6, 2}, {3, 1},      {12, 3},  {-1, 0},
                                                  {-32768, 0},     {32767, 14}, {16384, 14}};
    for (auto [bit, index] : cases) EXPECT_EQ(GetBitIndex(bit), index) << bit;
}

TEST(GetPowerOfTwo, InvertsGetBitIndexAndGivesOneFromZeroDown)
{
    const std::pair<std::int16_t, int> cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}, {-1, 1}, {-32768, 1}, {14, 16384}};
    for (auto [n, value] : cases) EXPECT_EQ(GetPowerOfTwo(n), value) << n;
    // The round trip holds in this direction alone, since 6 would come back as 4. It stops at 14
    // because 15 already throws.
    for (std::int16_t n = 0; n < 15; ++n) EXPECT_EQ(GetBitIndex(GetPowerOfTwo(n)), n);
}

TEST(GetPowerOfTwo, ThrowsOverflowWhenTheResultDoesNotFitSixteenBits)
{
    // Two to the 15th is 32768, one more than a signed sixteen-bit value can hold.
    EXPECT_THROW(GetPowerOfTwo(15), std::overflow_error);
    EXPECT_THROW(GetPowerOfTwo(32767), std::overflow_error);
}

TEST(IsSingleByte, LooksAtTheFirstCharacterOnly)
{
    EXPECT_TRUE(IsSingleByte(QStringLiteral("a中")));
    EXPECT_FALSE(IsSingleByte(QStringLiteral("中a")));
    EXPECT_TRUE(IsSingleByte(QStringLiteral("😀")));  // GBK lacks it: its "?" is single
    // An empty string has no first character to judge, so it is an error rather than a false.
    EXPECT_THROW(IsSingleByte(QString()), std::invalid_argument);
}

struct WrapCase {
    // Becomes part of the test's name, so it must be unique in the table and hold just letters,
    // digits or underscores.
    const char* name;
    QString text;
    std::int16_t width;
    std::vector<QString> lines;
};

class WrapTextIntoListTest : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapTextIntoListTest, AddsTheseLines)
{
    const WrapCase& c = GetParam();
    std::vector<QString> lines;
    WrapTextIntoList(lines, c.text, c.width);
    EXPECT_EQ(lines, c.lines);
}

// Decoding comes before repeating, so n counts characters and not UTF-8 bytes.
QString repeat(const char* s, int n) { return QString::fromUtf8(s).repeated(n); }

// Continuation lines start with a blank that is not in the source text. Thirty double-byte
// characters at width 44 show the overrun: 22 fill the width exactly, the line still takes a 23rd,
// and 7 are left.
INSTANTIATE_TEST_SUITE_P(
    Table, WrapTextIntoListTest,
    testing::Values(
        WrapCase{"fullWidthIsOneLine", repeat("a", 44), 44, {repeat("a", 44)}},
        WrapCase{"firstLineRunsOnePastTheWidth", repeat("a", 45), 44, {repeat("a", 45)}},
        WrapCase{"oneMoreStartsASecondLine", repeat("a", 46), 44, {repeat("a", 45), QStringLiteral(" a")}},
        WrapCase{"tenLettersAtWidthThree",
                 QStringLiteral("abcdefghij"),
                 3,
                 {QStringLiteral("abcd"), QStringLiteral(" ef"), QStringLiteral(" ghij")}},
        // The second line is cut a column early: the first line's last letter is counted again.
        WrapCase{"secondLineIsOneShorterThanLaterOnes",
                 repeat("a", 40),
                 10,
                 {repeat("a", 11), QStringLiteral(" ") + repeat("a", 9), QStringLiteral(" ") + repeat("a", 10),
                  QStringLiteral(" ") + repeat("a", 10)}},
        WrapCase{"fourDoubleByteAtWidthThree",
                 QStringLiteral("中文字符"),
                 3,
                 {QStringLiteral("中文字"), QStringLiteral(" 符")}},
        WrapCase{"doubleByteCountsTwo",
                 repeat("中", 30),
                 44,
                 {repeat("中", 23), QStringLiteral(" ") + repeat("中", 7)}},
        WrapCase{"shortTextHasNoBlank", QStringLiteral("hi 你好"), 44, {QStringLiteral("hi 你好")}},
        WrapCase{"empty", QString(), 44, {}},
        WrapCase{"leadingNulAddsNothing", QString(QChar(0)) + QStringLiteral("abc"), 44, {}},
        WrapCase{"middleNulEndsTheText", QStringLiteral("abc") + QChar(0) + QStringLiteral("def"), 44, {QStringLiteral("abc")}},
        WrapCase{"surrogatePairIsNeverSplit",
                 QStringLiteral("a😀b😀c"),
                 1,
                 {QStringLiteral("a😀"), QStringLiteral(" "), QStringLiteral(" b"), QStringLiteral(" 😀c")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WrapTextIntoList, FeedsAnyLineList)
{
    struct Counting : LineList {
        int count = 0;
        void addLine(const QString&) override { ++count; }
    } list;
    WrapTextIntoList(list, QStringLiteral("abcdefghij"), 3);
    EXPECT_EQ(list.count, 3);
}

TEST(PadLeft, RightAlignsByCharactersNotColumns)
{
    // Width is a minimum and never cuts: seven digits at width 6 stay whole. Two Chinese
    // characters at width 4 get two blanks although they fill four columns, and a surrogate pair
    // counts as one character.
    const struct {
        QString text;
        std::int16_t width;
        QString padded;
    } cases[] = {
        {QStringLiteral("123"), 6, QStringLiteral("   123")},
        {QStringLiteral("1234567"), 6, QStringLiteral("1234567")},
        {QStringLiteral("123456"), 6, QStringLiteral("123456")},
        {QStringLiteral("中文"), 4, QStringLiteral("  中文")},
        {QStringLiteral("😀"), 2, QStringLiteral(" 😀")},
        {QString(), 2, QStringLiteral("  ")},
        {QStringLiteral("x"), -3, QStringLiteral("x")},
    };
    for (const auto& c : cases) EXPECT_EQ(PadLeft(c.text, c.width), c.padded) << c.text.toStdString();
}

}  // namespace
}  // namespace pexadu
