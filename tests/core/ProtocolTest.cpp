// The shared fields of the protocol table: which ItemTag turns a MsgChat into an item record.
#include "core/Protocol.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace pexadu {
namespace {

struct TagCase {
    const char* name;
    std::array<std::uint8_t, 4> bytes;  // frame bytes 236..239
    bool item;
};

const TagCase kTags[] = {
    {"272 big-endian", {0, 0, 1, 0x10}, true},
    {"260 big-endian", {0, 0, 1, 0x04}, true},
    {"no tag", {0, 0, 0, 0}, false},
    {"259", {0, 0, 1, 0x03}, false},
    {"261", {0, 0, 1, 0x05}, false},
    {"271", {0, 0, 1, 0x0F}, false},
    {"273", {0, 0, 1, 0x11}, false},
    {"272 little-endian", {0x10, 1, 0, 0}, false},
    {"272 with a high byte set", {1, 0, 1, 0x10}, false},
    {"272 shifted by a byte", {0, 1, 0x10, 0}, false},
};

TEST(Protocol, OnlyTheTwoItemTagsMakeAChatFrameAnItemRecord)
{
    for (const TagCase& c : kTags) {
        GameFrame f{};
        f[3] = 19;
        for (std::size_t i = 0; i < 4; ++i) f[236 + i] = c.bytes[i];
        EXPECT_EQ(IsChatItem(f), c.item) << c.name;
    }
}

}  // namespace
}  // namespace pexadu
