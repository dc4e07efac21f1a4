/*
 * Shows a card played by another seat: its picture travels to the suit's column, and the seat's
 * fan is drawn for the cards left or hidden when none are. A frame about the own seat goes to
 * OnOwnTurnFrame instead. The seat's picture 0 serves every such play, so it is hidden and put
 * back beside the fan after the move.
 */
#include "client/Client.h"
#include "core/TextHelpers.h"
#include "game/OwnEcho.h"
#include "game/Playable.h"
#include "game/Seats.h"
#include "game/TablePieces.h"
#include "game/Turn.h"
#include "table/CardCode.h"
#include "table/Form.h"
#include "table/Hand.h"
#include "table/Pictures.h"

namespace pexadu {

void ShowOtherPlay(Client& client, const GameFrame& frame)
{
    const int r = RelSeat(client, frame[turn::Seat]);
    PlaySystemSound(client, "pk", "sys070.wav");
    if (r == 0) {
        OnOwnTurnFrame(client, frame, false);
        return;
    }

    GameState& game = client.game;
    PlayerState& seat = client.table.custom[static_cast<std::size_t>(r)];
    // Counted down before the move so that lastCardOfAll includes this play: with counts 0, 1, 0
    // and seat 2 playing, all three are then 0.
    --seat.CardCount;
    game.FirstPlayPending = false;
    const std::uint8_t face = frame[turn::Face];
    const std::uint8_t suit = frame[turn::Suit];
    ShowCount(client, r);

    MainFormModel& f = Form(client);
    Control& played = (*f.cardImages(r))[0];
    ShowCardImage(client, static_cast<std::int16_t>(r), 0, CardPicCode(MakeCardCode(suit, face, 0)));
    played.Visible = true;
    f.Pic1.bringToFront(played);

    const auto& c = client.table.custom;
    const bool lastCardOfAll = c[1].CardCount <= 0 && c[2].CardCount <= 0 && c[3].CardCount <= 0;
    MoveToColumn(client, static_cast<std::int16_t>(r), 0, played, suit, face, !lastCardOfAll);

    // Looked up again: the pumped move may have run code that touched the table.
    Control& card = (*f.cardImages(r))[0];
    const Control& fan = f.shanImage[r - 1];
    const float w = f.cardImage1[0].Width;
    const float h = f.cardImage1[0].Height;
    card.Visible = false;
    card.Left = r == 3 ? fan.Left - w : fan.Left + w;
    card.Top = fan.Top + h;

    ShowColumnCard(client, suit, face);

    const int n = seat.CardCount;
    if (n <= 0) {
        f.shanImage[r - 1].Visible = false;
        return;
    }
    ShowFan(client, r, n);
}

}  // namespace pexadu
