/*
 * Orders each seat's cards and puts them on the table. A slot ties a card code to the index of a
 * picture control; sorting exchanges codes between slots, so a control keeps its slot and is given
 * another face. Showing, the own-card test and the search for the lowest card all limit the count
 * through HeldCount before they index the slots. The slide moves a picture only and leaves the
 * hand's data alone.
 */
#include "table/Hand.h"

#include <algorithm>
#include <utility>

#include "client/Client.h"
#include "core/TextHelpers.h"
#include "core/Waits.h"
#include "table/CardCode.h"
#include "table/Form.h"
#include "table/Pictures.h"

namespace pexadu {
namespace {

// A negative count becomes 0 and one above kCardSlots becomes kCardSlots, so loops bounded by the
// result stay inside the Cards array.
int HeldCount(std::int16_t count) { return std::clamp<int>(count, 0, kCardSlots); }

}  // namespace

void SortAndShowHand(Client& client, std::int16_t seat, std::int16_t count)
{
    MainFormModel& f = Form(client);
    ControlArray* images = f.cardImages(seat);
    if (!images) return;
    const int n = HeldCount(count);
    auto& hand = client.table.custom[static_cast<std::size_t>(seat)].Cards;

    // The own pictures are hidden first and come back one by one below, each after ShowCardImage
    // has run for its slot, so an old face is not left standing over a moved code.
    if (seat == 0)
        for (int k = 0; k < n; ++k)
            if (Control* image = images->get(hand[static_cast<std::size_t>(k)].ImageIndex)) image->Visible = false;

    // Group by suit, spades first; a card of no known suit ends up after the four groups.
    int p = 0;
    int groupStart[4] = {};
    int groupSize[4] = {};
    for (int s = 0; s <= 3; ++s) {
        const auto suitBit = static_cast<std::uint8_t>(GetPowerOfTwo(static_cast<std::int16_t>(3 - s)));
        groupStart[s] = p;
        // p is the next slot to fill. At a match k is at or past p, and a slot skipped between
        // them holds another suit, so the swap pulls this card forward without disturbing a
        // finished group.
        for (int k = 0; k < n; ++k) {
            if (SuitOf(hand[static_cast<std::size_t>(k)].Code) != suitBit) continue;
            std::swap(hand[static_cast<std::size_t>(k)].Code, hand[static_cast<std::size_t>(p)].Code);
            ++p;
            ++groupSize[s];
        }
    }
    // Within a group, faces descending; equal faces keep their order, so the ace comes last.
    for (int s = 0; s <= 3; ++s) {
        const int first = groupStart[s];
        // An empty group gives last = first - 1, and neither loop runs.
        const int last = first + groupSize[s] - 1;
        for (int a = first; a <= last; ++a)
            for (int b = a + 1; b <= last; ++b)
                if (FaceOf(hand[static_cast<std::size_t>(a)].Code) < FaceOf(hand[static_cast<std::size_t>(b)].Code))
                    std::swap(hand[static_cast<std::size_t>(a)].Code, hand[static_cast<std::size_t>(b)].Code);
    }

    const PlayerState& player = client.table.custom[static_cast<std::size_t>(seat)];
    const double sx = client.core.ScaleX;
    const double rowWidth = (*images)[0].Width;
    for (int k = 0; k < n; ++k) {
        const CardSlot& slot = hand[static_cast<std::size_t>(k)];
        Control* image = images->get(slot.ImageIndex);
        if (!image) continue;  // a slot naming no picture has nothing to show
        ShowCardImage(client, seat, slot.ImageIndex, CardPicCode(slot.Code));
        if (seat == 0) {
            f.Pic1.bringToFront(*image);
            image->Visible = true;
        } else {
            image->Visible = false;
            // The row starts further left the more cards it has: n = 10 gives F = (1.1 + 0.39) *
            // 90 = 134.1 units before scaling. Each card lies 0.22 of a card width right of the
            // one before, and raising them in slot order lets each overlap its left neighbour.
            const double F = (n * 0.11 + 0.39) * 90;
            const double G = k * 0.22;
            double left = player.AnchorX - F * sx + G * rowWidth;
            if (seat >= 2) left += 100 * sx;
            image->Top = player.AnchorY;
            image->Left = static_cast<float>(left);
            f.Pic1.bringToFront(*image);
            image->Visible = true;
        }
    }
    // The cards just raised would otherwise stand above these two controls.
    if (seat == 0 && n > 14) {
        f.Pic1.bringToFront(f.imgLocation);
        f.Pic1.bringToFront(f.Location);
    }
}

void MoveCardImage(Client& client, std::int16_t seat, std::int16_t index, std::int16_t x0, std::int16_t y0,
                   std::int16_t x1, std::int16_t y1, bool pump, const std::function<bool()>& goOn)
{
    MainFormModel& f = Form(client);
    // k / 10.0 runs from 0 to 1 inclusive, so the last step lands exactly on the target: from 100
    // to 300, k = 5 gives 200 and k = 10 gives 300.
    for (int k = 0; k < kMoveSteps; ++k) {
        if (goOn && !goOn()) return;
        // Looked up at each step: a pumped wait may run code that touches the table.
        ControlArray* images = f.cardImages(seat);
        Control* image = images ? images->get(seat == 0 ? index : 0) : nullptr;
        if (image) {
            // The distance in 32 bits: two 16-bit pixel values can lie 65,535 apart.
            image->Left = static_cast<float>((static_cast<std::int32_t>(x1) - x0) * k / 10.0 + x0);
            image->Top = static_cast<float>((static_cast<std::int32_t>(y1) - y0) * k / 10.0 + y0);
        }
        WaitMilliseconds(client.sys.loop, kMoveStepMs, pump);
    }
}

bool IsOwnHandCard(Client& client, std::int16_t index)
{
    const PlayerState& own = client.table.custom[0];
    const int n = HeldCount(own.CardCount);
    for (int k = 0; k < n; ++k)
        if (own.Cards[static_cast<std::size_t>(k)].ImageIndex == index) return true;
    return false;
}

std::int16_t FindLowestCard(Client& client)
{
    const PlayerState& own = client.table.custom[0];
    const int n = HeldCount(own.CardCount);
    if (n <= 0) return -1;
    if (n == 1) return 0;
    int candidate = n - 1;
    // Walking down with <= hands a tie to the lower slot: faces 5, 3, 3 give slot 1.
    for (int k = n - 1; k >= 0; --k)
        if (FaceOf(own.Cards[static_cast<std::size_t>(k)].Code) <= FaceOf(own.Cards[static_cast<std::size_t>(candidate)].Code))
            candidate = k;
    return static_cast<std::int16_t>(candidate);
}

std::int32_t GetWealthMultiple(const Client& client)
{
    const auto& m = client.table.SeatWealthMultiple;
    std::int32_t value = 0;
    for (std::int32_t v : m)
        if (v > 0) {
            value = v;
            break;
        }
    // The first positive value only seeds the search, and zeros are passed over: 0, 4, 0, 2 gives
    // 2.
    for (std::size_t i = 1; i < m.size(); ++i)
        if (m[i] > 0 && m[i] < value) value = m[i];
    return value;
}

}  // namespace pexadu
