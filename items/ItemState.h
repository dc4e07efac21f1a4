// State of the item plug-in bridge. Without a plug-in the state stays 0 and nothing is called.
#pragma once

#include <cstdint>
#include <functional>

namespace pexadu {

struct ItemState {
    // 0 not loaded, -1 off or starting, 1 ready, 2 ready with treasure boxes.
    std::int16_t Prop_GameDllState = 0;
    bool PluginReady = false;
    bool PluginResultPending = false;
    bool BoxPhase = false;
    // The own item video: started by the own item label, ended by a move over the table.
    bool PropVideoShown = false;
    std::int16_t PropVideoSeat = 0;  // 1 + the seat whose video runs, 0 for none

    bool loaded() const { return Prop_GameDllState > 0; }

    // The plug-in's calls that the core makes; empty until a plug-in is loaded.
    std::function<void(std::int16_t, bool)> rec_state;
    std::function<void(std::int16_t)> ExitGameDll;
    std::function<void(bool)> UpdataMyProp;  // told first when the player confirms the exit
    std::function<void()> FixBuffPos;
    std::function<void()> pluginJobs;  // the relay, held-result and treasure-box jobs
};

}  // namespace pexadu
