/*
 * Empties the seat of a player who left and shows who is ready for the next hand. A departure goes
 * straight to HandleDeparture unless a settlement is pending; then its frame is queued until
 * ReleaseHeldDepartures runs. Seats are found by comparing the account in the frame with the table
 * names, so clearing a name is what makes a seat count as empty. Ready marks are never queued, and
 * once the three other seats show theirs the table is reset for a new hand.
 */
#include "game/PlayerLeft.h"

#include <QDebug>
#include <QTime>

#include "client/Client.h"
#include "core/Rings.h"
#include "game/SettlementClose.h"
#include "game/TablePieces.h"
#include "game/UserInfo.h"
#include "social/HeroBoard.h"
#include "table/Form.h"
#include "table/Resets.h"

namespace pexadu {
namespace {

constexpr std::size_t kAntiCheat = 8;
constexpr std::size_t kCountdownChoice = 11;
constexpr std::size_t kAccount = 16;
constexpr std::size_t kAccountEnd = 32;  // one past the field
constexpr int kReadyButton = 2;

// Ends at the first 0 byte or after byte 31, so a full 16-byte account needs no terminator.
QString AccountFrom(const GameFrame& f, std::size_t first)
{
    QString text;
    for (std::size_t at = first; at < kAccountEnd && f[at] != 0; ++at) text += QChar(f[at]);
    return text;
}

// The first byte always counts, lowered by one in the anti-cheat room; a 0 there would be the
// code -1, which no account holds: such an account matches no seat.
std::optional<QString> LeavingAccount(const GameFrame& f)
{
    // With the flag set, a first byte of 98 ('b') is read as 97 ('a'); the bytes after it are
    // taken as they are.
    int first = f[kAccount];
    if (f[kAntiCheat] == 1) --first;
    if (first < 0) return std::nullopt;
    return QString(QChar(static_cast<char16_t>(first))) + AccountFrom(f, kAccount + 1);
}

void EmptySeat(Client& client, int i)
{
    GameState& game = client.game;
    MainFormModel& f = Form(client);
    const auto s = static_cast<std::size_t>(i);
    client.core.TablePrepared = false;
    --client.core.UserInfoCount;

    // With the mark hidden, OnReadyMark cannot prepare the table until this seat is marked ready
    // again.
    f.OK[i].Visible = false;
    f.Tou[i].setPicture(QImage());
    f.Nid[i].setCaption(QString());
    f.Cash[i].setCaption(QString());
    f.Level[i].setCaption(QString());

    PlayerInfo& info = game.UserInfo[s];
    const QTime now = QTime::currentTime();
    client.core.table.clearSysmsg(0);
    // Has to come before the nickname is cleared below. The time is not padded: five past nine and
    // three seconds reads 9:5:3.
    client.core.table.addSysmsg(0, info.Nickname + QStringLiteral("退出了游戏 ") + QString::number(now.hour()) +
                                       QStringLiteral(":") + QString::number(now.minute()) + QStringLiteral(":") +
                                       QString::number(now.second()));
    client.core.table.clearSysmsg(1);

    // Once the name is gone, a repeated departure of the same account finds no seat, so
    // UserInfoCount is lowered once. The Account field is not cleared here, which is why
    // OnGoldChange checks this name too.
    client.table.custom[s].name.clear();
    info.Nickname.clear();
    info.FaceId.clear();
    info.HomePlace.clear();
    info.LevelName.clear();
    info.Sex = 0;
    info.Points = info.Credit = info.Gold = 0;
    info.Extra1 = info.Extra2 = info.Extra3 = info.Extra4 = 0;
    info.Logins = info.Drops = info.Wins = info.Losses = 0;

    // The history board forgets the seat's face; the score board keeps the hand as it was.
    HeroBoardModel& hero = HeroBoard(client);
    hero.Tou[s].setPicture(QImage());
    hero.ID[s].clear();
    HeroChanged(client);

    if (game.isWealthMutiple != 0) {
        client.table.SeatWealthMultiple[s] = 0;
        PlaceWealthLabel(client);
    } else {
        f.Imgwealth.Visible = false;
        f.lbwealth.Visible = false;
    }
    if (client.items.loaded()) game.seams.pluginClearUser(i);
}

void HandleDeparture(Client& client, const GameFrame& frame)
{
    GameState& game = client.game;
    client.core.table.hideSeatChangeDisplay();
    game.SeatChangePending = false;

    // Without a usable account no seat is touched, but the rest of the frame still takes effect.
    const std::optional<QString> account = LeavingAccount(frame);
    if (account && *account == client.table.custom[0].name)
        client.sys.programEnd.endProgram(EndReason::OwnDeparture, "the player left the table");

    if (account && !account->isEmpty())
        for (int i = 1; i <= 3; ++i)
            if (client.table.custom[static_cast<std::size_t>(i)].name == *account) EmptySeat(client, i);

    // Runs once per expected room information: the first departure takes the flag, and
    // RoomInformation takes the same flag if its frame comes first. Later departures therefore do
    // not restart the countdown.
    if (game.RoomInfoExpected) {
        game.RoomInfoExpected = false;
        client.table.AnNiuDisabled[kReadyButton] = false;
        client.core.InHand = false;
        client.core.TablePrepared = false;
        if (!client.core.launch.Spectating) {
            // Away quick play wins over the frame's choice and leaves a single second.
            const std::int16_t seconds = client.core.AwayQuickPlay ? 1
                                         : frame[kCountdownChoice] == 1 ? kDepartureCountdownShort
                                                                        : kDepartureCountdownLong;
            StartContinueCountdown(client, seconds, Qt::black);
        }
    }
    if (client.core.TimerKeepAlive && !client.core.TimerKeepAlive->enabled()) StartKeepAlive(client);

    if (client.core.launch.Spectating) {
        client.sys.dialogs.messageBox("有用户退出，旁观结束！");
        client.sys.programEnd.endProgram(EndReason::WatchingEnded, "a player left the watched table");
    }
}

}  // namespace

void HoldPlayerLeft(Client& client, const GameFrame& frame)
{
    auto& held = client.game.settle.HeldDepartures;
    if (held.size() >= kHeldDeparturesMax) {
        qWarning("departure dropped: %zu already wait for the settlement", held.size());
        return;
    }
    // Stores a copy, so the caller's frame need not outlive the wait.
    held.push_back(frame);
}

void ReleaseHeldDepartures(Client& client)
{
    auto& held = client.game.settle.HeldDepartures;
    // Taken out first: a departure may start a new settlement phase or end the program.
    std::vector<GameFrame> due;
    due.swap(held);
    for (const GameFrame& frame : due) HandleDeparture(client, frame);
}

void OnPlayerLeft(Client& client, GameFrame& frame)
{
    if (client.core.SettlementPending) {
        HoldPlayerLeft(client, frame);
        return;
    }
    HandleDeparture(client, frame);
}

void OnReadyMark(Client& client, GameFrame& frame)
{
    MainFormModel& f = Form(client);
    const QString account = AccountFrom(frame, kAccount);
    if (frame[frame::Result] == 1)
        for (int i = 0; i <= 3; ++i)
            if (client.table.custom[static_cast<std::size_t>(i)].name == account && !f.Nid[i].Caption.isEmpty()) {
                f.OK[i].Visible = true;
                f.Pic1.bringToFront(f.OK[i]);
            }
    // Checked on every ready frame, even one that set no mark. The own mark, OK[0], is not
    // required.
    if (!client.core.HandDealt && f.OK[1].Visible && f.OK[2].Visible && f.OK[3].Visible) {
        ResetTable(client);
        ResetHandStateFull(client);
        client.core.TablePrepared = true;
    }
}

}  // namespace pexadu
