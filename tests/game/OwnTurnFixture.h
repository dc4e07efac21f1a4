// The player's own turn in a fresh hand, named right after the right seat's seven of spades, with
// the looks at the table that the rows about the server's word on the player's moves share.
#pragma once

#include "GameFixture.h"
#include "core/TextHelpers.h"

namespace pexadu::testing {

// The eight and six of spades and the seven of hearts fit after the seven of spades.
inline const std::vector<Card> kOwnTurnHand = {{S, 8, 15}, {S, 6, 16}, {H, 7, 11}, {D, 4, 12}, {C, 2, 13}, {H, 3, 14}};

struct OwnTurnFixture : GameFixture {
    OwnTurnFixture()
    {
        seatFour();
        feed(DealFrame(1, 8, kOwnTurnHand));
        feed(TurnFrame(TurnOpen, 8));
        feed(TurnFrame(TurnPlay, 1, 8, {S, 7, 60}, 5));
    }
    // A frame dispatched 60 ms into the click's card move, while the move pumps events.
    void duringTheMove(const GameFrame& frame)
    {
        client.core.TimerBong->setEnabled(true);
        fakes.loop.schedule(fakes.loop.nowMs() + 60, [this, frame] {
            GameFrame f = frame;
            jiema(client, f);
        });
    }
    std::size_t framesOnTheWire() { return fakes.socket.sent.size() / FRAME_SIZE; }
    // The dispatcher's report of a bad frame: the lobby window restored.
    int lobbyRestores()
    {
        int n = 0;
        for (const WindowMessage& m : fakes.lobby.received(kLobby)) n += m.msg == 0x0112 && m.wParam == 0xF120;
        return n;
    }
    // The faces shown on a suit's column.
    std::vector<int> shown(int suit)
    {
        std::vector<int> faces;
        ControlArray* column = form().column(GetBitIndex(static_cast<std::int16_t>(suit)));
        for (int face = 1; face <= 13; ++face)
            if ((*column)[face - 1].Visible) faces.push_back(face);
        return faces;
    }
    int shownOwnPictures()
    {
        int n = 0;
        for (int i = 0; i < form().cardImage0.size(); ++i) n += form().cardImage0[i].Visible;
        return n;
    }
    // The card raised alone and played as the play button plays it.
    void play(int suit, int face)
    {
        for (int j = 0; j < seat(0).CardCount; ++j) ownPicture(j).Top = client.table.HandBaseline;
        raise(slotOf(suit, face));
        judgechupai(client, 0);
    }
};

}  // namespace pexadu::testing
