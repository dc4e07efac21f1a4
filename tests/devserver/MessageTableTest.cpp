// The client's table of message numbers (core/Protocol.h) against the development server's own
// (tools/devserver/Messages.h), name by name: the two are written apart so that the server stays
// an independent peer, and this is where they must agree. Each row also holds the number itself,
// so that both tables are held to the wire and not only to each other.
#include "core/Protocol.h"
#include "tools/devserver/Messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

namespace pexadu {
namespace {

struct MessageRow {
    const char* name;
    int wire;           // the number on the wire, byte 3
    int client;         // the client's constant of that name
    int server;         // the development server's constant of that name
};

// A name missing from either table does not compile.
#define PEXADU_MESSAGE_ROW(name, wire) {#name, wire, pexadu::name, pexadu::devserver::name}

const MessageRow kMessages[] = {
    PEXADU_MESSAGE_ROW(MsgDeal, 1),
    PEXADU_MESSAGE_ROW(MsgTurn, 2),
    PEXADU_MESSAGE_ROW(MsgAction, 3),
    PEXADU_MESSAGE_ROW(MsgHandResult, 9),
    PEXADU_MESSAGE_ROW(MsgRoomNotice, 16),
    PEXADU_MESSAGE_ROW(MsgReady, 16),
    PEXADU_MESSAGE_ROW(MsgLeave, 16),
    PEXADU_MESSAGE_ROW(MsgLogin, 18),
    PEXADU_MESSAGE_ROW(MsgLoginReply, 18),
    PEXADU_MESSAGE_ROW(MsgChat, 19),
    PEXADU_MESSAGE_ROW(MsgUserInfo, 20),
    PEXADU_MESSAGE_ROW(MsgPlayerLeft, 21),
    PEXADU_MESSAGE_ROW(MsgForcedExit, 22),
    PEXADU_MESSAGE_ROW(MsgReadyMark, 23),
    PEXADU_MESSAGE_ROW(MsgKeepAlive, 24),
    PEXADU_MESSAGE_ROW(MsgReconnect, 28),
    PEXADU_MESSAGE_ROW(MsgReconnectReply, 29),
    PEXADU_MESSAGE_ROW(MsgItemCommand, 45),
    PEXADU_MESSAGE_ROW(MsgItemScore, 46),
    PEXADU_MESSAGE_ROW(MsgMyGold, 91),
    PEXADU_MESSAGE_ROW(MsgPlayerGold, 92),
};

#undef PEXADU_MESSAGE_ROW

TEST(MessageTable, ClientAndServerGiveEveryNameTheNumberOnTheWire)
{
    for (const MessageRow& row : kMessages) {
        EXPECT_EQ(row.client, row.wire) << "the client's " << row.name;
        EXPECT_EQ(row.server, row.wire) << "the development server's " << row.name;
    }
}

TEST(MessageTable, OnlyTheNumbersOfTwoDirectionsCarryMoreThanOneName)
{
    // 16: room notice in, ready and leave out; 18: login out, its reply in. Any other number
    // that two names share would be a mistake in one of them.
    const std::set<int> shared = {16, 18};
    std::set<int> seen;
    for (const MessageRow& row : kMessages) {
        if (!seen.insert(row.client).second) {
            EXPECT_TRUE(shared.count(row.client)) << row.name;
        }
    }
}

}  // namespace
}  // namespace pexadu
