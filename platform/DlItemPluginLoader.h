// The real item plug-in loader: one shared library at <program folder>/plugin/tools/. The file
// is opened once, walking down from the program's folder without following a link; it is loaded
// only when neither the file (one name, a regular file) nor any folder on the way can be changed
// by anyone but its owner, who must be this user or root, and then that very descriptor is
// loaded, so nothing put in its place after the checks runs. It must speak this client's
// interface version. One attempt per process; the library stays loaded until the process ends.
#pragma once

#include <optional>

#include "platform/ItemPlugin.h"

namespace pexadu {

class DlItemPluginLoader : public ItemPluginLoader {
public:
    ItemPluginLoad load(const std::filesystem::path& programDir) override;

    // One attempt for a given program folder, without the once-per-process memory; for tests.
    static ItemPluginLoad LoadFrom(const std::filesystem::path& programDir);

private:
    std::optional<ItemPluginLoad> answer_;
};

}  // namespace pexadu
