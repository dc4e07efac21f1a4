/*
 * Decides which held cards may be played and shows laid cards on the suit columns. The visible
 * pictures of a column are the source: ShowColumnCard shows one, and EndsFromColumn then derives
 * the row's two ends in LayoutEnds from what is shown. FindPlayableCards compares the hand with
 * those ends and leaves its result in PlayableCards, where entry 0 is the count and the picture
 * numbers follow. The ends must be current before a search, since it reads them and not the
 * columns.
 */
#include "game/Playable.h"

#include <algorithm>
#include <cmath>

#include "client/Client.h"
#include "core/TextHelpers.h"
#include "table/CardCode.h"
#include "table/Form.h"
#include "table/Hand.h"

namespace pexadu {
namespace {

constexpr std::uint8_t kSpades = 8;
constexpr std::uint8_t kSeven = 7;

// While the first play is pending the ends are not asked at all, and the seven of spades is the
// one match. Afterwards either end of the suit's row will do, so a row still at 7 and 7 takes just
// its seven.
bool Matches(const GameState& game, CardCode code)
{
    const std::uint8_t suit = SuitBitOf(code);
    const std::uint8_t face = FaceOf(code);
    if (game.FirstPlayPending) return face == kSeven && suit == kSpades;
    const int row = LayoutRow(suit);
    if (row < 0) return false;
    return face == game.LayoutEnds[static_cast<std::size_t>(2 * row)] ||
           face == game.LayoutEnds[static_cast<std::size_t>(2 * row + 1)];
}

// Entry i + 1 and frame i for the card in its picture; false when the list is full.
bool Enter(Client& client, int& i, std::int16_t imageIndex)
{
    GameState& game = client.game;
    MainFormModel& f = Form(client);
    Control* card = f.cardImage0.get(imageIndex);
    // The number is stored in one byte, hence the limit of 255. A refused card leaves i and the
    // count as they were, so list, frames and count stay in step.
    if (!card || i >= kPlayableMax || imageIndex < 0 || imageIndex > 255) return false;
    game.PlayableCards[static_cast<std::size_t>(i + 1)] = static_cast<std::uint8_t>(imageIndex);
    Control& mark = f.imgVarlokuang[i];
    mark.Left = static_cast<float>(card->Left + 0.1 * f.cardImage0[0].Width);
    mark.Visible = true;
    f.Pic1.bringToFront(mark);
    ++game.PlayableCards[0];
    game.NothingPlayable = false;
    ++i;
    return true;
}

}  // namespace

int LayoutRow(std::uint8_t suitBit)
{
    switch (suitBit) {
    case 8: return 0;
    case 4: return 1;
    case 2: return 2;
    case 1: return 3;
    default: return -1;
    }
}

bool IsTableCard(std::uint8_t suitBit, std::uint8_t face) { return LayoutRow(suitBit) >= 0 && face >= 1 && face <= 13; }

namespace {

Control* ColumnPicture(Client& client, std::uint8_t suitBit, std::uint8_t face)
{
    if (!IsTableCard(suitBit, face)) return nullptr;
    // Columns are picked by bit index, not by LayoutRow, whose order runs the other way. Pictures
    // count from 0, so face 7 is picture 6.
    ControlArray* column = Form(client).column(GetBitIndex(suitBit));
    return column ? column->get(face - 1) : nullptr;
}

}  // namespace

void EndsFromColumn(Client& client, std::uint8_t suitBit)
{
    const int row = LayoutRow(suitBit);
    if (row < 0) return;
    int lowest = 0, highest = 0;
    for (int face = 1; face <= 13; ++face)
        if (const Control* card = ColumnPicture(client, suitBit, static_cast<std::uint8_t>(face)); card && card->Visible) {
            if (lowest == 0) lowest = face;
            highest = face;
        }
    // The sevens rule on the outermost cards: the lowest face at or below the seven opens the low
    // side below it, the highest at or above the seven the high side above it.
    const bool any = lowest != 0;
    // Cards 5 to 9 give 4 and 10. An 8 alone gives 7 and 9, as nothing at or below the seven is
    // shown. An ace gives a low end of 0 and a king a high end of 14, faces no table card has,
    // which closes that side.
    client.game.LayoutEnds[static_cast<std::size_t>(2 * row)] =
        static_cast<std::int16_t>(any && lowest <= kSeven ? lowest - 1 : kSeven);
    client.game.LayoutEnds[static_cast<std::size_t>(2 * row + 1)] =
        static_cast<std::int16_t>(any && highest >= kSeven ? highest + 1 : kSeven);
}

bool LiesOnColumn(Client& client, std::uint8_t suitBit, std::uint8_t face)
{
    const Control* card = ColumnPicture(client, suitBit, face);
    return card && card->Visible;
}

bool AnyCardOnColumns(Client& client)
{
    for (std::uint8_t suit : {std::uint8_t{8}, std::uint8_t{4}, std::uint8_t{2}, std::uint8_t{1}})
        for (int face = 1; face <= 13; ++face)
            if (LiesOnColumn(client, suit, static_cast<std::uint8_t>(face))) return true;
    return false;
}

void ClearColumns(Client& client)
{
    MainFormModel& f = Form(client);
    for (ControlArray* column : {&f.Dianpai0, &f.Dianpai1, &f.Dianpai2, &f.Dianpai3})
        for (int i = 0; i <= 12; ++i)
            if (Control* card = column->get(i)) card->Visible = false;
    client.game.LayoutEnds.fill(kSeven);
}

void ResetLayoutEnds(GameState& game)
{
    game.LayoutEnds.fill(kSeven);
    std::fill(game.PlayableCards.begin(), game.PlayableCards.begin() + kPlayableMax, std::uint8_t{0});
}

void FindPlayableCards(Client& client, const GameFrame&)
{
    GameState& game = client.game;
    const PlayerState& own = client.table.custom[0];
    const int held = std::clamp<int>(own.CardCount, 0, kCardSlots);

    game.NothingPlayable = true;
    // Each search starts a fresh list: a count left from a turn that sent nothing would
    // otherwise run on past the eight entries.
    game.PlayableCards.fill(0);
    int i = 0;
    for (int j = 0; j < held; ++j) {
        const CardSlot& slot = own.Cards[static_cast<std::size_t>(j)];
        if (Matches(game, slot.Code)) Enter(client, i, slot.ImageIndex);
    }
    // Without a match, the first seven in the hand that can be framed is entered, and only that
    // one. While the first play is pending, this is how a seven of another suit gets in.
    if (game.NothingPlayable) {
        for (int j = 0; j < held; ++j) {
            const CardSlot& slot = own.Cards[static_cast<std::size_t>(j)];
            if (FaceOf(slot.Code) == kSeven && Enter(client, i, slot.ImageIndex)) break;
        }
    }
    // A lone card is raised by a fifth of the picture height instead of being framed, and stays in
    // the list. Its place is worked out from the baseline, so a second search does not raise it
    // further.
    if (game.PlayableCards[0] == 1 && !game.NothingPlayable) {
        MainFormModel& f = Form(client);
        if (Control* card = f.cardImage0.get(game.PlayableCards[1]))
            card->Top = static_cast<float>(client.table.HandBaseline - 0.2 * f.cardImage0[0].Height);
        f.imgVarlokuang[0].Visible = false;
    }
}

void ShowColumnCard(Client& client, std::uint8_t suitBit, std::uint8_t face)
{
    Control* card = ColumnPicture(client, suitBit, face);
    if (!card) return;
    card->Visible = true;
    MainFormModel& f = Form(client);
    // Laying 7, 6, 5 puts each card in front of the one before; laying 8, 9 puts each behind.
    if (face <= kSeven)
        f.Pic1.bringToFront(*card);
    else
        f.Pic1.sendToBack(*card);
    // Has to follow the change of Visible, which is what the ends are read from.
    EndsFromColumn(client, suitBit);
}

// Only hands on the coordinates; showing the laid card and updating the ends is left to
// ShowColumnCard.
void MoveToColumn(Client& client, std::int16_t seat, std::int16_t index, const Control& from, std::uint8_t suitBit,
                  std::uint8_t face, bool pump, const std::function<bool()>& goOn)
{
    const auto x0 = static_cast<std::int16_t>(std::lround(from.Left));
    const auto y0 = static_cast<std::int16_t>(std::lround(from.Top));
    std::int16_t x1 = 0, y1 = 0;
    if (IsTableCard(suitBit, face)) {
        if (ControlArray* column = Form(client).column(GetBitIndex(suitBit)))
            if (const Control* target = column->get(face - 1)) {
                x1 = static_cast<std::int16_t>(std::lround(target->Left));
                y1 = static_cast<std::int16_t>(std::lround(target->Top));
            }
    }
    MoveCardImage(client, seat, index, x0, y0, x1, y1, pump, goOn);
}

}  // namespace pexadu
