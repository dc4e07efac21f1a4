/*
 * Takes a hand's four results from the server, counts each seat once and turns the full set into
 * the settlement board. OnHandResult refuses or drops a frame, ends the play of the hand on the
 * first counted one and passes frames on to ShowSettlement; with the item plug-in loaded it holds
 * the fourth back for the end show. ShowSettlement gathers frames until four are in, then runs
 * WriteBoard, CloseSettlement and ReleaseHeldDepartures in that order. ResultCount says where the
 * next frame is stored, while ResultSeats says which seats are counted and outlasts the board,
 * until StartResultsAfresh clears both.
 */
#include "game/Settlement.h"

#include <QDebug>
#include <QStringList>
#include <cmath>
#include <limits>

#include "client/Client.h"
#include "game/Dispatcher.h"
#include "core/FrameText.h"
#include "game/OwnEcho.h"
#include "game/PlayerLeft.h"
#include "game/Seats.h"
#include "game/SettlementClose.h"
#include "social/HeroBoard.h"
#include "social/ScoreBoard.h"
#include "table/Form.h"
#include "table/Hand.h"

namespace pexadu {
namespace {

// MsgHandResult's fields.
constexpr std::size_t kRoomBase = 8;
constexpr std::size_t kCurrency = 15;
constexpr std::size_t kLevel = 16;
constexpr std::size_t kCardsHeld = 18;
constexpr std::size_t kPlace = 19;
constexpr std::size_t kFirstCard = 20;
constexpr std::size_t kCapped = 102;
constexpr std::size_t kWon = 156;
constexpr std::size_t kSubtotal = 161;
constexpr std::size_t kFinal = 177;
constexpr std::size_t kPercent = 187;

constexpr int kColourDigits = 8;
// The largest 24-bit colour, 2^24 - 1.
constexpr double kColourMax = 16777215;
// Below this bound a whole amount has at most fifteen digits, so a double holds it exactly and it
// fits a qint64.
constexpr double kExponentFrom = 1e15;

const QString kDashes = QStringLiteral("---------------------");
const QString kGold = QStringLiteral("金币");

bool Won(const GameFrame& f) { return f[kWon] == 1; }

constexpr std::uint8_t kEverySeat = 0x0F;

// With the player on bit index 1, a seat byte of 8 has index 3 and gives (3 + 4 - 1) mod 4 = 2,
// the top seat.
int SeatOfResult(const Client& client, const GameFrame& f) { return RelSeat(client, f[frame::SeatBit] & 0x0F); }
// The set is kept by relative seat: seat 2 becomes bit 4, and the four seats together make
// kEverySeat.
std::uint8_t SeatBitOfResult(const Client& client, const GameFrame& f)
{
    return static_cast<std::uint8_t>(1u << SeatOfResult(client, f));
}

// A text read as a whole number, as the board reads its multiple; nothing when it is none.
std::optional<double> WholeNumber(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return std::nearbyint(v);
}

// The plug-in's board text of a seat: pieces split at "|", each ending in eight digits of a
// colour. Returns the number of pieces added.
int AddPluginText(BoardList& list, const QString& text)
{
    // split keeps empty pieces and each piece adds one line, so the count returned is what the
    // caller needs to level the lists.
    const QStringList pieces = text.split(QLatin1Char('|'));
    for (const QString& piece : pieces) {
        // A piece "abc00000255" gives the tail "00000255", the colour 255 and the line "abc".
        const QString tail = piece.size() >= kColourDigits ? piece.right(kColourDigits) : piece;
        bool ok = false;
        const double colour = tail.toDouble(&ok);
        // A tail that is no number, or lies out of range, leaves the colour as it was; the piece
        // is added all the same.
        if (ok && colour >= 0 && colour <= kColourMax) list.ForeColor = static_cast<std::int32_t>(std::nearbyint(colour));
        list.add(piece.size() >= kColourDigits ? piece.left(piece.size() - kColourDigits) : piece);
    }
    return static_cast<int>(pieces.size());
}

// Needs all four ResultFrames filled, since it walks the whole array. The lists are built by
// appending, in passes: opening gold, room base and plug-in text for every seat, then one result
// block per frame. Totals, outcomes and player gold are moved in the same last pass, so a second
// call for one hand would count it twice.
void WriteBoard(Client& client, const GameFrame& completing)
{
    GameState& game = client.game;
    SettlementState& st = game.settle;
    MainFormModel& f = Form(client);
    ScoreBoardModel& score = ScoreBoard(client);
    HeroBoardModel& hero = HeroBoard(client);

    for (int k = 0; k <= 2; ++k) f.shanImage[k].Visible = false;
    for (int s : {1, 2, 3, 0}) f.Speak[s].Visible = false;

    // The Cash captions still show the gold from before this hand; the result pass below
    // overwrites them, so they must be read first.
    for (std::size_t s = 0; s < 4; ++s) {
        BoardList& list = score.State[s];
        list.add(QStringLiteral("初始：") + f.Cash[static_cast<int>(s)].Caption);
        list.add(QString());
    }

    // The room base is taken from the completing frame alone and printed for all four seats.
    const auto roomBase = static_cast<std::int32_t>(frame::readBigEndian32(completing, kRoomBase));
    std::array<double, 4> bonus{};
    std::array<int, 4> itemLines{};
    int mostItemLines = 0;
    for (std::size_t s = 0; s < 4; ++s) {
        BoardList& list = score.State[s];
        list.add(QStringLiteral("房间底金：") + QString::number(roomBase) + kGold);
        list.add(QString());
        list.ForeColor = kColourBlack;
        if (!st.PropBoardTexts[s].isEmpty()) {
            // If seat 0 adds 3 lines here and the others none, the others get 3 blank lines in the
            // loop below.
            itemLines[s] = AddPluginText(list, st.PropBoardTexts[s]);
            mostItemLines = std::max(mostItemLines, itemLines[s]);
            // The bonus moves into a local and its source is zeroed along with the text, so it
            // cannot be paid again on a later board. A seat without text keeps a bonus of 0.
            bonus[s] = st.PropBonusGold[s];
            st.PropBonusGold[s] = 0;
            st.PropBoardTexts[s].clear();
            for (auto& row : st.PropPrizes)
                for (QString& prize : row) prize.clear();
        }
    }
    // The result blocks of the four lists start on the same line.
    for (std::size_t s = 0; s < 4; ++s)
        for (int k = itemLines[s]; k < mostItemLines; ++k) score.State[s].add(QString());

    for (ControlArray* column : {&f.Dianpai0, &f.Dianpai1, &f.Dianpai2, &f.Dianpai3})
        for (int i = 0; i < column->size(); ++i) (*column)[i].Visible = false;

    const std::optional<double> multiple = WholeNumber(game.WealthMultipleText);
    // This flag only decides whether the subtotal block is printed; the multiplication further
    // down depends on the multiple alone.
    const bool wealth = multiple && *multiple != 0 && game.isWealthMutiple != 0;

    for (const GameFrame& r : st.ResultFrames) {
        const int s = RelSeat(client, r[frame::SeatBit] & 0x0F);
        const auto si = static_cast<std::size_t>(s);
        BoardList& list = score.State[si];
        list.add(QString());

        // The player's own cards are left alone; the other three seats take their remaining cards
        // from the frame.
        if (s != 0) {
            PlayerState& seat = client.table.custom[si];
            // The cap keeps the loop inside Cards whatever the byte says. Card codes are
            // little-endian, unlike the room base; the third card, j = 2, starts at byte 28.
            const int n = std::min<int>(r[kCardsHeld], kCardSlots);
            seat.CardCount = static_cast<std::int16_t>(n);
            for (int j = 0; j < n; ++j)
                seat.Cards[static_cast<std::size_t>(j)].Code =
                    static_cast<std::int32_t>(frame::readLittleEndian32(r, kFirstCard + 4 * static_cast<std::size_t>(j)));
            if (n >= 1) SortAndShowHand(client, static_cast<std::int16_t>(s), static_cast<std::int16_t>(n));
        }

        list.add(QString());
        list.add(QStringLiteral("  第") + QString::number(r[kPlace]) + QStringLiteral("名"));
        list.add(QString());

        // The losing line widens the balance to 64 bits before negating it, because the lowest
        // 32-bit value has no positive counterpart.
        const std::int32_t balance = game.CardBalance[si];
        if (balance > 0)
            list.add(QStringLiteral("  赢") + QString::number(balance) + QStringLiteral("张"));
        else if (balance == 0)
            list.add(QStringLiteral("    平"));
        else
            list.add(QStringLiteral("  输") + QString::number(-static_cast<std::int64_t>(balance)) + QStringLiteral("张"));

        // The frame carries amounts without a sign. The minus is printed by hand: the subtotal
        // takes it from the place, the total and the final amount from the won flag.
        double T = ReadAmount(r, kSubtotal);
        if (wealth) {
            list.add(kDashes);
            if (r[kPlace] == 1)
                list.add(QStringLiteral("小计： ") + FormatAmount(T) + kGold);
            else if (T != 0)
                list.add(QStringLiteral("小计：- ") + FormatAmount(T) + kGold);
            else
                list.add(QStringLiteral("小计：") + FormatAmount(T) + kGold);
            list.add(QStringLiteral("财富加倍 ×") + game.WealthMultipleText);
            list.add(kDashes);
        }
        // T is only printed: a subtotal of 500 with a multiple of 2 shows a total of 1000. Gold
        // and running totals move by the final amount, which is read separately below.
        if (multiple) T *= *multiple;

        const bool won = Won(r);
        list.add(QString());
        if (won)
            list.add(QStringLiteral("总分：") + FormatAmount(T) + kGold);
        else if (T != 0)
            list.add(QStringLiteral("总分：- ") + FormatAmount(T) + kGold);
        else
            list.add(QStringLiteral("总分： ") + FormatAmount(T) + kGold);

        // A line is added with or without the cap, so the blocks of the four lists stay level.
        list.add(won && game.isWealthMutiple != 0 && r[kCapped] != 0 ? QStringLiteral("    金币封顶") : QString());

        double F = ReadAmount(r, kFinal);
        const int percent = r[kPercent];
        list.add(QString());
        // Lists 4 to 7 repeat just the final line of seats 0 to 3.
        BoardList& shortList = score.State[si + 4];
        if (won) {
            // The plug-in's bonus goes to a winner only, and before anything uses F: 900 with a
            // bonus of 100 gives 1000 on the board, in the Hero row, the running total and the
            // gold.
            F += bonus[si];
            if (game.SettleNoteAlone == 0)
                list.add(game.SettleNote + QString::number(percent) + QStringLiteral("%"));
            else if (game.SettleNoteAlone == 1)
                list.add(game.SettleNote);
            const QString line = QStringLiteral("最终分：") + FormatAmount(F) + kGold;
            list.add(line);
            shortList.add(line);
            hero.Grade[si].add(FormatAmount(F));
            st.RunningTotals[si] += F;
        } else {
            // This blank stands where a winner's note goes, so the final lines match.
            list.add(QString());
            const QString line = F != 0 ? QStringLiteral("最终分：- ") + FormatAmount(F) + kGold
                                        : QStringLiteral("最终分： ") + FormatAmount(F) + kGold;
            list.add(line);
            shortList.add(line);
            hero.Grade[si].add(F != 0 ? QStringLiteral("-") + FormatAmount(F) : FormatAmount(F));
            // F is a magnitude, so a loss is subtracted: a total of 1000 after losing 300 becomes
            // 700.
            st.RunningTotals[si] -= F;
        }
        hero.sunScore[si] = FormatAmount(st.RunningTotals[si]);
        st.HandOutcome[si] = won ? 1 : 0;

        PlayerInfo& info = game.UserInfo[si];
        if (won) {
            // The counter stays at its maximum, since stepping past it would be signed overflow.
            if (info.Wins < std::numeric_limits<std::int32_t>::max()) ++info.Wins;
            info.Gold += F;
        } else {
            if (info.Losses < std::numeric_limits<std::int32_t>::max()) ++info.Losses;
            info.Gold -= F;
        }
        // Gold stops at zero while the running total may go negative: losing 300 with 200 left
        // shows 0 gold but takes the full 300 off the total.
        if (info.Gold < 0) info.Gold = 0;

        const int level = r[kLevel];
        // A level outside 1 to 40 has no name, and the label keeps its caption.
        if (level >= 1 && level <= 40) {
            f.Level[s].setCaption(LevelNames()[static_cast<std::size_t>(level - 1)]);
            f.Pic1.bringToFront(f.Level[s]);
        }
        f.Cash[s].setCaption(FormatAmount(info.Gold) + (r[kCurrency] == 1 ? kGold : QStringLiteral("金条")));
    }
    ScoreChanged(client);
    HeroChanged(client);
}

}  // namespace

// The table is built on the first call and lives as long as the program, so the reference stays
// valid. Index it with level - 1.
const std::array<QString, 40>& LevelNames()
{
    static const std::array<QString, 40> names = [] {
        const char16_t* const digits[] = {u"", u"一", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九"};
        std::array<QString, 40> out;
        for (int level = 1; level <= 40; ++level) {
            const int tens = level / 10;
            const int ones = level % 10;
            QString n;
            // The leading digit is written from twenty on, and a zero unit adds nothing: 10 gives
            // "第十级", 15 "第十五级", 20 "第二十级" and 35 "第三十五级".
            if (tens >= 2) n += QString::fromUtf16(digits[tens]);
            if (tens >= 1) n += QStringLiteral("十");
            n += QString::fromUtf16(digits[ones]);
            out[static_cast<std::size_t>(level - 1)] = QStringLiteral("第") + n + QStringLiteral("级");
        }
        return out;
    }();
    return names;
}

// Formats the magnitude and puts the sign in front at the end, so a negative zero prints as "0".
QString FormatAmount(double value)
{
    const double a = std::fabs(value);
    QString digits;
    // Infinity and NaN are taken out first, because converting them to an integer below would be
    // undefined.
    if (!std::isfinite(a)) {
        digits = QString::number(a);
    } else if (a >= kExponentFrom) {
        // "1.23456789012346E+15": fifteen significant digits, trailing zeros dropped.
        digits = QString::number(a, 'E', 14);
        // 1.5e15 arrives as "1.50000000000000E+15"; the mantissa is cut off, trimmed to "1.5" and
        // joined again as "1.5E+15".
        const qsizetype e = digits.indexOf(QLatin1Char('E'));
        QString mantissa = digits.left(e);
        while (mantissa.endsWith(QLatin1Char('0'))) mantissa.chop(1);
        // 2e15 is trimmed down to "2.", so the bare point goes too, giving "2E+15".
        if (mantissa.endsWith(QLatin1Char('.'))) mantissa.chop(1);
        digits = mantissa + digits.mid(e);
    } else if (a == std::floor(a)) {
        digits = QString::number(static_cast<qint64>(a));
    } else {
        digits = QString::number(a, 'g', 15);
    }
    return value < 0 ? QStringLiteral("-") + digits : digits;
}

// Makes the same tests as OnHandResult without throwing, logging or changing anything; the two
// must be kept in step. A complete set has every bit set, so it refuses any further frame.
bool CountsResult(const Client& client, const GameFrame& frame)
{
    return frame[kCardsHeld] <= kCardSlots && (client.game.settle.ResultSeats & SeatBitOfResult(client, frame)) == 0;
}

bool HandResultsBegun(const Client& client) { return client.game.settle.ResultSeats != 0; }

void OnHandResult(Client& client, GameFrame& frame)
{
    // Checked before anything changes, so a bad frame is not counted into the set. The seat
    // byte needs no check: every value maps to a seat.
    if (frame[kCardsHeld] > kCardSlots) throw BadFrame("hand result: more cards than a seat holds");

    GameState& game = client.game;
    CoreState& core = client.core;
    SettlementState& st = game.settle;
    // A server sends a set again after a reconnect, whole or in part: each seat's result counts
    // once, so the set closes with every seat's own, and a closed set is not settled again.
    const std::uint8_t seat = SeatBitOfResult(client, frame);
    // The next test would drop this frame as well, as every bit is set; this one only gives the
    // log its own wording.
    if (st.ResultSeats == kEverySeat) {
        qWarning("hand result of seat %d dropped: the hand's four results are in", SeatOfResult(client, frame));
        return;
    }
    if ((st.ResultSeats & seat) != 0) {
        qWarning("hand result of seat %d dropped: that seat's result of the hand is in", SeatOfResult(client, frame));
        return;
    }
    // Must be read before the bit is set, or no result would count as the first.
    const bool first = st.ResultSeats == 0;
    st.ResultSeats |= seat;
    // The hand is over for the player: nothing of its turn or its moves may go out or come back.
    if (first) EndMovesOfHand(client);
    // Done once per settlement, so a later result of the set does not wipe what these two frames
    // have taken in meanwhile.
    if (!client.core.SettlementPending) {
        core.HoldCigarette = true;
        core.HoldRendered = true;
        core.HeldCigaretteFrame.fill(0);
        core.HeldRenderedFrame.fill(0);
        client.core.SettlementPending = true;
    }
    MainFormModel& f = Form(client);
    f.Time_Img.Visible = false;
    f.Number.Visible = false;
    core.jobs.turnTimer.stop();
    core.jobs.turnTimer.ticks = 0;
    // WriteBoard only appends, so the lists have to be emptied before it runs.
    ClearScoreLists(client);

    // Without the plug-in every result goes straight on. With it, counts 1, 2 and 3 go on and the
    // fourth takes the last branch.
    if (!client.items.loaded()) {
        ShowSettlement(client, frame);
    } else if (++st.EndShowHandCount < kResultsPerHand) {
        ShowSettlement(client, frame);
    } else {
        // The result is kept, and the frame's own work done, before the plug-in is called:
        // whatever the call does, this result is the one shown and recorded.
        st.HeldResultFrame = frame;
        st.EndShowHandCount = 0;
        st.EndShowState = 1;
        client.items.PluginResultPending = true;
        // Leftovers of an earlier end show are emptied before the call, so they cannot reach this
        // hand's board.
        st.PropBonusGold.fill(0);
        for (QString& t : st.PropBoardTexts) t.clear();
        for (auto& row : st.PropPrizes)
            for (QString& p : row) p.clear();
        // Repeated here because this branch returns before the reset at the end.
        client.core.UserInfoCount = 0;
        st.seams.pluginInitShowEnd();
        return;
    }
    client.core.UserInfoCount = 0;
}

void ShowSettlement(Client& client, const GameFrame& frame)
{
    SettlementState& st = client.game.settle;
    // A count outside 0 to 3 would index past the array, so collecting starts over.
    if (st.ResultCount < 0 || st.ResultCount >= kResultsPerHand) st.ResultCount = 0;
    st.ResultFrames[static_cast<std::size_t>(st.ResultCount)] = frame;
    ++st.ResultCount;
    if (st.ResultCount < kResultsPerHand) return;
    // The board comes first because CloseSettlement picks its sound from the HandOutcome written
    // there. CloseSettlement also clears SettlementPending, which has to be off before the
    // departures are released.
    WriteBoard(client, frame);
    CloseSettlement(client);
    // The board is written: the departures that waited for it are handled now.
    ReleaseHeldDepartures(client);
}

// RunningTotals are left untouched, as they run on from hand to hand.
void StartResultsAfresh(Client& client)
{
    SettlementState& st = client.game.settle;
    st.ResultCount = 0;
    st.ResultSeats = 0;
    for (GameFrame& r : st.ResultFrames) r.fill(0);
    st.EndShowHandCount = 0;
    st.HandOutcome.fill(0);
    // Cleared before the release, since departures are held back while it is set.
    client.core.SettlementPending = false;
    ReleaseHeldDepartures(client);
}

void SettlementToIdle(Client& client)
{
    SettlementState& st = client.game.settle;
    // Emptied before StartResultsAfresh, which would otherwise handle these departures instead of
    // dropping them.
    st.HeldDepartures.clear();
    // A result held for the item plug-in's end show goes with the results it completes.
    client.items.PluginResultPending = false;
    client.items.ScoreInfoExpected = false;
    client.items.ResultInBoxPhase = false;
    StartResultsAfresh(client);
    st.RunningTotals.fill(0);
    ClearScore(client);
    ClearHero(client);
}

}  // namespace pexadu
