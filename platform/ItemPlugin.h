// The item plug-in as the client sees it: one object with the calls of the C interface in
// platform/ItemPluginAbi.h, each answering false when the call failed, and the loader that
// finds the plug-in's library under the program's folder. The real loader opens a shared
// library (DlItemPluginLoader); tests give an object of their own.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace pexadu {

using ItemPluginFrame = std::array<std::uint8_t, 272>;

struct ItemPluginStart {
    std::string account;
    std::string ticket;
    std::string kind;
    std::uint64_t window = 0;
    std::string game;
    std::int16_t tableSize = 1;
    std::int16_t option = 0;
};

struct ItemPluginBoxes {
    std::array<std::array<std::int32_t, 2>, 15> boxPositions{};
    std::array<std::int32_t, 2> boxCentre{};
    std::array<std::array<std::int32_t, 2>, 4> seatPositions{};
    std::array<std::int32_t, 2> labelPosition{};
    std::array<std::int16_t, 2> countUpTiming{};
    std::array<std::int32_t, 2> boxSize{};
    std::array<std::int32_t, 2> prizeSize{};
    std::vector<std::uint8_t> boxPicture;
    std::vector<std::uint8_t> prizePicture;
};

struct ItemPluginUser {
    std::string nickname;
    std::string account;
    std::uint8_t serverSeat = 0;
    std::int16_t relSeat = 0;
    bool hasCredit = false;
    std::uint8_t sex = 0;
    std::string title;
    std::string faceId;
};

struct ItemPluginRequest {
    std::vector<std::uint8_t> picture;
    std::string text;
    ItemPluginFrame frame{};
    std::int16_t kind = -1;
    std::vector<std::int32_t> geometry;
    std::array<std::int32_t, 5> style{};
};

struct ItemPluginScore {
    std::array<std::string, 4> boardTexts;
    std::array<double, 4> bonusGold{};
    std::array<std::array<std::string, 4>, 2> prizes;  // [0] display name, [1] prize pieces
};

// One plug-in object. A call answers false when it failed; its outputs are then not to be used.
class ItemPlugin {
public:
    virtual ~ItemPlugin() = default;
    virtual bool Initdll(const ItemPluginStart& start, bool& started) = 0;
    virtual bool GetBaoInfo(ItemPluginBoxes& boxes, bool& withBoxes) = 0;
    virtual bool CheckSendBuff(std::int16_t& count) = 0;
    virtual bool GetSendBuff(ItemPluginRequest& request) = 0;
    virtual bool Rec_MSG(const ItemPluginFrame& frame) = 0;
    virtual bool SetUserinfo(const ItemPluginUser& user, bool& accepted) = 0;
    virtual bool ClearUser(std::int16_t relSeat) = 0;
    virtual bool InitShowEnd() = 0;
    virtual bool GetScoreInfo(ItemPluginScore& score, std::int16_t& ready) = 0;
    virtual bool InitShowNext(bool next) = 0;
    virtual bool rec_state(std::int16_t what, bool connected) = 0;
    virtual bool SetKeyDown(std::int16_t keyCode) = 0;
    virtual bool setbankstate(std::int16_t state) = 0;
    virtual bool ShowVarloVideo(std::int16_t seat, bool show, std::int16_t zero, bool& shown) = 0;
    virtual bool FixBuffPos() = 0;
    virtual bool UpdataMyProp(bool flag) = 0;
    virtual bool ShowGif(std::int16_t which, bool on) = 0;
    virtual bool InitExit(std::int16_t reason) = 0;
};

// The plug-in's library once loaded: it makes plug-in objects (nullptr when it cannot now).
class ItemPluginLibrary {
public:
    virtual ~ItemPluginLibrary() = default;
    virtual std::unique_ptr<ItemPlugin> create() = 0;
};

struct ItemPluginLoad {
    std::shared_ptr<ItemPluginLibrary> library;  // empty when refused or absent
    bool noFile = false;                         // there is no plug-in file at all
    std::string refusal;                         // why it was not loaded, for the log
};

class ItemPluginLoader {
public:
    virtual ~ItemPluginLoader() = default;
    // Loads the plug-in that lies under the program's folder. The real loader tries once per
    // process and answers every later call with the first answer.
    virtual ItemPluginLoad load(const std::filesystem::path& programDir) = 0;
};

// Where the plug-in lies, relative to the program's folder.
inline constexpr const char* kItemPluginRelativePath = "plugin/tools/Tessavo.so";

}  // namespace pexadu
