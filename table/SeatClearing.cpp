/*
 * Empties a seat in two stretches, first the controls that show it and then the records behind
 * them, with `how` switching single steps on or off along the way. A number outside 0 to 3 returns
 * before anything is touched.
 */
#include "table/SeatClearing.h"

#include "client/Client.h"
#include "table/Form.h"
#include "table/MainFormWindow.h"

namespace pexadu {

void ClearSeat(Client& client, int seat, SeatClearing how)
{
    if (seat < 0 || seat > 3) return;
    const auto i = static_cast<std::size_t>(seat);
    auto& form = Form(client);
    if (how == SeatClearing::GoldOut) client.game.UserInfo[i].VoiceSlot.clear();
    // LayOutSeatsAndButtons creates elements 1 to 3 of OK, Tou, Nid, Cash and Level, so has() is
    // asked before each access; without an element the step is skipped and the records below are
    // still emptied.
    if (form.OK.has(seat)) form.OK[seat].Visible = false;
    if (how == SeatClearing::Idle && form.Speak.has(seat)) form.Speak[seat].Visible = false;
    if (form.Tou.has(seat)) form.Tou[seat].setPicture(QImage());
    if (form.Nid.has(seat)) form.Nid[seat].setCaption(QString());
    if (form.Cash.has(seat)) form.Cash[seat].setCaption(QString());
    if (form.Level.has(seat)) form.Level[seat].setCaption(QString());
    if (how != SeatClearing::Idle) ClearSysmsg(client, 0);
    if (how == SeatClearing::Drop) client.core.DealtAccounts[i].clear();

    auto& record = client.table.custom[i];
    record.name.clear();
    if (how == SeatClearing::Idle) record.ServerSeat = 0;

    PlayerInfo& info = client.game.UserInfo[i];
    info.Nickname.clear();
    info.FaceId.clear();
    info.HomePlace.clear();
    info.LevelName.clear();
    info.Sex = 0;
    info.Points = info.Credit = info.Gold = 0;
    info.Extra1 = info.Extra2 = info.Extra3 = info.Extra4 = 0;
    info.Logins = info.Drops = info.Wins = info.Losses = 0;
}

}  // namespace pexadu
