// The settlement board Score ("战绩板"): the four players' portraits and names over, per player,
// a tall list of the settlement's lines and a short list with the final line. The settlement
// and the record file fill it; the scores button, the history board and the settlement show it.
// The model is driven without a display; a Qt panel follows it over the table window.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "social/BoardList.h"
#include "table/Control.h"

namespace pexadu {

struct Client;

inline constexpr float kScoreWidth = 640;
inline constexpr float kScoreHeight = 480;

namespace score {
inline constexpr std::array<BoardRect, 4> kTou{Twips(120, 480, 675, 615), Twips(2520, 480, 675, 615),
                                               Twips(4920, 480, 675, 615), Twips(7320, 480, 675, 615)};
inline constexpr std::array<BoardRect, 4> kId{Twips(840, 600, 570, 210), Twips(3240, 600, 570, 210),
                                              Twips(5640, 600, 570, 210), Twips(8040, 600, 570, 210)};
inline constexpr std::array<BoardRect, 8> kState{
    Twips(120, 1320, 2175, 4890), Twips(2520, 1320, 2175, 4890), Twips(4920, 1320, 2175, 4890),
    Twips(7320, 1320, 2175, 4890), Twips(120, 6360, 2175, 750),  Twips(2520, 6360, 2175, 750),
    Twips(4920, 6360, 2175, 750),  Twips(7350, 6360, 2175, 750)};
inline constexpr BoardRect kClose = Twips(9240, 120, 375, 375);
}  // namespace score

struct ScoreBoardModel {
    ScoreBoardModel();

    // Screen pixels, like the table window's own Left and Top.
    float Left = 0;
    float Top = 0;
    bool Visible = false;
    // 200 where the system draws layered windows, else opaque.
    int Alpha = 255;
    // Raised above the other side windows by the last bring-to-front.
    std::uint64_t FrontOrder = 0;

    std::array<QString, 4> ID;
    std::array<Control, 4> Tou;  // portraits, stretched
    // State(s) the tall list of RelSeat s, State(s + 4) the short list under it.
    std::array<BoardList, 8> State;

    // A left-button drag by the background: where the pointer took hold, in board pixels.
    bool Dragging = false;
    float GripX = 0;
    float GripY = 0;

    // Raised on every change, so the panel knows when to draw again.
    std::uint64_t revision = 0;
};

// The board of the client, made on first use: its load centres it on the table window.
ScoreBoardModel& ScoreBoard(Client& client);

void CentreScore(Client& client);
// Shown without blocking and brought to the front.
void ShowScore(Client& client);
void HideScore(Client& client);
// The scores button: hides a shown board, or centres, reloads hand `hand` and shows it.
void ToggleScore(Client& client, std::int16_t hand);

// Pointer on the board, in board pixels; button 1 left as the desktop numbers buttons. The
// close hot spot hides the board; a left press anywhere else drags it.
void ScoreMouseDown(Client& client, std::int16_t button, float x, float y);
void ScoreMouseMove(Client& client, float x, float y);
void ScoreMouseUp(Client& client);

// The return to idle: names, portraits and the eight lists emptied, the board hidden.
void ClearScore(Client& client);
// Every result frame empties the eight lists before the set is complete.
void ClearScoreLists(Client& client);

// Tells the panel that the model changed.
void ScoreChanged(Client& client);

}  // namespace pexadu
