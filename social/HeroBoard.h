// The history board Hero ("英雄榜"): one row per hand since the client last went idle, with each
// player's result and running total. Row r of Num and of the four Grade lists belongs to hand
// r + 1; a double-click on a row reloads that hand into Score from the record file.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "social/BoardList.h"
#include "table/Control.h"

namespace pexadu {

struct Client;

inline constexpr float kHeroWidth = 655;
inline constexpr float kHeroHeight = 454;

namespace hero {
inline constexpr BoardRect kLabel1 = Twips(720, 480, 570, 210);
inline constexpr BoardRect kNum = Twips(120, 1080, 1815, 4650);
inline constexpr std::array<BoardRect, 4> kTou{Twips(2040, 360, 615, 615), Twips(3960, 360, 615, 615),
                                               Twips(5880, 360, 615, 615), Twips(7920, 360, 615, 615)};
inline constexpr std::array<BoardRect, 4> kId{Twips(2640, 480, 570, 210), Twips(4560, 480, 570, 210),
                                              Twips(6480, 480, 570, 210), Twips(8520, 480, 570, 210)};
inline constexpr std::array<BoardRect, 4> kGrade{Twips(2040, 1080, 1815, 4650), Twips(3960, 1080, 1815, 4650),
                                                 Twips(5880, 1080, 1935, 4650), Twips(7920, 1080, 1815, 4650)};
inline constexpr BoardRect kLabel2 = Twips(480, 6120, 1455, 375);
inline constexpr std::array<BoardRect, 4> kSunScore{Twips(2160, 6120, 1695, 375), Twips(4080, 6120, 1695, 375),
                                                    Twips(6000, 6120, 1695, 375), Twips(8040, 6120, 1695, 375)};
inline constexpr BoardRect kClose = Twips(9360, 120, 375, 255);
}  // namespace hero

struct HeroBoardModel {
    HeroBoardModel();

    float Left = 0;
    float Top = 0;
    bool Visible = false;
    // 200 where the system draws layered windows, else opaque.
    int Alpha = 255;
    std::uint64_t FrontOrder = 0;

    std::array<QString, 4> ID;
    std::array<Control, 4> Tou;
    BoardList Num;
    std::array<BoardList, 4> Grade;
    std::array<QString, 4> sunScore;

    std::uint64_t revision = 0;
};

// The board of the client, made on first use: centred, each Grade list scrolled to its end.
HeroBoardModel& HeroBoard(Client& client);

void ShowHero(Client& client);
void HideHero(Client& client);
// The history button: hides a shown board, or centres and shows it in front.
void ToggleHero(Client& client);

// Selecting a row in Num or in Grade(k) selects it in the other four lists and scrolls them
// alike, so the five stay aligned.
void HeroNumClick(Client& client, int row);
void HeroGradeClick(Client& client, int k, int row);
// A double-click on a row of Num (k = -1) or Grade(k): the selected row's hand is read back
// into Score, which is centred and shown in front of Hero.
void HeroDoubleClick(Client& client, int k);
void HeroCloseClick(Client& client);

// The return to idle: names, portraits, rows and totals emptied, the board hidden.
void ClearHero(Client& client);

void HeroChanged(Client& client);

}  // namespace pexadu
