// A client at a laid-out table on the test services with the game flow connected, and a small
// builder for the server's frames of a hand.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

#include "../table/TableTestSupport.h"
#include "client/Client.h"
#include "core/Lobby.h"
#include "core/MainLoop.h"
#include "core/Rings.h"
#include "game/ConnectGameFlow.h"
#include "game/Dispatcher.h"
#include "game/Play.h"
#include "game/Turn.h"
#include "table/CardCode.h"
#include "table/Form.h"
#include "table/Input.h"
#include "table/Keys.h"
#include "game/RoomNotices.h"

namespace pexadu::testing {

// The fixture gives this one caption both to the client's launch settings and to the fake lobby's
// window, so the two match. Tests also look up that window's messages by it.
inline const std::string kLobby = "大厅";

// Braces fill it in the order suit, face, id: {S, 8, 15} is the eight of spades with id 15. An
// action frame carries the id alone, so a test's id must be the one it dealt.
struct Card {
    std::uint8_t suit;
    std::uint8_t face;
    std::uint8_t id;
};
// These go into the frames as they are, and slotOf compares them with what SuitOf gives for a held
// card.
inline constexpr std::uint8_t S = 8, H = 4, C = 2, D = 1;

// Byte 6 names the client's own seat and byte 226 the seat described. The account is cut at 16
// bytes, and one of exactly 16 has no zero after it within its field.
inline GameFrame UserInfoFrame(std::uint8_t own, std::uint8_t seat, const char* account, std::uint32_t gold = 1000)
{
    GameFrame f{};
    f[frame::MsgNo] = 20;
    f[6] = own;
    for (std::size_t i = 0; account[i] && i < 16; ++i) {
        f[16 + i] = static_cast<std::uint8_t>(account[i]);
        f[168 + i] = static_cast<std::uint8_t>(account[i]);
    }
    f[48] = 'm';
    f[49] = '3';
    f[64] = 1;
    frame::writeLittleEndian32(f, 96, gold);
    f[226] = seat;
    return f;
}

// Pass at most 14 cards: byte 15 takes the whole count, while the loop writes no more than 14. A
// card takes four bytes, the third left 0, so the second card lies at 20, 21 and 23.
inline GameFrame DealFrame(std::uint8_t own, std::uint8_t starter, const std::vector<Card>& cards, std::uint32_t gameId = 77)
{
    GameFrame f{};
    f[frame::MsgNo] = 1;
    f[6] = own;
    f[11] = starter;
    f[15] = static_cast<std::uint8_t>(cards.size());
    for (std::size_t i = 0; i < cards.size() && i < 14; ++i) {
        f[16 + 4 * i] = cards[i].suit;
        f[17 + 4 * i] = cards[i].face;
        f[19 + 4 * i] = cards[i].id;
    }
    frame::writeLittleEndian32(f, frame::GameId, gameId);
    return f;
}

struct Left {
    std::uint8_t seat;
    std::uint8_t cards;
};

// The seat to act comes before the seat that acted: TurnFrame(TurnPlay, 2, 1, {S, 6, 16}) says
// that seat 1 played the six of spades and seat 2 is next. The frame holds id, face and suit in
// the reverse of Card's order, with byte 13 left 0.
inline GameFrame TurnFrame(std::uint8_t kind, std::uint8_t next, std::uint8_t seat = 0, Card card = {0, 0, 0},
                           std::uint8_t seconds = 15)
{
    GameFrame f{};
    f[frame::MsgNo] = 2;
    f[6] = next;
    f[8] = kind;
    f[9] = seat;
    f[12] = card.id;
    f[14] = card.face;
    f[15] = card.suit;
    f[171] = seconds;
    return f;
}

// Works on its own copy, so it can wrap a TurnFrame call. The pairs start at byte 18, and three of
// them end at 23; a fourth would overwrite the place in byte 24.
inline GameFrame WithFinisher(GameFrame f, std::uint8_t seat, std::uint8_t won, std::uint8_t place, const std::vector<Left>& left)
{
    f[16] = seat;
    f[17] = won;
    f[24] = place;
    for (std::size_t i = 0; i < left.size(); ++i) {
        f[18 + 2 * i] = left[i].seat;
        f[19 + 2 * i] = left[i].cards;
    }
    return f;
}

// A hand result: the seat, its place, won or lost, the amount won or lost (subtotal and final
// amount alike) in a room of base 100, and the cards the seat still holds.
inline GameFrame HandResultFrame(std::uint8_t seatBit, std::uint8_t place, bool won, std::uint32_t amount,
                                 const std::vector<Card>& held = {})
{
    GameFrame f{};
    f[frame::MsgNo] = 9;
    f[6] = seatBit;
    f[11] = 100;  // the room base, big-endian
    f[15] = 1;
    f[18] = static_cast<std::uint8_t>(held.size());
    for (std::size_t j = 0; j < held.size(); ++j) {
        f[20 + 4 * j] = held[j].suit;
        f[21 + 4 * j] = held[j].face;
        f[23 + 4 * j] = held[j].id;
    }
    f[19] = place;
    f[156] = won ? 1 : 0;
    frame::writeLittleEndian32(f, 161, amount);
    frame::writeLittleEndian32(f, 177, amount);
    return f;
}

struct GameFixture : ::testing::Test {
    test::TableClient table;
    // Refers into table, so table has to stay declared before it.
    Client& client = table.client;
    FakeServices& fakes = table.fake;
    std::vector<std::pair<int, QString>> detailsLeft;
    std::vector<std::pair<int, QString>> detailsBalance;
    int illegalNotices = 0;
    int restores = 0;
    QStringList sysmsg;

    // The link up and the main loop running: what waits in the send ring goes out.
    void linkUp()
    {
        fakes.socket.acceptConnection();
        client.core.LoginWrittenOnConnection = true;
        client.core.TimerBong->setEnabled(true);
    }

    // The recorders go in after the connecting calls, so they stand in for whatever those calls
    // put on the same seams.
    GameFixture()
    {
        test::LayOutTable(client);
        InstallMainLoop(client);
        ConnectGameFlow(client);
        ConnectRoomNotices(client);
        ConnectKeys(client);
        client.core.launch.LobbyCaption = QString::fromStdString(kLobby);
        fakes.lobby.addWindow(kLobby);
        client.core.LoggedIn = true;
        auto& s = client.game.seams;
        s.setDetailsLeft.replace([this](int seat, const QString& t) { detailsLeft.emplace_back(seat, t); });
        s.setDetailsBalance.replace([this](int seat, const QString& t) { detailsBalance.emplace_back(seat, t); });
        s.showIllegalPlay.replace([this](const QString&) { ++illegalNotices; });
        client.table.seams.restoreLobby.replace([this] { ++restores; });
        client.core.table.addSysmsg.replace([this](int, const QString& t) { sysmsg << t; });
    }

    MainFormModel& form() { return Form(client); }
    // Takes the table index, not the seat bit: with own seat bit 1, the bits 1, 2, 4 and 8 sit at
    // 0, 1, 2 and 3.
    PlayerState& seat(int r) { return client.table.custom[static_cast<std::size_t>(r)]; }
    GameState& game() { return client.game; }

    // Hands the frame straight to the dispatcher, past the socket. The copy lets a test feed a
    // temporary, or the same constant frame again.
    void feed(GameFrame f) { jiema(client, f); }

    // Own seat bit 1; the others 2 (left), 4 (top), 8 (right).
    void seatFour()
    {
        feed(UserInfoFrame(1, 1, "me"));
        feed(UserInfoFrame(1, 2, "left"));
        feed(UserInfoFrame(1, 4, "top"));
        feed(UserInfoFrame(1, 8, "right"));
    }

    // The frames queued for the server, taken out of the send ring.
    std::vector<GameFrame> sent()
    {
        // Each call empties the ring, so a test can call it once to discard earlier frames. The
        // limit of 200 ends the loop even if frames keep coming.
        std::vector<GameFrame> out;
        GameFrame f;
        while (out.size() < 200 && TakeSendFrame(client, f)) out.push_back(f);
        return out;
    }

    // The own cards in slot order, as (suit, face).
    std::vector<std::pair<int, int>> hand()
    {
        std::vector<std::pair<int, int>> out;
        for (int j = 0; j < seat(0).CardCount; ++j)
            out.emplace_back(SuitOf(seat(0).Cards[static_cast<std::size_t>(j)].Code), FaceOf(seat(0).Cards[static_cast<std::size_t>(j)].Code));
        return out;
    }

    // A slot is not a picture number: the card in the slot names its picture by ImageIndex. The
    // slot must hold a card, so slotOf's -1 must not get here.
    Control& ownPicture(int slot) { return form().cardImage0[seat(0).Cards[static_cast<std::size_t>(slot)].ImageIndex]; }
    int slotOf(int suit, int face)
    {
        for (int j = 0; j < seat(0).CardCount; ++j)
            if (SuitOf(seat(0).Cards[static_cast<std::size_t>(j)].Code) == suit && FaceOf(seat(0).Cards[static_cast<std::size_t>(j)].Code) == face) return j;
        return -1;
    }
    // Moves the picture itself, without a click: a height of 100 puts it 20 pixels above the
    // baseline. Top grows downwards, so raised looks for a smaller value, and a card exactly on
    // the baseline is not raised.
    void raise(int slot) { ownPicture(slot).Top = static_cast<float>(client.table.HandBaseline - ownPicture(slot).Height / 5); }
    bool raised(int slot) { return ownPicture(slot).Top < client.table.HandBaseline; }
    // Runs the virtual clock, so no real time passes; 5 becomes 5000 ms.
    void seconds(int n) { fakes.loop.advance(std::int64_t{n} * 1000); }
};

// Only the bytes the action sets; everything else must be 0 but the token.
inline void ExpectAction(const GameFrame& f, std::uint8_t kind, std::uint8_t seatBit, std::uint8_t cardId)
{
    // For a play of card 15 by seat 1, byte 3 must be 3, byte 6 must be 1, byte 8 the kind and
    // byte 10 must be 15. Walking the whole frame also catches a stray byte, and each mismatch is
    // reported by its position.
    for (std::size_t i = 0; i < FRAME_SIZE; ++i) {
        if (i == frame::Token || i == frame::Token + 1) continue;
        std::uint8_t want = 0;
        if (i == 3) want = 3;
        if (i == 6) want = seatBit;
        if (i == 8) want = kind;
        if (i == 10) want = cardId;
        EXPECT_EQ(f[i], want) << "byte " << i;
    }
}

}  // namespace pexadu::testing
