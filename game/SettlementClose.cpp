/*
 * Finishes a settlement after the board's result lines are written and gets the table ready for
 * the next hand. CloseSettlement raises the hand number, fills the header through FillScoreHeader,
 * resets the table's messages and flags, and starts the countdown unless the client is spectating.
 * It relies on HandOutcome being set already and leaves ResultSeats alone, so results sent again
 * are still dropped.
 */
#include "game/SettlementClose.h"

#include <limits>

#include "client/Client.h"
#include "core/TextHelpers.h"
#include "game/HandRecord.h"
#include "game/TablePieces.h"
#include "social/HeroBoard.h"
#include "social/ScoreBoard.h"
#include "table/Form.h"
#include "table/Pictures.h"

namespace pexadu {
namespace {

constexpr std::int16_t kHandRowWidth = 12;
constexpr int kReadyButton = 2;

// A board seat's avatar index, 0 .. 19; nothing for a text that names none.
std::optional<int> AvatarIndexOf(const QString& pic)
{
    // "7" and " 7 " give 7, while "20", "-1" and an empty text give nothing.
    bool ok = false;
    const int x = pic.trimmed().toInt(&ok);
    if (!ok || x < 0 || x >= 20) return std::nullopt;
    return x;
}

void FillScoreHeader(Client& client)
{
    ScoreBoardModel& score = ScoreBoard(client);
    for (std::size_t s = 0; s < 4; ++s) {
        const BoardSeat& seat = client.game.BoardSeats[s];
        score.ID[s] = seat.BoardName;
        // A seat with no picture text, or one naming no avatar, keeps the image it had.
        if (seat.BoardPic.isEmpty()) continue;
        if (const auto x = AvatarIndexOf(seat.BoardPic))
            LoadGifIntoImage(client, score.Tou[s], client.table.gif.AvatarGifIds[static_cast<std::size_t>(*x)]);
    }
    ScoreChanged(client);
}

}  // namespace

void StartContinueCountdown(Client& client, std::int16_t seconds, const QColor& colour)
{
    client.core.jobs.continueTimer.start();
    client.game.CountdownSeconds = seconds;
    MainFormModel& f = Form(client);
    ShowSeconds(client, seconds, colour);
    f.Number.Visible = true;
    f.Time_Img.Visible = true;
    f.Pic1.bringToFront(f.Time_Img);
    f.Pic1.bringToFront(f.Number);
}

void CloseSettlement(Client& client)
{
    GameState& game = client.game;
    SettlementState& st = game.settle;

    // The number stops at the 16-bit maximum instead of wrapping to a negative one.
    if (client.core.HandNumber < std::numeric_limits<std::int16_t>::max()) ++client.core.HandNumber;
    HeroBoard(client).Num.add(PadLeft(QString::number(client.core.HandNumber), kHandRowWidth));
    HeroChanged(client);

    st.ResultCount = 0;

    FillScoreHeader(client);
    // In this mode the board is filled but not brought up.
    if (!client.core.AwayQuickPlay) {
        CentreScore(client);
        ShowScore(client);
    }

    client.core.table.clearSysmsg(0);
    client.core.table.addSysmsg(0, QStringLiteral("请点击【继续】按钮继续游戏！"));
    client.table.AnNiuDisabled[kReadyButton] = false;
    client.core.InHand = false;
    client.core.TablePrepared = false;
    client.core.table.clearSysmsg(1);
    client.core.table.addSysmsg(1, QStringLiteral("游戏将在15秒内开始"));

    client.core.SettlementPending = false;

    if (!client.core.launch.Spectating) StartContinueCountdown(client, kSettlementCountdownSeconds, kGreen);

    // The player's own outcome, kept by the board, chooses between the winning and the other
    // sound.
    PlaySystemSound(client, "pk", st.HandOutcome[0] > 0 ? "sys121.wav" : "sys150.wav");

    // Uses the number raised above, so the record and the history row agree.
    SaveHandRecord(client, client.core.HandNumber);

    // A deferred exit is carried out now, and EndShowState does not move on to 2.
    if (st.PluginExitDeferred) {
        if (client.items.loaded() && client.items.ExitGameDll) client.items.ExitGameDll(0);
    } else {
        st.EndShowState = 2;
    }
}

}  // namespace pexadu
