/*
 * Runs the box phase as a chain of short steps that share ItemState; none of them waits.
 * PlayBaoXiang lays out the boxes and starts the countdown, and a click or the countdown's end
 * leads to OpenTreasureBoxes, which queues flights to the centre. One picture flies at a time, and
 * FlightsThen names what runs when the queue is empty: first the count-up on TimerProp, later,
 * after the prizes have flown out, the held result. ResultInBoxPhase tells whether the phase still
 * has its held result; steps test it again after plug-in calls, which may end the phase beneath
 * them.
 */
#include "items/TreasureBoxes.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "client/Client.h"
#include "core/TextHelpers.h"
#include "game/Settlement.h"
#include "items/ItemBridge.h"
#include "platform/EventLoop.h"
#include "platform/Gbk.h"
#include "social/PostLine.h"
#include "social/Talk.h"
#include "table/Form.h"
#include "table/MainFormModel.h"

namespace pexadu {
namespace {

// Box images are numbered in groups of this size: group g holds images 5g to 5g + 4, so three
// groups take 0 to 14.
constexpr int kBoxesPerSeat = 5;
constexpr std::int16_t kCountdownStart = 5;
// BoxCountdownJob takes this many of its calls as one count of the number on the label.
constexpr std::int16_t kTicksPerSecond = 20;
// The first move is made at take-off and four more on timer ticks; the fifth tick ends the flight,
// so one flight lasts about 5 × 37 = 185 ms.
constexpr int kFlightSteps = 5;
constexpr std::int16_t kFlightPauseMs = 37;
// Pixels for each column that TextDisplayWidth counts: a two-column character takes 28.
constexpr int kCharWidth = 14;
const QString kOwnCaption = QStringLiteral("请选择一个宝箱打开");
const QString kOthersFirstCaption = QStringLiteral("请等待其他玩家打开宝箱");
const QString kOthersCaption = QStringLiteral("请等待玩家打开宝箱");
const QString kLineBreak = QStringLiteral("\r\n");
const QString kGold = QStringLiteral("金币");
// The prize pieces of a seat that are shown; a plug-in that sends more has them cut.
constexpr qsizetype kPiecesMax = 16;

// Splitting an empty text gives one empty piece, not none, so callers test for an empty text
// first.
QStringList Pieces(const QString& joined)
{
    QStringList pieces = joined.split(QLatin1Char('|'));
    if (pieces.size() > kPiecesMax) pieces.resize(kPiecesMax);
    return pieces;
}

// A picture from the plug-in, refused from its header when it is far larger than a box or a
// prize could be shown, before anything is decoded.
constexpr int kMaxPictureSide = 1024;

QImage Picture(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty() || bytes.size() > std::size_t(std::numeric_limits<int>::max())) return QImage();
    // fromRawData copies nothing: the array points into bytes, which has to outlive the reader. It
    // does, since the image is decoded before the function returns.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A format that cannot tell its size ahead of decoding gives an invalid size and is refused
    // too.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return QImage();
    QImage image = reader.read();
    // A failed read gives a null image, whose size differs from the announced one, so this one
    // comparison refuses both a failure and a picture that does not match its header.
    return image.size() == size ? image : QImage();
}

SettlementState& Settle(Client& client) { return client.game.settle; }

// Row 0 holds the text put before a seat's gold, row 1 its prize pieces joined by '|'; either one
// is enough.
bool HasPrize(Client& client, int seat)
{
    const auto s = static_cast<std::size_t>(seat);
    return !Settle(client).PropPrizes[0][s].isEmpty() || !Settle(client).PropPrizes[1][s].isEmpty();
}

// 0 to 4; 0 and 4 half as often as the others.
std::int16_t RandomBox(Client& client)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // The draw from [0, 4) is rounded to the nearest whole number: below 0.5 gives 0, 0.5 to 1.5
    // gives 1, above 3.5 gives 4. The two end boxes so get an eighth of the draws each and the
    // three others a quarter.
    return static_cast<std::int16_t>(std::nearbyint(unit(client.items.Random) * 4));
}

// A tie goes to the even neighbour in the default rounding mode: 37.5 gives 38, and 38.5 gives 38
// too.
int HalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// A decimal in its shortest form: whole numbers without a point.
QString Shortest(double v)
{
    // Infinity and NaN fail the first test and values from 10^15 up the last, so the cast is made
    // only for numbers that 64 bits hold. 1250.0 gives "1250"; 12.5 falls through and gives
    // "12.5".
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(static_cast<qint64>(v));
    return QString::number(v, 'g', 15);
}

// A box without an image control is skipped here, and TakeOff later drops its flight in the same
// way. Callers pass enabled as true just for the own seat's boxes.
void PlaceBox(Client& client, int k, bool enabled)
{
    MainFormModel& f = Form(client);
    Control* box = f.ImgProp.get(k);
    if (!box) return;
    const ItemPluginBoxes& b = client.items.Boxes;
    box->setStretch(true);
    box->Left = static_cast<float>(b.boxPositions[static_cast<std::size_t>(k)][0]);
    box->Top = static_cast<float>(b.boxPositions[static_cast<std::size_t>(k)][1]);
    box->Width = static_cast<float>(b.boxSize[0]);
    box->Height = static_cast<float>(b.boxSize[1]);
    box->setPicture(client.items.BoxImage);
    box->Visible = true;
    box->Enabled = enabled;
    f.Pic1.bringToFront(*box);
}

void SetCaption(Client& client, const QString& caption)
{
    // The caption is copied because replace changes a string in place; the line break becomes a
    // space so that the log entry stays on one line.
    std::fprintf(stderr, "boxes: caption %s\n", QString(caption).replace(kLineBreak, " ").toUtf8().constData());
    Control& label = Form(client).LbProp;
    label.setCaption(caption);
}

bool Running(Client& client) { return client.items.Prop_GameDllState == 2; }

// The gold a count-up step shows, rounded half to even; plug-in gold is kept within 10^15, so
// it fits 64 bits.
QString WholeGold(double v) { return QString::number(static_cast<qint64>(std::nearbyint(v))); }

void ShowHeldAfterBoxes(Client& client)
{
    // The flag goes down before the result is shown, so from here on OpenTreasureBoxes refuses to
    // open and the count-up and countdown end at their next tick.
    client.items.ResultInBoxPhase = false;
    ShowSettlement(client, client.game.settle.HeldResultFrame);
    if (client.items.loaded()) PluginInitShowNextAfterResult(client);
}

// The picture in the air takes its next of the five steps.
void FlightMove(ItemState& items, Control& picture)
{
    ++items.FlightStep;
    // The position is worked out from the start and the step number, not added to the last
    // position, so rounding does not pile up. From 100 with 20 a step the picture stands at 120,
    // 140, 160, 180 and 200.
    picture.Left = items.FlightFrom[0] + static_cast<float>(items.FlightStep) * items.FlightStepBy[0];
    picture.Top = items.FlightFrom[1] + static_cast<float>(items.FlightStep) * items.FlightStepBy[1];
}

// The first queued flight takes off: the box leaves its group (or the prize appears at the
// centre) and makes its first move at once; the timer makes the others. False when its picture
// is not there, so it cannot fly.
bool TakeOff(Client& client)
{
    ItemState& items = client.items;
    const BoxFlight flight = items.Flights.front();
    MainFormModel& f = Form(client);
    Control* image = f.ImgProp.get(flight.box);
    if (!image || !items.TimerFlight) return false;
    const ItemPluginBoxes& b = items.Boxes;
    float x1 = 0;
    float y1 = 0;
    if (flight.toCentre) {
        image->Enabled = false;
        // Integer division finds the first box of the picked one's group: box 7 gives 5, so 5 to 9
        // are gone through. Other groups stay on the table, as their own flights may still be
        // queued.
        const int first = flight.box / kBoxesPerSeat * kBoxesPerSeat;
        for (int k = first; k < first + kBoxesPerSeat; ++k) {
            Control* other = f.ImgProp.get(k);
            if (other && k != flight.box && other->Visible) {
                other->Visible = false;
                other->Enabled = false;
            }
        }
        // The target is a top left corner, so half the size comes off the centre: centre 400 and
        // width 75 give 400 - 38 = 362.
        x1 = static_cast<float>(b.boxCentre[0] - HalfEven(b.boxSize[0] / 2.0));
        y1 = static_cast<float>(b.boxCentre[1] - HalfEven(b.boxSize[1] / 2.0));
    } else {
        // The prize flies in the image control of the picked box. Its size and place are set
        // before FlightFrom is read below; otherwise the flight would start from where the box was
        // last.
        image->setStretch(true);
        image->Width = static_cast<float>(b.prizeSize[0]);
        image->Height = static_cast<float>(b.prizeSize[1]);
        image->Left = static_cast<float>(b.boxCentre[0] - HalfEven(b.prizeSize[0] / 2.0));
        image->Top = static_cast<float>(b.boxCentre[1] - HalfEven(b.prizeSize[1] / 2.0));
        image->setPicture(items.PrizeImage);
        image->Visible = true;
        const auto s = static_cast<std::size_t>(std::clamp<int>(flight.seat, 0, 3));
        x1 = static_cast<float>(b.seatPositions[s][0]);
        y1 = static_cast<float>(b.seatPositions[s][1]);
    }
    items.FlightFrom = {image->Left, image->Top};
    items.FlightStepBy = {(x1 - image->Left) / kFlightSteps, (y1 - image->Top) / kFlightSteps};
    items.FlightStep = 0;
    FlightMove(items, *image);
    items.TimerFlight->setInterval(kFlightPauseMs);
    items.TimerFlight->setEnabled(true);
    return true;
}

void BoxesOpened(Client& client);

// The next queued flight, or, when none is left, what follows the flights.
void NextFlight(Client& client)
{
    ItemState& items = client.items;
    // A flight whose picture is missing is dropped and the next one tried, so a missing control
    // cannot stall the phase. An empty queue falls straight through to what follows.
    while (!items.Flights.empty()) {
        if (TakeOff(client)) return;
        items.Flights.erase(items.Flights.begin());
    }
    // FlightsThen is emptied before the follow-up runs, so it runs once even if a call made from
    // it comes back here.
    const AfterFlights then = std::exchange(items.FlightsThen, AfterFlights::Nothing);
    // The return to idle drops the held result, and the phase with it.
    if (!items.ResultInBoxPhase) return;
    switch (then) {
    case AfterFlights::OpenBoxes: BoxesOpened(client); break;
    case AfterFlights::ShowResult: ShowHeldAfterBoxes(client); break;
    case AfterFlights::Nothing: break;
    }
}

void Fly(Client& client, std::vector<BoxFlight> flights, AfterFlights then)
{
    // The queue and its follow-up are both set before NextFlight, which may run the follow-up
    // within this very call when nothing can fly.
    ItemState& items = client.items;
    items.Flights = std::move(flights);
    items.FlightsThen = then;
    NextFlight(client);
}

// The rest of the opening, once the picked boxes have reached the centre: they vanish, the
// plug-in shows its animation and the prize gold starts counting up.
void BoxesOpened(Client& client)
{
    ItemState& items = client.items;
    MainFormModel& f = Form(client);
    for (std::int16_t pick : items.BoxPicks)
        if (Control* image = f.ImgProp.get(pick)) {
            image->Visible = false;
            image->Enabled = false;
        }
    if (Running(client)) PluginShowGif(client, true);
    // A failing call has stopped the plug-in, and the stop has shown the result.
    if (!items.ResultInBoxPhase || !items.TimerProp) return;

    // The plug-in is expected to give at least 1 ms and one step; anything less counts as that.
    items.TimerProp->setInterval(std::max<int>(items.Boxes.countUpTiming[0], 1));
    items.CountUpStep = 0;
    items.CountUpRunning = true;
    // TimerProp also times the item label; with this flag down the timer counts as the count-up's,
    // and StopBoxPhase may switch it off.
    items.LabelTimerOn = false;
    // ShowPrizeText divides the gold by this number, so it has to be set, and above zero, before
    // the layout call below.
    items.CountUpSteps = std::max<std::int16_t>(items.Boxes.countUpTiming[1], 1);
    ShowPrizeText(client, -1);
    items.TimerProp->setEnabled(true);
}

}  // namespace

std::int16_t TextDisplayWidth(const QString& text)
{
    // toUcs4 joins surrogate pairs, so a character beyond 16 bits counts once. Two Chinese
    // characters and two digits give 2 + 2 + 1 + 1 = 6. The sum is capped to fit the 16-bit
    // result.
    int width = 0;
    for (const char32_t c : text.toUcs4()) width += gbkWidth(c) == 2 ? 2 : 1;
    return static_cast<std::int16_t>(std::min(width, 32767));
}

void PlayBaoXiang(Client& client)
{
    std::fprintf(stderr, "boxes: phase\n");
    ItemState& items = client.items;
    MainFormModel& f = Form(client);
    SetCaption(client, QString());
    // -1 stands for no pick. Slots 1 to 3 are drawn below, slot 0 is filled on opening, and
    // CountUpTick tells the own opening from the others' by slot 0.
    items.BoxPicks.fill(-1);
    items.BoxImage = Picture(items.Boxes.boxPicture);
    items.PrizeImage = Picture(items.Boxes.prizePicture);

    QString t;
    // An own prize comes first: then just the five own boxes are laid out, and prizes of the other
    // seats appear in the prize text alone.
    if (HasPrize(client, 0)) {
        for (int k = 0; k < kBoxesPerSeat; ++k) PlaceBox(client, k, true);
        t = kOwnCaption;
    } else if (HasPrize(client, 1) || HasPrize(client, 2) || HasPrize(client, 3)) {
        // Groups go in seat order to the seats that have a prize. If these are seats 1 and 3, seat
        // 1 gets boxes 0 to 4 and seat 3 gets 5 to 9, where a draw of 2 picks box 5 + 2 = 7.
        int group = 0;
        for (int j = 1; j <= 3; ++j) {
            if (!HasPrize(client, j)) continue;
            for (int k = group * kBoxesPerSeat; k < (group + 1) * kBoxesPerSeat; ++k) PlaceBox(client, k, false);
            items.BoxPicks[static_cast<std::size_t>(j)] = static_cast<std::int16_t>(group * kBoxesPerSeat + RandomBox(client));
            ++group;
        }
        t = kOthersFirstCaption;
    } else {
        ShowSettlement(client, client.game.settle.HeldResultFrame);
        if (items.loaded()) PluginInitShowNextAfterResult(client);
        return;
    }

    const int w = TextDisplayWidth(t);
    Control& label = f.LbProp;
    label.Alignment = TextAlign::Center;
    label.setCaption(t + kLineBreak + QStringLiteral("5"));
    label.Width = static_cast<float>(kCharWidth * w);
    label.Height = 50;
    // 7 is half of kCharWidth, so the label is centred on labelPosition[0]: the own caption's 18
    // columns make it 252 wide, starting 126 to the left. The countdown does not set the width
    // again; its captions are no longer than the one measured here.
    label.Left = static_cast<float>(items.Boxes.labelPosition[0] - 7 * w);
    label.Top = static_cast<float>(items.Boxes.labelPosition[1]);
    label.ForeColor = QColor(255, 0, 0);
    label.Visible = true;
    f.Pic1.bringToFront(label);

    items.LabelTimerOn = false;
    items.ResultInBoxPhase = true;
    items.BoxPhase = true;
    items.BoxTicks = 0;
    items.BoxCountdown = kCountdownStart;
}

// The own seat has until 0, which is five counts or 100 calls, and then a random box is opened for
// it. The others' boxes open at 2, after three counts or 60 calls.
void BoxCountdownJob(Client& client)
{
    ItemState& items = client.items;
    // The return to idle has dropped the result the phase was for.
    if (!items.ResultInBoxPhase) {
        items.BoxPhase = false;
        return;
    }
    if (++items.BoxTicks < kTicksPerSecond) return;
    items.BoxTicks = 0;
    --items.BoxCountdown;
    SettlementState& st = Settle(client);
    // The click has already opened the box, so the countdown just ends. This is noticed at the
    // next full count; until then BoxClicked keeps further clicks out.
    if (items.BoxClicked) {
        items.BoxPhase = false;
    } else if (st.PropBonusGold[0] > 0 || !st.PropPrizes[1][0].isEmpty()) {
        SetCaption(client, kOwnCaption + kLineBreak + QString::number(items.BoxCountdown));
        if (items.BoxCountdown < 1) {
            items.BoxPhase = false;
            OpenTreasureBoxes(client, RandomBox(client));
        }
    } else {
        SetCaption(client, kOthersCaption + kLineBreak + QString::number(items.BoxCountdown));
        if (items.BoxCountdown <= 2) {
            items.BoxPhase = false;
            OpenTreasureBoxes(client, -1);
        }
    }
}

void BoxClick(Client& client, std::int16_t index)
{
    std::fprintf(stderr, "boxes: click %d\n", index);
    ItemState& items = client.items;
    if (Running(client)) {
        // Only while the boxes wait for the pick: once opened, nothing more opens.
        if (items.BoxClicked || !items.BoxPhase) return;
        items.BoxClicked = true;
        OpenTreasureBoxes(client, index);
        return;
    }
    // No picture is destroyed in flight: the flights end first, and the phase goes on.
    EndBoxFlightsNow(client);
    MainFormModel& f = Form(client);
    // Image 0 is kept and hidden, while those from 1 up are destroyed; this is why code that
    // fetches a box image by get tests it for null.
    f.ImgProp.destroyFrom(1);
    f.ImgProp[0].Visible = false;
    f.ImgProp[0].Enabled = false;
}

void OpenTreasureBoxes(Client& client, std::int16_t box)
{
    std::fprintf(stderr, "boxes: open %d\n", box);
    ItemState& items = client.items;
    // One opening per phase, and none once the phase has ended.
    if (!items.ResultInBoxPhase || !items.Flights.empty() || items.CountUpRunning) return;
    std::vector<BoxFlight> flights;
    if (box == -1) {
        // The picks fly one after another in seat order, and a seat still at -1 gets no flight.
        // The seat field can stay 0 here, since TakeOff reads it only for flights away from the
        // centre.
        for (std::size_t j = 1; j <= 3; ++j)
            if (items.BoxPicks[j] != -1) flights.push_back({items.BoxPicks[j], true, 0});
    } else {
        items.BoxPicks[0] = box;
        flights.push_back({box, true, 0});
    }
    Fly(client, std::move(flights), AfterFlights::OpenBoxes);
}

void CountUpTick(Client& client)
{
    ItemState& items = client.items;
    // The return to idle has dropped the result the phase was for.
    if (!items.ResultInBoxPhase) {
        items.CountUpRunning = false;
        items.CountUpStep = 0;
        return;
    }
    ++items.CountUpStep;
    // With four steps, ticks 1 to 3 show a running amount and the fourth writes the final text;
    // with one step the first tick is already the final one.
    if (items.CountUpStep < items.CountUpSteps) {
        ShowPrizeText(client, items.CountUpStep);
        items.TimerProp->setEnabled(true);
        return;
    }
    items.CountUpRunning = false;
    items.CountUpStep = 0;
    ShowPrizeText(client, items.CountUpSteps);
    if (items.loaded()) PluginShowGif(client, false);
    // A failing call has stopped the plug-in, and the stop has shown the result.
    if (!items.ResultInBoxPhase) return;
    std::vector<BoxFlight> flights;
    // An own pick sends one prize to seat 0; without it, each other seat with a pick gets a flight
    // of its own.
    if (items.BoxPicks[0] != -1) {
        flights.push_back({items.BoxPicks[0], false, 0});
    } else {
        for (std::size_t j = 1; j <= 3; ++j)
            if (items.BoxPicks[j] != -1) flights.push_back({items.BoxPicks[j], false, static_cast<std::int16_t>(j)});
    }
    Fly(client, std::move(flights), AfterFlights::ShowResult);
}

void BoxFlightTick(Client& client)
{
    ItemState& items = client.items;
    if (items.Flights.empty()) {
        items.TimerFlight->setEnabled(false);
        return;
    }
    const BoxFlight flight = items.Flights.front();
    Control* picture = Form(client).ImgProp.get(flight.box);
    // A picture that no longer exists cannot move, so its flight ends at this tick instead of
    // waiting for the fifth move.
    if (picture && items.FlightStep < kFlightSteps) {
        FlightMove(items, *picture);
        return;
    }
    // The pause after the fifth move is over: the flight has ended.
    items.TimerFlight->setEnabled(false);
    // The finished flight leaves the queue before NextFlight looks at the front. A box vanishes on
    // reaching the centre, while a prize stays visible at its seat.
    items.Flights.erase(items.Flights.begin());
    if (picture && flight.toCentre) picture->Visible = false;
    NextFlight(client);
}

void CancelBoxFlights(Client& client)
{
    ItemState& items = client.items;
    if (items.TimerFlight) items.TimerFlight->setEnabled(false);
    items.Flights.clear();
    items.FlightStep = 0;
    items.FlightsThen = AfterFlights::Nothing;
}

void EndBoxFlightsNow(Client& client)
{
    ItemState& items = client.items;
    if (items.Flights.empty()) return;
    if (items.TimerFlight) items.TimerFlight->setEnabled(false);
    items.Flights.clear();
    items.FlightStep = 0;
    // FlightsThen was left untouched, so NextFlight finds an empty queue and runs the follow-up
    // within this call.
    NextFlight(client);
}

// ResultInBoxPhase is left as it is, since it stands for the held result and not for the steps
// stopped here.
void StopBoxPhase(Client& client)
{
    ItemState& items = client.items;
    items.BoxPhase = false;
    CancelBoxFlights(client);
    if (items.CountUpRunning) {
        items.CountUpRunning = false;
        items.CountUpStep = 0;
        // The timer is the item label's too; a label being timed keeps it.
        if (items.TimerProp && !items.LabelTimerOn) items.TimerProp->setEnabled(false);
    }
}

// The call with -1 has to come first: it sets the names, widths and amounts per step that later
// calls read. With 1000 gold and four steps each step adds 250, so steps 1 to 3 show 0, 250 and
// 500, and the final text 1000.
void ShowPrizeText(Client& client, std::int16_t step)
{
    std::fprintf(stderr, "boxes: prize text %d\n", step);
    ItemState& items = client.items;
    SettlementState& st = Settle(client);
    MainFormModel& f = Form(client);
    Control& label = f.LbProp;
    if (step == -1) {
        items.PrizeGoldStep.fill(0);
        items.PrizeGoldShown.fill(0);
        int nameWidth = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            items.PrizeNames[i] = st.PropPrizes[0][i];
            nameWidth = std::max<int>(nameWidth, TextDisplayWidth(items.PrizeNames[i]));
        }
        items.PrizeNameWidth = static_cast<std::int16_t>(nameWidth);
        int lines = 0;
        double topGold = 0;
        int pieceWidth = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            if (st.PropBonusGold[i] > 0) {
                topGold = std::max(topGold, st.PropBonusGold[i]);
                items.PrizeGoldStep[i] = static_cast<float>(st.PropBonusGold[i] / items.CountUpSteps);
                lines += 2;
            }
            if (!st.PropPrizes[1][i].isEmpty()) {
                for (const QString& piece : Pieces(st.PropPrizes[1][i])) {
                    pieceWidth = std::max<int>(pieceWidth, TextDisplayWidth(piece));
                    ++lines;
                }
            }
        }
        // The line count serves only to size the label: gold adds two and each piece one, so gold
        // with three pieces gives 5 lines and a height of 150.
        const int height = lines <= 2 ? 50 : 30 * lines;
        // The length of the largest amount; every amount is padded to it, so a line keeps its
        // length while its digits grow.
        items.PrizeGoldWidth = static_cast<std::int16_t>(topGold > 0 ? Shortest(topGold).size() : 1);
        // The wider of the gold line and the longest piece decides, with four columns added. A
        // name of 6 and gold of 5 against a piece of 8 give 14 × (11 + 4) = 210 pixels.
        const int width = items.PrizeGoldWidth + items.PrizeNameWidth > pieceWidth
                              ? kCharWidth * (items.PrizeGoldWidth + items.PrizeNameWidth + 4)
                              : kCharWidth * (pieceWidth + 4);
        label.setCaption(QString());
        label.Left = static_cast<float>(items.Boxes.labelPosition[0] - width / 2);
        label.Top = static_cast<float>(items.Boxes.labelPosition[1]);
        label.Width = static_cast<float>(width);
        label.Height = static_cast<float>(height);
        label.Alignment = TextAlign::Center;
        label.ForeColor = QColor(255, 255, 0);
        label.Visible = true;
        f.Pic1.bringToFront(label);
        return;
    }
    if (step < items.CountUpSteps) {
        QStringList lines;
        for (std::size_t i = 0; i < 4; ++i) {
            if (st.PropBonusGold[i] == 0) continue;
            lines << items.PrizeNames[i] + PadLeft(WholeGold(items.PrizeGoldShown[i]), items.PrizeGoldWidth) + kGold;
            items.PrizeGoldShown[i] += items.PrizeGoldStep[i];
        }
        label.setCaption(lines.join(kLineBreak));
        return;
    }
    QStringList lines;
    for (std::size_t i = 0; i < 4; ++i) {
        // The amount comes from the settlement and not from the running sum, whose float steps may
        // have drifted from it.
        if (st.PropBonusGold[i] != 0)
            lines << items.PrizeNames[i] + PadLeft(Shortest(st.PropBonusGold[i]), items.PrizeGoldWidth) + kGold;
        if (!st.PropPrizes[1][i].isEmpty()) lines << Pieces(st.PropPrizes[1][i]);
    }
    // The talk gets the prizes line by line, the ticker and the label the joined text.
    for (const QString& line : lines) AddTalkText(client, line);
    const QString whole = lines.join(kLineBreak);
    label.setCaption(whole);
    PutIntoTicker(client, whole);
    items.PrizeGoldStep.fill(0);
    items.PrizeGoldShown.fill(0);
}

}  // namespace pexadu
