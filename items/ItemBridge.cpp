#include "items/ItemBridge.h"

#include <QDebug>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>

#include "client/Client.h"
#include "core/Protocol.h"
#include "core/Rings.h"
#include "game/Countdowns.h"
#include "game/Dispatcher.h"
#include "game/Settlement.h"
#include "items/TreasureBoxes.h"
#include "platform/EventLoop.h"
#include "platform/ProgramEnd.h"
#include "social/PostLine.h"
#include "table/Form.h"
#include "table/MainFormModel.h"
#include "table/MainFormWindow.h"

namespace pexadu {
namespace {

constexpr std::int16_t kF1 = 112;
constexpr int kTimerPropMs = 50;
constexpr int kLastBoxImage = 14;
constexpr std::size_t kLabelGeometry = 4;
// Font sizes a label may take, in points; the plug-in's number is kept inside them.
constexpr std::int32_t kLabelFontMin = 1;
constexpr std::int32_t kLabelFontMax = 144;
// Item gold beyond this is no amount a hand can bring; it is taken as none.
constexpr double kBonusGoldLimit = 1e15;

// A failed call into the plug-in inside the dispatcher: the dispatcher's error path.
struct PluginCallFailed : BadFrame {
    explicit PluginCallFailed(const char* call) : BadFrame(std::string("item plug-in: ") + call + " failed") {}
};

std::string Utf8(const QString& s) { return s.toUtf8().toStdString(); }
QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// A call from the main loop, a timer or a window event; a failure stops the plug-in.
template <typename Call>
bool Contained(Client& client, const char* name, Call call)
{
    ItemPlugin* plugin = client.items.plugin.get();
    if (!plugin) return false;
    if (call(*plugin)) return true;
    qWarning("item plug-in: %s failed; the plug-in is stopped", name);
    ExitGameDll(client, 0);
    return false;
}

// A call made while a frame is dispatched: the frame goes down the dispatcher's error path
// (the lobby is restored, the next frame is handled as usual) and the plug-in runs on.
template <typename Call>
void Dispatched(Client& client, const char* name, Call call)
{
    ItemPlugin* plugin = client.items.plugin.get();
    if (!plugin) return;
    if (call(*plugin)) return;
    throw PluginCallFailed(name);
}

// A call of a key handler or a function button: a failure is logged and the handler goes on.
template <typename Call>
void Ignored(Client& client, const char* name, Call call)
{
    ItemPlugin* plugin = client.items.plugin.get();
    if (plugin && !call(*plugin)) qWarning("item plug-in: %s failed", name);
}

void HideLabel(MainFormModel& f)
{
    f.LbProp.setCaption(QString());
    f.LbProp.Visible = false;
}

QColor FromColourValue(std::int32_t bgr)
{
    const auto v = static_cast<std::uint32_t>(bgr);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>((v >> 16) & 0xFF));
}

TextAlign FromAlignment(std::int32_t a)
{
    switch (a) {
    case 1: return TextAlign::Right;
    case 2: return TextAlign::Center;
    default: return TextAlign::Left;
    }
}

// The plug-in's geometry kept to what a table can show: positions within the 16-bit range of
// the window's coordinates, sizes up to a few screens.
constexpr std::int32_t kPositionLimit = 32767;
constexpr std::int32_t kSizeLimit = 4096;

std::int32_t Position(std::int32_t v) { return std::clamp(v, -kPositionLimit, kPositionLimit); }
std::int32_t Size(std::int32_t v) { return std::clamp(v, 0, kSizeLimit); }

ItemPluginBoxes Clamped(ItemPluginBoxes b)
{
    for (auto& p : b.boxPositions)
        for (auto& v : p) v = Position(v);
    for (auto& p : b.seatPositions)
        for (auto& v : p) v = Position(v);
    for (auto& v : b.boxCentre) v = Position(v);
    for (auto& v : b.labelPosition) v = Position(v);
    for (auto& v : b.boxSize) v = Size(v);
    for (auto& v : b.prizeSize) v = Size(v);
    return b;
}

double BonusGold(double v) { return std::isfinite(v) && std::fabs(v) <= kBonusGoldLimit ? v : 0.0; }

void ShowHeld(Client& client)
{
    client.items.PluginResultPending = false;
    ShowSettlement(client, client.game.settle.HeldResultFrame);
}

void AfterShown(Client& client) { PluginInitShowNextAfterResult(client); }

void TakeScoreInfo(Client& client, const ItemPluginScore& score)
{
    SettlementState& st = client.game.settle;
    for (std::size_t s = 0; s < 4; ++s) {
        st.PropBoardTexts[s] = FromUtf8(score.boardTexts[s]);
        st.PropBonusGold[s] = BonusGold(score.bonusGold[s]);
        for (std::size_t row = 0; row < 2; ++row) st.PropPrizes[row][s] = FromUtf8(score.prizes[row][s]);
    }
}

// Job 8. False when the plug-in stopped on the way: the rest of the plug-in jobs wait.
bool RelayRequests(Client& client)
{
    ItemState& items = client.items;
    std::int16_t n = 0;
    if (!Contained(client, "CheckSendBuff", [&](ItemPlugin& p) { return p.CheckSendBuff(n); })) return false;
    for (int i = 0; i < n; ++i) {
        items.PluginOutKind = -1;
        if (!items.loaded()) return false;
        // The request's variables go in as the last request left them.
        ItemPluginRequest r;
        r.kind = -1;
        r.text = Utf8(items.PluginOutText);
        std::copy(items.PluginOutFrame.begin(), items.PluginOutFrame.end(), r.frame.begin());
        r.geometry = items.PluginOutGeometry;
        r.style = items.PluginOutStyle;
        if (!Contained(client, "GetSendBuff", [&](ItemPlugin& p) { return p.GetSendBuff(r); })) return false;
        items.PluginOutPicture = std::move(r.picture);
        items.PluginOutText = FromUtf8(r.text);
        std::copy(r.frame.begin(), r.frame.end(), items.PluginOutFrame.begin());
        items.PluginOutKind = r.kind;
        items.PluginOutGeometry = std::move(r.geometry);
        items.PluginOutStyle = r.style;

        switch (items.PluginOutKind) {
        case 0:
            if (!items.PluginOutText.isEmpty()) {
                ShowSystemMessage(client, items.PluginOutText);
                items.PluginOutText.clear();
            }
            break;
        case 1:
            if (!items.PluginOutText.isEmpty() && items.PluginOutGeometry.size() == kLabelGeometry) {
                ShowItemLabel(client, items.PluginOutText, items.PluginOutGeometry, items.PluginOutStyle);
                items.PluginOutText.clear();
                items.PluginOutGeometry.clear();
                items.PluginOutStyle.fill(0);
            }
            break;
        case 2: {
            GameFrame frame = items.PluginOutFrame;
            SendFrame(client, frame);
            break;
        }
        case 3:
            if (auto seat = RequestNumber(items.PluginOutText); seat && *seat >= 1 && *seat <= 3)
                items.seams.seatClick(*seat);
            break;
        case 4:
            if (auto key = RequestNumber(items.PluginOutText)) {
                if (items.seams.pic1KeyDown)
                    items.seams.pic1KeyDown(*key, 0);
                else if (*key == kF1)
                    EnterAwayMode(client);  // the table's F1, until its key handler is connected
            }
            break;
        case 5:
            if (auto seat = RequestNumber(items.PluginOutText); seat && *seat >= 0 && *seat <= 3)
                items.seams.seatHover(*seat);
            break;
        default: break;
        }
    }
    return true;
}

// Job 9. False when the treasure-box countdown waits for the next tick.
bool HeldResultJob(Client& client)
{
    ItemState& items = client.items;
    if (!items.loaded()) {
        ShowHeld(client);
        AfterShown(client);
        return false;
    }
    if (items.ScoreInfoExpected) {
        ItemPluginScore score;
        std::int16_t ready = 0;
        if (!Contained(client, "GetScoreInfo", [&](ItemPlugin& p) { return p.GetScoreInfo(score, ready); }))
            return false;
        if (ready != 1) return true;
        TakeScoreInfo(client, score);
        items.ScoreInfoExpected = false;
        items.PluginResultPending = false;
        items.BoxClicked = false;
        if (items.Prop_GameDllState == 2) {
            PlayBaoXiang(client);
        } else {
            ShowHeld(client);
            AfterShown(client);
        }
        return true;
    }
    ShowHeld(client);
    AfterShown(client);
    return true;
}

// A timer's tick: the result it may show hands departures on; a plug-in call on that way that
// fails stops the plug-in, as every failing call from a timer does, and the client goes on.
void TimerTick(Client& client, const char* what, void (*tick)(Client&))
{
    try {
        tick(client);
    } catch (const ProgramEnded&) {
        throw;
    } catch (const PluginCallFailed& failure) {
        qWarning("%s: %s; the plug-in is stopped", what, failure.what());
        ExitGameDll(client, 0);
    } catch (const std::exception& failure) {
        qWarning("%s: %s", what, failure.what());
    }
}

}  // namespace

std::optional<std::int16_t> RequestNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral(R"(^\s*([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?))"));
    double value = 0;
    const QRegularExpressionMatch m = number.match(text);
    if (m.hasMatch()) {
        bool ok = false;
        value = m.captured(1).toDouble(&ok);
        if (!ok) return std::nullopt;
    }
    if (!std::isfinite(value)) return std::nullopt;
    const double whole = std::nearbyint(value);  // the default rounding: halves to even
    if (whole < -32768.0 || whole > 32767.0) return std::nullopt;
    return static_cast<std::int16_t>(whole);
}

bool InitGameDll(Client& client)
{
    ItemState& items = client.items;
    MainFormModel& f = Form(client);
    f.Bank.Visible = true;
    f.Pic1.bringToFront(f.Bank);
    items.seams.keyPreviewOn();
    items.Random.seed(static_cast<std::uint32_t>(client.sys.loop.nowMs()));

    if (!items.plugin) {
        if (!client.core.LoggedIn) {
            items.Prop_GameDllState = -1;
            return false;
        }
        if (!items.LoadAttempted) {
            items.LoadAttempted = true;
            ItemPluginLoad load;
            if (client.sys.plugins)
                load = client.sys.plugins->load(client.sys.programDir);
            else
                load.noFile = true;
            if (!load.library && !load.noFile) qWarning("item plug-in refused: %s", load.refusal.c_str());
            items.library = std::move(load.library);
        }
        if (!items.library) {
            items.Prop_GameDllState = -1;
            return false;
        }
        items.plugin = items.library->create();
        // Nothing made now: the state stays 0 and the next user information tries again.
        if (!items.plugin) return false;
    }
    client.game.settle.EndShowHandCount = 0;
    if (!items.plugin || !client.core.LoggedIn) {
        items.Prop_GameDllState = -1;
        return false;
    }

    items.Prop_GameDllState = -1;
    const LaunchLine& launch = client.core.launch;
    ItemPluginStart start;
    start.account = Utf8(launch.LoginAccount);
    start.ticket = Utf8(launch.LoginTicket);
    start.kind = "DLL";
    start.window = f.window ? static_cast<std::uint64_t>(f.window->internalWinId()) : 0;
    start.game = "fourgame";
    start.tableSize = client.core.ScaleY == 1.0f ? 1 : 2;
    start.option = launch.PropOption;
    bool started = false;
    if (!items.plugin->Initdll(start, started)) {
        qWarning("item plug-in: Initdll failed");
        return false;
    }
    if (!started) {
        items.PluginReady = false;
        items.Prop_GameDllState = 0;
        items.plugin.reset();
        return false;
    }
    ItemPluginBoxes boxes;
    bool withBoxes = false;
    if (!items.plugin->GetBaoInfo(boxes, withBoxes)) {
        qWarning("item plug-in: GetBaoInfo failed");
        return false;
    }
    items.Boxes = Clamped(std::move(boxes));
    items.Prop_GameDllState = withBoxes ? 2 : 1;

    f.ImgProp[0].Visible = false;
    f.ImgProp[0].Enabled = false;
    f.ImgProp.createUpTo(kLastBoxImage);
    for (int k = 1; k <= kLastBoxImage; ++k) {
        f.ImgProp[k].Visible = false;
        f.ImgProp[k].Enabled = false;
    }
    items.PluginReady = true;
    return true;
}

void ResetItemDisplay(Client& client)
{
    MainFormModel& f = Form(client);
    for (int k = 0; k < f.ImgProp.size(); ++k) {
        Control& image = f.ImgProp[k];
        if (image.Visible || image.Enabled) {
            image.Visible = false;
            image.Enabled = false;
        }
    }
    if (f.LbProp.Visible) HideLabel(f);
    if (client.items.loaded())
        Dispatched(client, "InitShowNext", [](ItemPlugin& p) { return p.InitShowNext(true); });
    SettlementState& st = client.game.settle;
    for (QString& t : st.PropBoardTexts) t.clear();
    st.PropBonusGold.fill(0);
}

void ExitGameDll(Client& client, std::int16_t reason)
{
    ItemState& items = client.items;
    if (!items.loaded()) return;
    if (items.plugin && !items.plugin->InitExit(reason)) qWarning("item plug-in: InitExit failed");
    items.Prop_GameDllState = 0;
    items.PluginReady = false;
    if (items.TimerProp) items.TimerProp->setEnabled(false);
    items.BoxPhase = false;
    items.CountUpRunning = false;
    items.LabelTimerOn = false;
    // Nothing flies on into the images destroyed below.
    CancelBoxFlights(client);

    MainFormModel& f = Form(client);
    f.ImgProp.destroyFrom(1);
    f.ImgProp[0].Visible = false;
    f.ImgProp[0].Enabled = false;
    HideLabel(f);

    // A result held for the end show would otherwise never be shown: the plug-in jobs that
    // show it stop with the plug-in.
    if (items.PluginResultPending || items.ResultInBoxPhase) {
        items.ScoreInfoExpected = false;
        items.ResultInBoxPhase = false;
        ShowHeld(client);
    }
}

void ShowHeldResultBeforeDeal(Client& client)
{
    ItemState& items = client.items;
    if (!items.PluginResultPending && !items.ResultInBoxPhase) return;
    // Taken first: whatever the calls below do, this result is shown once.
    const bool counting = items.CountUpRunning;
    items.PluginResultPending = false;
    items.ResultInBoxPhase = false;
    items.ScoreInfoExpected = false;
    StopBoxPhase(client);
    if (counting) PluginShowGif(client, false);
    ShowSettlement(client, client.game.settle.HeldResultFrame);
    PluginInitShowNextAfterResult(client);
}

void PluginInitShowNextAfterResult(Client& client)
{
    if (client.items.loaded())
        Contained(client, "InitShowNext", [](ItemPlugin& p) { return p.InitShowNext(false); });
}

void PluginShowGif(Client& client, bool on)
{
    if (client.items.loaded()) Contained(client, "ShowGif", [&](ItemPlugin& p) { return p.ShowGif(1, on); });
}

void ReleaseItemPlugin(Client& client) { client.items.plugin.reset(); }

void ItemFrameToPlugin(Client& client, const GameFrame& frame)
{
    if (!client.items.loaded()) return;
    ItemPluginFrame copy;
    std::copy(frame.begin(), frame.end(), copy.begin());
    Dispatched(client, "Rec_MSG", [&](ItemPlugin& p) { return p.Rec_MSG(copy); });
}

void ItemScoreFrame(Client& client, const GameFrame& frame)
{
    if (!client.items.loaded()) return;
    client.items.ScoreInfoExpected = true;
    ItemFrameToPlugin(client, frame);
}

void PluginSetUserinfo(Client& client, int seat)
{
    if (seat < 0 || seat > 3 || !client.items.plugin) return;
    const auto s = static_cast<std::size_t>(seat);
    const PlayerInfo& info = client.game.UserInfo[s];
    const PlayerState& record = client.table.custom[s];
    ItemPluginUser user;
    user.nickname = Utf8(info.Nickname);
    user.account = Utf8(record.name);
    user.serverSeat = record.ServerSeat;
    user.relSeat = static_cast<std::int16_t>(seat);
    user.hasCredit = info.Credit != 0;
    user.sex = info.Sex;
    user.title = Utf8(info.Title);
    user.faceId = Utf8(info.FaceId);
    bool accepted = true;
    Dispatched(client, "SetUserinfo", [&](ItemPlugin& p) { return p.SetUserinfo(user, accepted); });
    if (!accepted) {
        ExitGameDll(client, 0);
        client.items.Prop_GameDllState = -1;
    }
}

void PluginClearUser(Client& client, int seat)
{
    if (!client.items.loaded()) return;
    Dispatched(client, "ClearUser", [&](ItemPlugin& p) { return p.ClearUser(static_cast<std::int16_t>(seat)); });
}

void PluginInitShowEnd(Client& client)
{
    if (!client.items.loaded()) return;
    Dispatched(client, "InitShowEnd", [](ItemPlugin& p) { return p.InitShowEnd(); });
}

void PluginJobs(Client& client)
{
    ItemState& items = client.items;
    try {
        if (items.loaded() && !RelayRequests(client)) return;
        bool countdown = true;
        if (items.PluginReady && items.PluginResultPending) countdown = HeldResultJob(client);
        if (countdown && items.PluginReady && items.BoxPhase) BoxCountdownJob(client);
    } catch (const ProgramEnded&) {
        throw;
    } catch (const PluginCallFailed& failure) {
        // A call made on the way (a departure released by the shown result) failed: from the
        // main loop, that stops the plug-in.
        qWarning("%s; the plug-in is stopped", failure.what());
        ExitGameDll(client, 0);
    } catch (const std::exception& failure) {
        // A job that throws has failed as a failing call has, and ends the same way: logged
        // once, the plug-in stopped, the table going on; run again, it would fail every tick.
        qWarning("item plug-in jobs: %s; the plug-in is stopped", failure.what());
        ExitGameDll(client, 0);
    }
}

void ShowSystemMessage(Client& client, const QString& text)
{
    // The posting rule logs the ticker's line as well.
    PostLine(client, text);
}

void ShowItemLabel(Client& client, const QString& text, const std::vector<std::int32_t>& geometry,
                   const std::array<std::int32_t, 5>& style)
{
    if (geometry.size() < kLabelGeometry) return;
    ItemState& items = client.items;
    MainFormModel& f = Form(client);
    Control& label = f.LbProp;
    label.Visible = false;
    label.Width = static_cast<float>(geometry[0]);
    label.Height = static_cast<float>(geometry[1]);
    label.Left = static_cast<float>(geometry[2]);
    label.Top = static_cast<float>(geometry[3]);
    label.setFontSize(static_cast<float>(std::clamp(style[2], kLabelFontMin, kLabelFontMax)));
    label.ForeColor = FromColourValue(style[3]);
    label.Alignment = FromAlignment(style[4]);
    label.setCaption(text);
    label.Visible = true;
    f.Pic1.bringToFront(label);

    if (style[0] > 0 && style[1] > 0 && items.TimerProp) {
        items.TimerProp->setInterval(style[0]);
        items.LabelTickLimit = static_cast<std::int16_t>(std::min<std::int32_t>(style[1], 32767));
        items.LabelTicks = 0;
        items.LabelTimerOn = true;
        items.TimerProp->setEnabled(true);
    }
}

void TimerPropTick(Client& client)
{
    ItemState& items = client.items;
    items.TimerProp->setEnabled(false);
    if (items.LabelTimerOn && !items.CountUpRunning) {
        ++items.LabelTicks;
        if (items.LabelTicks >= items.LabelTickLimit) {
            HideLabel(Form(client));
            items.LabelTicks = 0;
            items.LabelTimerOn = false;
            return;
        }
        items.TimerProp->setEnabled(true);
        return;
    }
    if (items.CountUpRunning) {
        CountUpTick(client);
        return;
    }
    items.TimerProp->setEnabled(true);
}

void BankClick(Client& client)
{
    if (client.items.loaded()) Contained(client, "setbankstate", [](ItemPlugin& p) { return p.setbankstate(0); });
}

void ProponeselfMouseMove(Client& client, const MouseEvent& event)
{
    ItemState& items = client.items;
    const Control& area = Form(client).Proponeself;
    if (!(event.x > 0 && event.y > 0 && event.x < area.Width && event.y < area.Height)) return;
    if (!items.loaded() || items.PropVideoShown) return;
    items.PropVideoShown = true;
    bool shown = false;
    if (Contained(client, "ShowVarloVideo", [&](ItemPlugin& p) { return p.ShowVarloVideo(0, true, 0, shown); }) && shown)
        items.PropVideoSeat = 1;
}

void ConnectItemBridge(Client& client)
{
    Client* c = &client;
    ItemState& items = client.items;

    GameSeams& game = client.game.seams;
    game.pluginInitGameDll = [c] { InitGameDll(*c); };
    game.pluginResetItemDisplay = [c] { ResetItemDisplay(*c); };
    game.pluginShowHeldResult = [c] { ShowHeldResultBeforeDeal(*c); };
    game.pluginSetUserinfo = [c](int seat) { PluginSetUserinfo(*c, seat); };
    game.pluginClearUser = [c](int seat) { PluginClearUser(*c, seat); };
    client.game.settle.seams.pluginInitShowEnd = [c] { PluginInitShowEnd(*c); };
    client.core.table.itemFrame = [c](GameFrame& f) { ItemFrameToPlugin(*c, f); };

    items.ExitGameDll = [c](std::int16_t reason) { ExitGameDll(*c, reason); };
    items.release = [c] { ReleaseItemPlugin(*c); };
    items.pluginJobs = [c] { PluginJobs(*c); };
    items.rec_state = [c](std::int16_t what, bool connected) {
        Contained(*c, "rec_state", [&](ItemPlugin& p) { return p.rec_state(what, connected); });
    };
    items.UpdataMyProp = [c](bool flag) {
        Contained(*c, "UpdataMyProp", [&](ItemPlugin& p) { return p.UpdataMyProp(flag); });
    };
    items.FixBuffPos = [c] { Contained(*c, "FixBuffPos", [](ItemPlugin& p) { return p.FixBuffPos(); }); };
    // The key handlers go on whatever the plug-in makes of a key.
    items.SetKeyDown = [c](std::int16_t key) {
        if (c->items.loaded()) Ignored(*c, "SetKeyDown", [&](ItemPlugin& p) { return p.SetKeyDown(key); });
    };

    // The core's calls on the plug-in, each under the gate the plug-in's state sets.
    TableLink& core = client.core.table;
    core.pluginLoaded = [c] { return c->items.loaded(); };
    core.pluginRecState = [c](std::int16_t what, bool connected) {
        if (c->items.loaded() && c->items.rec_state) c->items.rec_state(what, connected);
    };
    core.pluginExitGameDll = [c](std::int16_t reason) {
        if (c->items.loaded() && c->items.ExitGameDll) c->items.ExitGameDll(reason);
    };
    core.pluginUpdataMyProp = [c](bool flag) {
        if (c->items.loaded() && c->items.UpdataMyProp) c->items.UpdataMyProp(flag);
    };
    core.pluginFixBuffPos = [c] {
        if (c->items.loaded() && c->items.FixBuffPos) c->items.FixBuffPos();
    };
    core.pluginJobs = [c] {
        // On the ready flag alone: a result held for the plug-in's end show is shown by these
        // jobs even when the plug-in has been switched off meanwhile.
        if (!c->items.PluginReady || !c->items.pluginJobs) return;
        // The jobs reach the table: counted as a call of the core into it, as the other seams are.
        ++c->core.TableCalls;
        c->items.pluginJobs();
    };
    core.pluginRelease = [c] {
        if (c->items.release) c->items.release();
    };
    // The table's move over Pic1 ends the own item video while the plug-in's object exists.
    client.table.seams.pluginObjectExists = [c] { return c->items.plugin != nullptr; };
    client.table.seams.pluginShowVarloVideo = [c](std::int16_t seat, bool show) {
        bool shown = false;
        Contained(*c, "ShowVarloVideo", [&](ItemPlugin& p) { return p.ShowVarloVideo(seat, show, 0, shown); });
        return shown;
    };
    // Esc on the table and the function buttons close the plug-in's bank panel; a failure there
    // is logged and the plug-in runs on, the same for the buttons as for the key.
    client.table.seams.pluginSetBankState = [c](std::int16_t state) {
        if (c->items.loaded()) Ignored(*c, "setbankstate", [&](ItemPlugin& p) { return p.setbankstate(state); });
    };

    items.TimerProp = client.sys.loop.createTimer();
    items.TimerProp->setInterval(kTimerPropMs);
    items.TimerProp->setEnabled(false);
    items.TimerProp->onTick = [c] { TimerTick(*c, "label timer", TimerPropTick); };
    items.TimerFlight = client.sys.loop.createTimer();
    items.TimerFlight->setEnabled(false);
    items.TimerFlight->onTick = [c] { TimerTick(*c, "box flight", BoxFlightTick); };

    MainFormModel& f = Form(client);
    f.Bank.onClick = [c] { BankClick(*c); };
    f.ImgProp.onClick = [c](std::int16_t index) { BoxClick(*c, index); };
    f.Proponeself.onMouseMove = [c](const MouseEvent& e) { ProponeselfMouseMove(*c, e); };
}

}  // namespace pexadu
