/*
 * Handles what the server reports outside the play of a hand: room information, players out of
 * gold, changed gold amounts and a forced exit. ConnectRoomNotices hooks the handlers into the
 * client's seams, and OnRoomNotice splits its message further by the kind byte. A gold-out of
 * another seat only posts a message and drops the hand flags, while one of the own seat also
 * clears the table, stops the timers and closes the connection. Own gold-out and forced exit both
 * end in StopOrDeferPlugin, so the item plug-in is handled alike in either.
 */
#include "game/RoomNotices.h"

#include <cmath>

#include "client/Client.h"
#include "core/ExitDialogs.h"
#include "core/Leave.h"
#include "core/Protocol.h"
#include "core/Waits.h"
#include "game/Dispatcher.h"
#include "core/FrameText.h"
#include "game/Seats.h"
#include "game/TablePieces.h"
#include "game/UserInfo.h"
#include "social/HeroBoard.h"
#include "social/ScoreBoard.h"
#include "table/Browsers.h"
#include "table/Form.h"
#include "table/MainFormWindow.h"
#include "table/SeatClearing.h"

namespace pexadu {
namespace {

constexpr std::size_t KindByte = frame::Result;
constexpr std::size_t ArmByte = 11;
constexpr std::size_t OwnTextMaskByte = 11;
constexpr std::size_t RunningNowByte = 13;
constexpr std::size_t MultipleByte = 16;
constexpr std::size_t SignByte = 16;
constexpr std::size_t MagnitudeByte = 17;
constexpr std::size_t AccountFirst = 25, AccountLast = 41;
constexpr float ForcedExitPauseSeconds = 2.0f;

// Clock, seat-change picture, its caption and the page view beside the wealth picture.
void PlaceSeatChangeDisplay(Client& client)
{
    auto& f = Form(client);
    const float sx = client.core.ScaleX;
    const float sy = client.core.ScaleY;
    f.Time_Img.Left = f.Imgwealth.Left + f.Imgwealth.Width - 50 * sy;
    f.Time_Img.Top = f.Imgwealth.Top - 120 * sy;
    f.Number.Left = f.Time_Img.Left + 48 * sx;
    f.Number.Top = f.Time_Img.Top + 5 * sy;
    f.ImgShuffle.Left = f.Time_Img.Left + f.Time_Img.Width + 6 * sy;
    f.ImgShuffle.Top = f.Number.Top + 2 * sy;
    f.LblShuffle.Left = f.ImgShuffle.Left;
    f.LblShuffle.Top = f.ImgShuffle.Top + 6 * sy;
    f.WebBrowser2.Left = f.ImgShuffle.Left;
    f.WebBrowser2.Top = f.ImgShuffle.Top + f.ImgShuffle.Height;
    f.WebBrowser2.Height = 2 * f.ImgShuffle.Height;
    f.WebBrowser2.Width = f.ImgShuffle.Width;
    // Comes last, once the page view has its final place and size.
    SyncBrowserViews(client);
}

void RoomInformation(Client& client, const GameFrame& frame)
{
    auto& game = client.game;
    // Taken once: a further room information skips the seat-change part unless the flag is set
    // again. A departure handled first clears it as well.
    if (game.RoomInfoExpected) {
        game.RoomInfoExpected = false;
        if (!client.core.launch.Spectating) {
            // Only ever arms; a byte other than 1 leaves an earlier arming in place.
            if (frame[ArmByte] == 1) client.core.SeatChangeArmed = true;
            PlaceSeatChangeDisplay(client);
            game.SeatChangePending = true;
            if (frame[RunningNowByte] == 1) ShowSeatChangeDisplay(client);
        }
    }
    auto& f = Form(client);
    // A multiple of 0 means there is none to show. The frame can change a multiple but not
    // introduce one, and a 0 read here sends the next room information into the hiding branch.
    // Bytes 2, 1, 0, 0 give 2 + 256 = 258; four bytes of 255 give -1.
    if (frame[RunningNowByte] != 1 && game.isWealthMutiple != 0) {
        game.isWealthMutiple = static_cast<std::int32_t>(frame::readLittleEndian32(frame, MultipleByte));
        PlaceWealthLabelFor(client, QString::number(game.isWealthMutiple));
    } else {
        f.Imgwealth.Visible = false;
        f.lbwealth.Visible = false;
    }
}

// Clears the seat on both boards, whereas a plain departure (EmptySeat) leaves the score board as
// it was.
void ClearBoardSeat(Client& client, int seat)
{
    const auto s = static_cast<std::size_t>(seat);
    HeroBoardModel& hero = HeroBoard(client);
    ScoreBoardModel& score = ScoreBoard(client);
    hero.Tou[s].setPicture(QImage());
    score.Tou[s].setPicture(QImage());
    hero.ID[s].clear();
    score.ID[s].clear();
    HeroChanged(client);
    ScoreChanged(client);
}

// The item plug-in's end show defers its stop; otherwise a loaded plug-in stops now.
void StopOrDeferPlugin(Client& client)
{
    if (client.game.settle.EndShowState == 1) {
        // Sets a flag and makes no call, whether or not a plug-in is loaded.
        client.game.settle.PluginExitDeferred = true;
    } else if (client.items.loaded() && client.items.ExitGameDll) {
        client.items.ExitGameDll(0);
    }
}

void OwnGoldOut(Client& client, const GameFrame& frame)
{
    auto& core = client.core;
    auto& game = client.game;
    CentreScore(client);
    ShowScore(client);
    const std::uint8_t own = client.table.custom[0].ServerSeat;
    // The byte is a mask of server seat bits, not a table seat. With the own bit 4, a byte of 6
    // picks the first text, which advises changing rooms, and a byte of 3 the second.
    SetOtherExitText(client, (frame[OwnTextMaskByte] & own) != 0
                                 ? QStringLiteral("您的金币不够，请更换房间或充值后继续游戏！")
                                 : QStringLiteral("您的金币不够，请领取低保或充值后继续游戏！"));
    if (!core.table.isMinimised()) ShowOtherExitCentred(client);
    for (int i = 1; i < 4; ++i) {
        // A seat without a name is already empty and is not cleared again.
        if (client.table.custom[std::size_t(i)].name.isEmpty()) continue;
        ClearSeat(client, i, SeatClearing::GoldOut);
        client.core.TablePrepared = false;
        ClearBoardSeat(client, i);
        if (client.items.loaded()) game.seams.pluginClearUser(i);
    }
    // The timers stop before the connection is dropped, so none is left running for a link that is
    // closed on purpose.
    core.TimerKeepAlive->setEnabled(false);
    core.jobs.continueTimer.stop();
    core.jobs.linkCheck.stop();
    core.jobs.linkCheck.ticks = 0;
    client.core.InHand = false;
    client.core.TablePrepared = false;
    // The socket is closed first, so that the leave frame finds nothing to write to.
    DropConnection(client);
    SendLeave(client);
    StopOrDeferPlugin(client);
}

void GoldOut(Client& client, const GameFrame& frame)
{
    auto& game = client.game;
    // A byte of 5 names the seats with bits 1 and 4; the high four bits are ignored.
    const std::uint8_t seats = frame[frame::SeatBit] & 0x0F;
    auto& f = Form(client);
    // Unlike the display's own hide, the caption's timer runs on.
    f.LblShuffle.Visible = false;
    f.ImgShuffle.Visible = false;
    game.SeatChangePending = false;
    f.WebBrowser2.Visible = false;
    SyncBrowserViews(client);

    for (std::uint8_t bit = 1; bit <= 8; bit = std::uint8_t(bit << 1)) {
        if ((seats & bit) == 0) continue;
        const int r = RelSeat(client, bit);
        // Cleared for each seat, so when several run out together only the last one's message
        // stays.
        client.core.table.clearSysmsg(0);
        client.core.table.addSysmsg(0, QStringLiteral("玩家") + game.UserInfo[std::size_t(r)].Nickname +
                                           QStringLiteral("金币不够，退出游戏！"));
        client.core.TablePrepared = false;
        client.core.InHand = false;
        if (r == 0) OwnGoldOut(client, frame);
    }
    // Stands after the loop, so a spectator gets one box however many seats are named.
    if (client.core.launch.Spectating) {
        client.sys.dialogs.messageBox(QStringLiteral("有用户退出，旁观结束！").toStdString());
        client.sys.programEnd.endProgram(EndReason::WatchingEnded, "a player of the watched table ran out of gold");
    }
}

// Gold after a change, never below 0. The amount is read into a double, as the gold is, so a
// 64-bit magnitude adds without overflow (exact up to 2^53).
double ChangedGold(double gold, const GameFrame& frame)
{
    // Gold 300 with a non-zero sign byte and magnitude 500 gives -200, which is returned as 0.
    double amount = ReadAmount(frame, MagnitudeByte);
    if (frame[SignByte] != 0) amount = -amount;
    const double sum = gold + amount;
    return sum > 0 ? sum : 0.0;
}

}  // namespace

void OnRoomNotice(Client& client, const GameFrame& frame)
{
    switch (frame[KindByte]) {
    case 0: RoomInformation(client, frame); return;
    case 1:
    case 2: return;
    default: GoldOut(client, frame); return;
    }
}

void OnGoldChange(Client& client, const GameFrame& frame)
{
    auto& game = client.game;
    auto& f = Form(client);
    // This message concerns the own seat and its account bytes are not read. The search below
    // starts at seat 1, so the other message never changes the own gold.
    if (frame[frame::MsgNo] == MsgMyGold) {
        PlayerInfo& own = game.UserInfo[0];
        own.Gold = ChangedGold(own.Gold, frame);
        // The amount is kept even when there is no label to show it.
        if (f.Cash.has(0)) f.Cash[0].setCaption(GoldText(own.Gold));
        return;
    }
    const QString account = ReadFrameText(frame, AccountFirst, AccountLast);
    // Only a seated player: a seat that was emptied keeps its last account.
    if (account.isEmpty()) return;
    for (int i = 1; i < 4; ++i) {
        const auto s = static_cast<std::size_t>(i);
        PlayerInfo& info = game.UserInfo[s];
        if (info.Account != account) continue;
        if (client.table.custom[s].name.isEmpty()) return;
        info.Gold = ChangedGold(info.Gold, frame);
        if (f.Cash.has(i)) f.Cash[i].setCaption(GoldText(info.Gold));
        return;
    }
}

void OnForcedExit(Client& client, const GameFrame& frame)
{
    client.core.InHand = false;
    if (!client.core.AwayQuickPlay) ShowHero(client);
    // The frame is read only after this pause, so it must stay valid until the function returns.
    SleepSeconds(client.sys.loop, ForcedExitPauseSeconds);
    const QString text = ReadFrameText(frame, frame::Text, frame::TextLast);
    StopOrDeferPlugin(client);
    SetOtherExitText(client, text);
    ShowOtherExitCentred(client);
}

void ConnectRoomNotices(Client& client)
{
    // The handlers keep this pointer, so the client must stay at the same address for as long as
    // they can be called.
    Client* c = &client;
    GameSeams& seams = client.game.seams;
    seams.roomNotice = [c](GameFrame& f) { OnRoomNotice(*c, f); };
    seams.goldChange = [c](GameFrame& f) { OnGoldChange(*c, f); };
    seams.forcedExit = [c](GameFrame& f) { OnForcedExit(*c, f); };
}

}  // namespace pexadu
