// State of the item plug-in bridge. Without a plug-in the state stays 0 and nothing is called.
#pragma once

#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "core/GameFrame.h"
#include "core/Seam.h"
#include "platform/ItemPlugin.h"

namespace pexadu {

class Timer;

// One box or prize picture flying: five moves 37 ms apart on the flight timer.
struct BoxFlight {
    std::int16_t box = -1;  // the ImgProp element
    bool toCentre = true;   // a picked box to the centre, else a prize from the centre to `seat`
    std::int16_t seat = 0;
};

// What runs when the last queued flight has ended: the rest of the opening (the picks hidden and
// the count-up started), or the held result shown.
enum class AfterFlights : std::uint8_t { Nothing, OpenBoxes, ShowResult };

// What the plug-in's requests reach of the table that others build: the table picture's key
// handler, the key preview the start switches on, and a portrait's click and hover.
struct ItemSeams {
    Seam<void(std::int16_t keyCode, std::int16_t shift)> pic1KeyDown;
    Seam<void()> keyPreviewOn;
    Seam<void(std::int16_t seat)> seatClick;  // Tou.Click(seat): the whisper target
    Seam<void(std::int16_t seat)> seatHover;  // Tou.MouseMove(seat, 0, 0, 0, 0): the information card

    // Every seam of the record by name, for the check of the composed client.
    template <typename Visit>
    void forEachSeam(Visit&& visit)
    {
        visit("pic1KeyDown", pic1KeyDown);
        visit("keyPreviewOn", keyPreviewOn);
        visit("seatClick", seatClick);
        visit("seatHover", seatHover);
    }
};

// The bridge's calls on the plug-in that the core, the game and the table make; empty until the
// bridge is connected. ItemState is this record too, so its callers reach each call on the state
// they already hold.
struct ItemCalls {
    Seam<void(std::int16_t what, bool connected)> rec_state;
    Seam<void(std::int16_t reason)> ExitGameDll;
    Seam<void(bool)> UpdataMyProp;  // told first when the player confirms the exit
    Seam<void()> FixBuffPos;
    Seam<void()> pluginJobs;                  // the relay, held-result and treasure-box jobs
    Seam<void(std::int16_t key)> SetKeyDown;  // F1 to F6, by the key handlers
    Seam<void()> release;                     // the plug-in object let go at shutdown

    // Every seam of the record by name, for the check of the composed client.
    template <typename Visit>
    void forEachSeam(Visit&& visit)
    {
        visit("rec_state", rec_state);
        visit("ExitGameDll", ExitGameDll);
        visit("UpdataMyProp", UpdataMyProp);
        visit("FixBuffPos", FixBuffPos);
        visit("pluginJobs", pluginJobs);
        visit("SetKeyDown", SetKeyDown);
        visit("release", release);
    }
};

struct ItemState : ItemCalls {
    // 0 not loaded, -1 off or starting, 1 ready, 2 ready with treasure boxes.
    std::int16_t Prop_GameDllState = 0;
    bool PluginReady = false;
    bool PluginResultPending = false;
    bool ScoreInfoExpected = false;

    bool loaded() const { return Prop_GameDllState > 0; }

    // The plug-in's library is looked for once per process; the object made from it is the
    // object (the game's ItemPlugin) that a refused start releases and the next start makes again.
    bool LoadAttempted = false;
    std::shared_ptr<ItemPluginLibrary> library;
    std::unique_ptr<ItemPlugin> plugin;

    // What the last GetSendBuff gave.
    std::vector<std::uint8_t> PluginOutPicture;
    QString PluginOutText;
    GameFrame PluginOutFrame{};
    std::int16_t PluginOutKind = -1;
    std::vector<std::int32_t> PluginOutGeometry;
    std::array<std::int32_t, 5> PluginOutStyle{};

    // GetBaoInfo's geometry and pictures, for the treasure boxes.
    ItemPluginBoxes Boxes;
    // Its two pictures, decoded once at the start of each box phase and shared by every box and
    // prize image (null when refused).
    QImage BoxImage;
    QImage PrizeImage;

    // The item label LbProp's timing on TimerProp.
    std::unique_ptr<Timer> TimerProp;
    bool LabelTimerOn = false;
    std::int16_t LabelTicks = 0;
    std::int16_t LabelTickLimit = 0;

    // The treasure-box phase and its prize count-up. BoxPicks holds each seat's box, -1 for
    // none; ResultInBoxPhase says the held result waits for the phase's end.
    bool BoxPhase = false;
    std::int16_t BoxTicks = 0;
    std::int16_t BoxCountdown = 0;
    bool BoxClicked = false;
    std::array<std::int16_t, 4> BoxPicks{-1, -1, -1, -1};
    bool ResultInBoxPhase = false;
    bool CountUpRunning = false;
    std::int16_t CountUpStep = 0;
    std::int16_t CountUpSteps = 0;
    std::array<QString, 4> PrizeNames;
    std::array<float, 4> PrizeGoldStep{};
    std::array<double, 4> PrizeGoldShown{};
    std::int16_t PrizeNameWidth = 0;
    std::int16_t PrizeGoldWidth = 0;

    // The flights of the phase, one after another, each driven by TimerFlight; the first in
    // Flights is the one in the air, FlightStep its moves made so far. No picture is destroyed
    // while it flies: whoever removes the box images ends or cancels the flights first.
    std::unique_ptr<Timer> TimerFlight;
    std::vector<BoxFlight> Flights;
    std::int16_t FlightStep = 0;
    std::array<float, 2> FlightFrom{};
    std::array<float, 2> FlightStepBy{};
    AfterFlights FlightsThen = AfterFlights::Nothing;

    // The own item video shown by a hover over Proponeself; PropVideoSeat is 1 + its seat.
    bool PropVideoShown = false;
    std::int16_t PropVideoSeat = 0;

    // Seeded from the clock at each start.
    std::mt19937 Random;

    ItemSeams seams;
};

}  // namespace pexadu
