// State of the chat, bubbles, boards and sound.
//
// The boards hold pictures (Qt GUI types); they sit behind shared pointers to types declared
// here only, so code that includes the Client without drawing anything needs no GUI library.
// Each board is made on first use (ScoreBoard() and HeroBoard()).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "core/Seam.h"
#include "platform/EventLoop.h"
#include "social/SoundState.h"

namespace pexadu {

struct ScoreBoardModel;
struct HeroBoardModel;
class BoardPanels;
struct TalkModel;
struct ChuPaiModel;
struct GiveConfirmModel;
class SidePanels;
struct HuifuModel;
struct SpeechBubble;
class ChatPanels;
struct VosSetModel;
class VosSetPanelHolder;
struct InformationModel;
struct MingXiModel;
class InfoPanels;

struct SocialSeams {
    // Fills the Score board with a hand read back from the record file; 0 loads nothing.
    Seam<void(std::int16_t hand)> loadHandRecord;

    // Every seam of the record by name, for the check of the composed client.
    template <typename Visit>
    void forEachSeam(Visit&& visit)
    {
        visit("loadHandRecord", loadHandRecord);
    }
};

struct SocialState {
    std::shared_ptr<ScoreBoardModel> Score;
    std::shared_ptr<HeroBoardModel> Hero;
    // The Qt panels that show the boards over the table window, once there is one.
    std::shared_ptr<BoardPanels> panels;
    SocialSeams seams;
    // The chat history and the illegal-play notice, made on first use and kept; the give
    // confirmation only while it is open.
    std::shared_ptr<TalkModel> Talk;
    std::shared_ptr<ChuPaiModel> ChuPai;
    std::shared_ptr<GiveConfirmModel> frmGive;
    std::shared_ptr<SidePanels> sidePanels;
    // The information card and the details board, made on first use; their Qt panels.
    std::shared_ptr<InformationModel> Information;
    std::shared_ptr<MingXiModel> frmMingXi;
    std::shared_ptr<InfoPanels> infoPanels;
    // Alt (element 0) and then the letter c (element 1), shared with the table's key handling.
    std::array<std::int16_t, 2> HotkeyState{};
    // The last bring-to-front among the side windows; the one with the highest number is on top.
    std::uint64_t FrontCounter = 0;

    // The chat box: the whisper prefix in front of the typed text and its target's seat bit,
    // and the prefix cut between a backspace and the change it causes (its focus is the table's
    // ChatFocused, which the key handlers read).
    QString WhisperPrefix;
    std::int16_t WhisperSeat = 0;
    bool PrefixCutMarked = false;
    QString TextBeforeBackspace;
    // The 800 ms send throttle (ChatAllowed is the game's); made on first use.
    std::unique_ptr<Timer> TimerChat;
    // The quick-phrase window, loaded on first use, and the speech bubbles, one per seat that
    // spoke a phrase since the last table reset, found by their tags.
    std::shared_ptr<HuifuModel> huifu;
    std::vector<std::shared_ptr<SpeechBubble>> bubbles;
    std::shared_ptr<ChatPanels> chatPanels;
    // The one-buffer sound player.
    SoundState sound;
    // The sound settings, from first use until unloaded, and its panel over the table window.
    std::shared_ptr<VosSetModel> VosSet;
    std::shared_ptr<VosSetPanelHolder> vosSetPanel;
};

}  // namespace pexadu
