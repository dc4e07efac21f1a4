/*
 * Builds the first half of the table window: it extends the control arrays from their element 0,
 * then places portraits, function buttons, seat labels, ready marks and the bottom-right group in
 * scaled units. The loops index the elements they have just created, so they expect arrays that
 * hold only element 0 on entry. LayOutCardsAndTable must come later, because it measures from the
 * portraits and the strip placed here and fills the column elements created here. Both take their
 * factors from ScaleOf, so the scale in the core has to stay the same between them.
 */
#include "client/Client.h"
#include "table/Form.h"
#include "table/Layout.h"
#include "table/Pictures.h"

namespace pexadu {

LayoutScale ScaleOf(const Client& client)
{
    return LayoutScale{client.core.ScaleX, client.core.ScaleY};
}

void LayOutSeatsAndButtons(Client& client)
{
    MainFormModel& f = Form(client);
    TableState& t = client.table;
    const LayoutScale scale = ScaleOf(client);
    const double sx = scale.sx;
    const double sy = scale.sy;
    auto X = [&scale](double v) { return scale.x(v); };
    auto Y = [&scale](double v) { return scale.y(v); };
    const bool reduced = scale.reduced();

    // Portraits: the own one first, then the other seats are created from it.
    f.Tou[0].Left = X(10);
    f.Tou[0].Top = Y(668);
    f.Tou[0].Width = X(85);
    f.Tou[0].Height = Y(90);
    f.Pic1.bringToFront(f.Tou[0]);
    for (int n = 1; n <= 3; ++n) {
        Control& tou = f.Tou.create();
        tou.Width = X(70);
        tou.Height = Y(62);
        tou.Visible = true;
        f.Pic1.bringToFront(tou);
    }
    // Entry 0 is a filler that keeps the index equal to the seat number; the own portrait already
    // has its place.
    static constexpr double kTouLeft[] = {0, 7, 350, 693};
    for (int n = 1; n <= 3; ++n) {
        f.Tou[n].Left = X(kTouLeft[n]);
        f.Tou[n].Top = Y(15);
    }

    // Function buttons.
    for (int b = 1; b <= 8; ++b) {
        Control& button = f.AnNiu.create();
        button.Visible = true;
        f.Pic1.bringToFront(button);
    }
    for (int b = 0; b <= 8; ++b) {
        t.AnNiuDisabled[static_cast<std::size_t>(b)] = false;
        t.AnNiuHover[static_cast<std::size_t>(b)] = false;
        f.AnNiu[b].Width = X(b == 0 ? 50 : 60);
        f.AnNiu[b].Height = Y(30);
        // The picture table is read at every second entry, with 6 passed over: buttons 0, 1, 2
        // take 0, 2, 4 and buttons 3 to 8 take 8, 10 and so on up to 18.
        const int entry = b <= 2 ? 2 * b : 2 * b + 2;
        LoadGifIntoImage(client, f.AnNiu[b], t.gif.AnNiuGifIds[static_cast<std::size_t>(entry)]);
    }
    // Has to follow the loop, which sets every flag to false.
    t.AnNiuDisabled[2] = true;
    f.AnNiu[0].Left = X(573);
    f.AnNiu[0].Top = Y(730);
    f.AnNiu[1].Left = X(648);
    f.AnNiu[1].Top = Y(699);
    // Each button is placed from the one before it, so the order must stay ascending. At scale 1,
    // buttons 1 to 4 stand at 648, 718, 788 and 858, and button 5 starts a second row 32 lower, at
    // 648 again.
    for (int b = 2; b <= 8; ++b) {
        Control& before = f.AnNiu[b - 1];
        if (b == 5) {
            f.AnNiu[5].Left = f.AnNiu[1].Left;
            f.AnNiu[5].Top = static_cast<float>(f.AnNiu[1].Top + 32 * sy);
        } else {
            f.AnNiu[b].Left = static_cast<float>(before.Left + 70 * sx);
            f.AnNiu[b].Top = before.Top;
        }
    }

    // Seat labels.
    for (int n = 1; n <= 3; ++n) {
        f.Nid.create().Visible = true;
        f.Cash.create().Visible = true;
        f.Level.create().Visible = true;
        if (reduced) {
            f.Cash[n].setFontSize(8);
            f.Level[n].setFontSize(8);
            f.Level[0].setFontSize(8);
        }
    }
    struct LabelPlace {
        double left, nidTop, cashTop, levelTop;
    };
    static constexpr LabelPlace kLabels[] = {{181, 700, 724, 744}, {165, 15, 40, 64}, {509, 15, 40, 64}, {852, 15, 40, 64}};
    for (int n = 0; n <= 3; ++n) {
        const LabelPlace& p = kLabels[n];
        f.Nid[n].Left = X(p.left);
        f.Nid[n].Top = Y(p.nidTop);
        f.Cash[n].Left = X(p.left);
        f.Cash[n].Top = Y(p.cashTop);
        f.Level[n].Left = X(p.left);
        f.Level[n].Top = Y(p.levelTop);
    }

    // The bottom-right group: place name, quick-phrase buttons and the strip behind them.
    f.Location.Left = X(760);
    f.Location.Top = Y(668);
    f.Pic1.bringToFront(f.Location);
    f.imgword1.Left = X(640);
    f.imgword1.Top = Y(659);
    f.imgword1.Width = X(57);
    f.imgword1.Height = Y(13);
    f.imgword2.Left = X(640);
    f.imgword2.Top = Y(675);
    f.imgword2.Width = X(57);
    f.imgword2.Height = Y(13);
    // The picture has to fill the 394 by 39 strip whatever its own size. The strip's Top is also
    // the base from which the second layout stacks play buttons 3 to 5.
    f.imgLocation.setStretch(true);
    f.imgLocation.Left = X(632);
    f.imgLocation.Top = Y(654);
    f.imgLocation.Width = X(394);
    f.imgLocation.Height = Y(39);

    // Ready marks keep the size of their picture at both scales.
    f.OK.createUpTo(3);
    static constexpr double kOkPlace[][2] = {{460, 630}, {60, 280}, {460, 88}, {900, 280}};
    for (int n = 0; n <= 3; ++n) {
        f.OK[n].Left = X(kOkPlace[n][0]);
        f.OK[n].Top = Y(kOkPlace[n][1]);
    }

    // Table columns: elements for faces 2 .. king, placed and pictured by the second layout.
    for (int n = 1; n <= 12; ++n) {
        // Twelve creations on top of element 0 give indexes 0 to 12, the range the second layout
        // walks.
        f.Dianpai0.create();
        f.Dianpai1.create();
        f.Dianpai2.create();
        f.Dianpai3.create();
        f.kouPai.create();
    }

    t.seams.clearEndShow();

    // Item-store button.
    if (!reduced) {
        f.Bank.Left = 700;
        f.Bank.Top = 660;
    } else {
        // Scales the button's current size in place, so this branch must meet the unscaled size; a
        // second pass would scale it again.
        f.Bank.Width = X(f.Bank.Width);
        f.Bank.Height = Y(f.Bank.Height);
        f.Bank.Left = X(696);
        f.Bank.Top = Y(657);
    }
    f.Bank.Visible = true;
    // The button's corner lies inside the strip (632 to 1026 across, 654 to 693 down), so it is
    // raised to stay in view there.
    f.Pic1.bringToFront(f.Bank);
}

}  // namespace pexadu
