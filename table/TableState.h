// State of the table window: the player records, the picture id tables and the temporary picture
// file's number, the layout's flags and values, the seams to the subsystems around the table, and
// the control model of MainForm.
//
// The control model holds pictures (Qt GUI types); it sits behind a shared pointer to a type
// declared here only, so that code which includes the Client without drawing anything needs
// no GUI library. The table makes it on first use (Form() in table/Table.h).
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/EventLoop.h"
#include "table/TableSeams.h"

namespace pexadu {

struct MainFormModel;
class TempGifFolder;
struct DecodedPictures;

inline constexpr int kCardSlots = 34;   // CardSlot 0..33 of a seat
inline constexpr int kCardImages = 35;  // cardImage0..3 elements 0..34

struct CardSlot {
    std::int32_t Code = 0;        // a CardCode; meaningless in a free slot
    std::int16_t ImageIndex = 0;  // the element of the seat's card pictures; -1 marks an empty slot
};

struct PlayerState {
    QString name;                // the seat's account
    std::uint8_t ServerSeat = 0;  // the seat's SeatBit as the server numbers seats
    std::int16_t AnchorX = 0;    // where a revealed hand is laid out, in scaled Pic1 pixels
    std::int16_t AnchorY = 0;
    std::array<CardSlot, kCardSlots> Cards{};
    std::int16_t CardCount = 0;  // held slots are 0 .. CardCount - 1
    std::int16_t Index = 0;      // the next free card picture of the seat
};

// Resource numbers by role. The game keeps them as decimal texts; 0 here is an entry that no
// rule fills (there is no resource 0), and nothing reads such an entry.
struct GifIdTables {
    std::array<std::int16_t, 64> CardGifIds{};  // by CardPicCode
    std::array<std::int16_t, 13> FanGifIds1{};  // n + 1 card backs, RelSeat 1
    std::array<std::int16_t, 13> FanGifIds2{};
    std::array<std::int16_t, 13> FanGifIds3{};
    std::array<std::int16_t, 20> AnNiuGifIds{};
    std::array<std::int16_t, 8> DialogGifIds{};
    std::array<std::int16_t, 15> OperationGifIds{};
    std::array<std::int16_t, 20> AvatarGifIds{};
    std::array<std::int16_t, 4> OkMarkGifIds{};
};

struct TableState {
    std::array<PlayerState, 4> custom;  // by RelSeat
    GifIdTables gif;

    // The number of the next temporary picture file, 0 .. 1000.
    std::int16_t TempGifNumber = 0;

    // The Top of the own cards at rest; a card standing above it is raised.
    std::int16_t HandBaseline = 0;

    std::array<bool, 9> AnNiuDisabled{};
    std::array<bool, 9> AnNiuHover{};
    std::array<bool, 6> OperationHover{};
    std::array<std::int32_t, 4> SeatWealthMultiple{};  // by RelSeat, 0 for none
    float WealthMarkOffset = 0;

    // Hover states of the item-store picture and the two quick-phrase icons.
    bool BankHover = false;
    bool Word1Hover = false;
    bool Word2Hover = false;
    // Both caption buttons of the window frame show their normal pictures.
    bool CaptionPicturesNormal = true;

    // Key handling: the window sees every key before the focused control once the item plug-in
    // has switched key preview on; the chat box's focus events keep ChatFocused.
    bool KeyPreview = false;
    bool ChatFocused = false;

    TableSeams seams;

    // The advertisement views and the seat-change display (table/Browsers.h).
    bool Browser1Failed = false;
    bool Browser2Failed = false;
    std::array<QString, 4> ShuffleTexts;
    std::int16_t ShuffleFrame = 0;
    std::unique_ptr<Timer> TimerShuffle;

    // Where the pictures come from: the resource of a number and type, or nothing. Empty reads
    // the compiled-in resources (":/gif/<number>.gif"); tests put their own pictures here.
    std::function<std::optional<QByteArray>(std::int16_t number, const QString& type)> readResource;

    std::shared_ptr<MainFormModel> MainForm;
    std::shared_ptr<TempGifFolder> tempGifFolder;
    // What the picture files' bytes decoded to (table/Pictures.cpp).
    std::shared_ptr<DecodedPictures> decodedPictures;
};

}  // namespace pexadu
