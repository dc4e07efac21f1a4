/*
 * Finishes the table window on top of what LayOutSeatsAndButtons left: the clock, play buttons,
 * card pictures, message lists, suit columns and the marks around the own portrait. It reads the
 * portraits, the place-name strip and the column elements from that step, so it must run after it.
 * Inside, many positions are derived from controls set a few lines earlier, so blocks and lines
 * cannot be reordered freely. Much of what it places stays hidden here, and it mixes scaled units
 * with plain pixel corrections that do not shrink with the scale.
 */
#include "client/Client.h"
#include "table/Form.h"
#include "table/Layout.h"
#include "table/Pictures.h"

namespace pexadu {

void LayOutCardsAndTable(Client& client)
{
    MainFormModel& f = Form(client);
    TableState& t = client.table;
    const LayoutScale scale = ScaleOf(client);
    const double sx = scale.sx;
    const double sy = scale.sy;
    auto X = [&scale](double v) { return scale.x(v); };
    auto Y = [&scale](double v) { return scale.y(v); };
    const bool reduced = scale.reduced();
    const auto& ops = t.gif.OperationGifIds;

    // Turn clock: below the visible table until the game flow moves it to the acting seat.
    f.Time_Img.Width = X(81);
    f.Time_Img.Height = Y(38);
    f.Time_Img.Left = X(920);
    // The own portrait starts at 668 and is 90 high, so 778 puts the clock 20 units beneath its
    // lower edge.
    f.Time_Img.Top = Y(668 + 90 + 20);
    f.Number.Width = X(24);
    f.Number.Height = Y(24);
    // The number is placed from the clock's own position, so the clock has to be placed first; the
    // reduced layout adds 2 unscaled pixels.
    f.Number.Left = static_cast<float>(f.Time_Img.Left + 48 * sx);
    f.Number.Top = static_cast<float>(f.Time_Img.Top + 5 * sy);
    if (reduced) {
        f.Number.setFontSize(12);
        f.Number.Left = static_cast<float>(f.Time_Img.Left + 48 * sx + 2);
    }

    // Play buttons: 0, 1 and 2 share one rectangle; 3 .. 5 stand on the place-name strip,
    // measured from the screen's right edge.
    Control& op0 = f.Operation[0];
    op0.Top = Y(500);
    op0.Left = X(400);
    LoadGifIntoImage(client, op0, ops[0]);
    f.Operation.createUpTo(5);
    const double screenWidth = client.sys.screen.widthPixels();
    for (int i = 0; i <= 5; ++i) {
        Control& op = f.Operation[i];
        t.OperationHover[static_cast<std::size_t>(i)] = false;
        if (i <= 2) {
            op.Width = X(60);
            op.Height = Y(40);
        } else {
            op.Width = X(62);
            op.Height = Y(25);
        }
        if (i == 1 || i == 2) {
            LoadGifIntoImage(client, op, ops[static_cast<std::size_t>(3 * i)]);
            op.Top = op0.Top;
            // Relies on pass 0 having set op0's width, and on op0 still standing at its first
            // place: at scale 1 that is 400 + 1.3 * 60 = 478.
            op.Left = static_cast<float>(op0.Left + 1.3 * op0.Width);
        } else if (i >= 3) {
            // Buttons 3, 4 and 5 take entries 9, 11 and 13, after 0, 3 and 6 for the first three.
            LoadGifIntoImage(client, op, ops[static_cast<std::size_t>(2 * i + 3)]);
            // The buttons stack upwards from the strip, one height each: at scale 1 with the strip
            // at 654, their tops are 629, 604 and 579.
            op.Top = static_cast<float>(f.imgLocation.Top - (i - 2) * static_cast<double>(op.Height));
            op.Left = static_cast<float>(screenWidth - op.Width - 10);
        }
        op.Enabled = false;
        op.Visible = false;
    }
    // Moves op0 onto the place of buttons 1 and 2. Done before the loop, it would push those two
    // one step further, to 556 at scale 1.
    op0.Left = static_cast<float>(op0.Left + 1.3 * op0.Width);

    // Card pictures of the four seats, created side by side so each seat's cards interleave
    // in the stacking order as the game expects.
    for (int i = 1; i < kCardImages; ++i) {
        f.cardImage0.create();
        f.cardImage1.create();
        f.cardImage2.create();
        f.cardImage3.create();
    }
    for (int i = 0; i < kCardImages; ++i) {
        // The own cards are larger than those of the other seats. Element 0 of this array is also
        // the measure for the suit columns below.
        f.cardImage0[i].Width = X(90);
        f.cardImage0[i].Height = Y(120);
        f.cardImage0[i].Visible = false;
        for (ControlArray* other : {&f.cardImage1, &f.cardImage2, &f.cardImage3}) {
            (*other)[i].Width = X(80);
            (*other)[i].Height = Y(108);
            (*other)[i].Visible = false;
        }
    }

    // Playable-card frames; the game flow sizes and places them.
    f.imgVarlokuang.createUpTo(7);
    for (int i = 0; i <= 7; ++i) f.imgVarlokuang[i].Visible = false;

    // Speech pictures keep their 81 x 81 at both scales.
    const Control& tou2 = f.Tou[2];
    f.Speak[0].Left = X(94);
    f.Speak[0].Top = Y(513);
    f.Speak[1].Left = X(8);
    f.Speak[1].Top = Y(280);
    // Hangs on the lower right part of that seat's portrait: at scale 1, left is 350 + 0.8 * 70 =
    // 406 and top is 15 + 0.8 * 62 = 64.6.
    f.Speak[2].Left = static_cast<float>(tou2.Left + 0.8 * tou2.Width);
    f.Speak[2].Top = static_cast<float>(tou2.Top + 0.8 * tou2.Height);
    f.Speak[3].Left = X(936);
    f.Speak[3].Top = Y(280);
    for (int s = 0; s <= 3; ++s) f.Speak[s].Visible = false;

    // System-message lists, the chat-history click area and the chat box.
    Control& sys0 = f.Sysmsg[0];
    Control& sys1 = f.Sysmsg[1];
    if (!reduced) {
        sys0.Height = 13;
        sys1.Height = sys0.Height;
        sys0.Top = 696;
        sys1.Top = sys0.Top + sys0.Height;
        f.Lbchat.Left = 594;
        f.Lbchat.Top = 695;
        f.Lbchat.Width = 25;
        f.Lbchat.Height = 33;
    } else {
        // The two lines together get 4 pixels more than their scaled 26 units and start 2 pixels
        // higher, which leaves 2 extra at either end. With sy at 0.75 each is 11.75 high, and the
        // pair runs from 520 to 543.5.
        sys0.Height = static_cast<float>((26 * sy + 4) / 2);
        sys1.Height = sys0.Height;
        sys0.Top = static_cast<float>(696 * sy - 2);
        sys1.Top = sys0.Top + sys0.Height;
        f.Lbchat.Left = X(594);
        f.Lbchat.Top = Y(695);
        f.Lbchat.Width = X(25);
        f.Lbchat.Height = Y(33);
    }
    sys0.Width = X(281);
    // The lists end at 312 + 281 = 593, one unit short of the click area at 594.
    sys0.Left = X(312);
    sys1.Width = sys0.Width;
    sys1.Left = sys0.Left;
    sys0.Visible = true;
    sys1.Visible = true;
    f.FontSize = 10;
    f.Chat.Visible = true;
    f.Chat.Height = Y(33);
    f.Chat.Width = X(250);
    f.Chat.Left = X(312);
    f.Chat.Top = Y(732);

    // The picture under the small advertisement browser, and the browser's place over it.
    f.Bird.Width = X(82);
    f.Bird.Height = Y(80);
    f.Bird.Left = X(936);
    f.Bird.Top = Y(680);
    f.Bird.Visible = true;
    f.Pic1.bringToFront(f.Bird);
    // The browser has the picture's size but is shifted by 2 unscaled pixels, so a thin edge of
    // the picture stays uncovered at the top and left.
    f.WebBrowser1.Top = f.Bird.Top + 2;
    f.WebBrowser1.Left = f.Bird.Left + 2;
    f.WebBrowser1.Width = X(82);
    f.WebBrowser1.Height = Y(80);

    // Suit columns: every card face loaded once; showing a card later only makes it visible.
    ControlArray* const columns[] = {&f.Dianpai0, &f.Dianpai1, &f.Dianpai2, &f.Dianpai3};
    for (ControlArray* column : columns)
        for (int i = 0; i <= 12; ++i) {
            (*column)[i].Visible = false;
            (*column)[i].setStretch(true);
        }
    for (int s = 0; s <= 3; ++s)
        for (int i = 0; i <= 12; ++i) {
            // Each suit has a block of 16 entries: elements 0 and 1 take 14 and 15 of it, elements
            // 2 to 12 take 3 to 13. For s = 1 that is 30, 31 and 19 to 29; the highest, 63, is the
            // table's last entry.
            const int pic = i == 0 ? 16 * s + 14 : i == 1 ? 16 * s + 15 : 16 * s + i + 1;
            LoadGifIntoImage(client, (*f.column(s))[i], t.gif.CardGifIds[static_cast<std::size_t>(pic)]);
        }
    // Read only after the card pictures have their size; at scale 1 a column card becomes 63 by
    // 84.
    const float cardW = f.cardImage0[0].Width;
    const float cardH = f.cardImage0[0].Height;
    for (ControlArray* column : columns)
        for (int i = 0; i <= 12; ++i) {
            (*column)[i].Width = static_cast<float>(0.7 * cardW);
            (*column)[i].Height = static_cast<float>(0.7 * cardH);
        }
    const double h = f.Dianpai0[0].Height;
    const double w = f.cardImage0[0].Width;
    static constexpr double kColumnStep[] = {0, 1.5, 3, 4.5};
    for (int i = 12; i >= 0; --i)
        for (int c = 0; c <= 3; ++c) {
            (*columns[c])[i].Top = static_cast<float>(200 * sy + (12 - i) * h / 4);
            (*columns[c])[i].Left = static_cast<float>(static_cast<double>(X(260)) + kColumnStep[c] * w);
        }

    // Card counts of the other seats.
    f.Label2.Left = 0;
    f.Label3.Left = X(285);
    f.Label4.Left = X(685);
    f.Label2.Top = Y(130);
    f.Label3.Top = Y(130);
    f.Label4.Top = Y(130);

    // Room-rule captions.
    static constexpr double kRuleTop[] = {280, 312, 344};
    for (int i = 0; i <= 2; ++i) {
        f.lbfont[i].Top = Y(kRuleTop[i]);
        f.lbfont[i].Visible = false;
        f.lbfont[i].Left = reduced ? static_cast<float>(424 * sx - 10) : X(424);
    }

    // Wealth marks.
    t.SeatWealthMultiple = {0, 0, 0, 0};
    // Must be set before wealthTop is worked out from it: 617 - 100 gives 517 units, shared by the
    // picture and its number so that they stay level.
    t.WealthMarkOffset = 100.0f;
    const float wealthTop = static_cast<float>((617 - t.WealthMarkOffset) * sy);
    f.Imgwealth.Left = X(4);
    f.Imgwealth.Top = wealthTop;
    f.Pic1.bringToFront(f.Imgwealth);
    f.Imgwealth.Visible = false;
    f.lbwealth.Left = reduced ? static_cast<float>(56 * sx + 8) : X(56);
    f.lbwealth.setFontSize(18);
    f.lbwealth.Top = wealthTop;
    f.Pic1.bringToFront(f.lbwealth);
    f.lbwealth.Visible = false;

    // Over the own portrait: the item area and the hand-details icon.
    const Control& tou0 = f.Tou[0];
    // The area reaches past the portrait on all sides: at scale 1 it covers 0 to 100 across and
    // 658 to 776 down, around a portrait of 10 to 95 and 668 to 758.
    f.Proponeself.Top = tou0.Top - 10;
    f.Proponeself.Left = tou0.Left - 10;
    f.Proponeself.Height = static_cast<float>(tou0.Height + 35 - 7 * sx);
    f.Proponeself.Width = tou0.Width + 15;
    f.Proponeself.Enabled = true;
    f.Pic1.bringToFront(f.Proponeself);
    // Chosen by an exact comparison of ScaleX, not through reduced(): any value but 1 gives 1.71.
    // The factor counts heights of the icon, so its Height must already be set when this runs.
    const double k = client.core.ScaleX == 1.0f ? 1.43 : 1.71;
    f.imgJishu.Left = static_cast<float>(tou0.Left - 10 * sx);
    f.imgJishu.Top = static_cast<float>(tou0.Top - k * f.imgJishu.Height * sy);
    f.imgJishu.Visible = true;
}

}  // namespace pexadu
