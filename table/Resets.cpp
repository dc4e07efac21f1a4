/*
 * Puts the table back to its state before a hand is dealt. ResetTable handles what is seen: it
 * hides the pictures and labels of the last hand and lays out the own cards, frames and fans again
 * from full-scale coordinates multiplied by ScaleX and ScaleY. ResetHandState handles the records,
 * emptying the card slots of each seat. Neither calls the other, so a caller that needs both the
 * screen and the records cleared must run both.
 */
#include "table/Resets.h"

#include "client/Client.h"
#include "table/Form.h"
#include "table/Rounding.h"

namespace pexadu {

void ResetTable(Client& client)
{
    MainFormModel& f = Form(client);
    TableState& t = client.table;
    TableSeams& seams = t.seams;
    const double sx = client.core.ScaleX;
    const double sy = client.core.ScaleY;
    auto X = [sx](double v) { return static_cast<float>(v * sx); };
    auto Y = [sy](double v) { return static_cast<float>(v * sy); };

    seams.closeSpeechBubbles();
    // Every seat's speech picture goes: one left from the last hand would float over the next.
    for (int s = 0; s <= 3; ++s) f.Speak[s].Visible = false;
    seams.hideTalk();

    // Rows are x, y and indexed by seat; row 0 only fills the place of seat 0, whose anchor is
    // left alone here. At a ScaleX of 0.5 seat 1 gets 240 * 0.5 = 120.
    static constexpr double kAnchor[][2] = {{0, 0}, {240, 310}, {400, 205}, {650, 310}};
    for (int seat = 1; seat <= 3; ++seat) {
        t.custom[static_cast<std::size_t>(seat)].AnchorX = RoundHalfEven16(kAnchor[seat][0] * sx);
        t.custom[static_cast<std::size_t>(seat)].AnchorY = RoundHalfEven16(kAnchor[seat][1] * sy);
    }
    t.HandBaseline = RoundHalfEven16(565 * sy);

    for (int i = 0; i < kCardImages; ++i) {
        Control& own = f.cardImage0[i];
        own.Visible = false;
        own.Enabled = true;
        own.Width = X(90);
        own.Height = Y(120);
        f.cardImage1[i].Visible = false;
        f.cardImage2[i].Visible = false;
        f.cardImage3[i].Visible = false;
    }

    for (int k = 0; k <= 2; ++k) f.shanImage[k].Visible = false;
    for (int i = 0; i <= 5; ++i) f.Operation[i].Visible = false;
    f.Time_Img.Visible = false;
    f.Number.Visible = false;

    seams.resetReconnectCounters();
    seams.resetLayoutEnds();

    for (int i = 0; i <= 12; ++i) f.kouPai[i].Visible = false;

    // Needs HandBaseline and the own card's height as set above. At full scale that is 565 - 0.1 *
    // 120 = 553, a tenth of a card above the baseline.
    const float frameTop = static_cast<float>(t.HandBaseline - 0.1 * f.cardImage0[0].Height);
    for (int i = 0; i <= 7; ++i) {
        f.imgVarlokuang[i].Top = frameTop;
        f.imgVarlokuang[i].Visible = false;
    }

    seams.setNothingPlayable();

    for (Control* count : {&f.Label2, &f.Label3, &f.Label4}) {
        count->setCaption(QStringLiteral("张数：0"));
        count->Visible = false;
    }

    for (ControlArray* column : {&f.Dianpai0, &f.Dianpai1, &f.Dianpai2, &f.Dianpai3})
        for (int i = 0; i <= 12; ++i) {
            (*column)[i].Visible = false;
            (*column)[i].setStretch(true);
        }

    // Back-fans: each is first put back to its full size, so a second reset does not shrink
    // the reduced-scale fans again.
    struct FanPlace {
        int element;
        double top, left;
    };
    // Here top comes before left, the reverse of kAnchor. The element number picks the fan, so the
    // order of the rows has no effect.
    static constexpr FanPlace kFans[] = {{0, 240, 0}, {2, 240, 860}, {1, 90, 430}};
    for (const FanPlace& p : kFans) {
        Control& fan = f.shanImage[p.element];
        fan.Top = Y(p.top);
        fan.Left = X(p.left);
        fan.Width = X(170);
        fan.Height = Y(200);
        fan.Visible = false;
        fan.setStretch(true);
    }
    for (const FanPlace& p : kFans) {
        Control& fan = f.shanImage[p.element];
        if (client.core.ScaleX >= 1.0f) {
            fan.setStretch(false);
        } else {
            // At a ScaleX of 0.8 the width goes from 170 * 0.8 = 136 to about 95. Left and Top
            // stay, so the fan shrinks towards its top left corner.
            fan.Width = static_cast<float>(fan.Width * 0.7);
            fan.Height = static_cast<float>(fan.Height * 0.7);
        }
    }

    // Each other seat's played card starts off from its fan.
    const float playedW = f.cardImage1[0].Width;
    // The size of cardImage1's first card serves all three seats. The loop below reads the fans'
    // Left and Top, so it must follow their placing.
    const float playedH = f.cardImage1[0].Height;
    ControlArray* const played[] = {&f.cardImage1, &f.cardImage2, &f.cardImage3};
    for (int k = 0; k <= 2; ++k) {
        Control& card = (*played[k])[0];
        card.Visible = false;
        card.Left = f.shanImage[k].Left + playedW;
        card.Top = f.shanImage[k].Top + playedH;
    }

    for (int i = 0; i <= 2; ++i) f.lbfont[i].Visible = false;

    // With any other answer the label keeps its caption, and label and picture their visibility,
    // into the next hand.
    if (seams.isWealthMutiple() == 0) {
        f.lbwealth.setCaption(QStringLiteral("1"));
        f.lbwealth.Visible = false;
        f.Imgwealth.Visible = false;
    }

    seams.clearEndShow();
}

void ResetHandState(Client& client)
{
    for (PlayerState& seat : client.table.custom) {
        // Card pictures are indexed from 0, so -1 can't be mistaken for one. The slot's other
        // fields keep their values.
        for (CardSlot& slot : seat.Cards) slot.ImageIndex = -1;
        seat.CardCount = 0;
    }
    client.table.seams.resetVoiceDrawCount();
    client.table.seams.clearInHand();
}

void ResetHandStateFull(Client& client) { ResetHandState(client); }

}  // namespace pexadu
