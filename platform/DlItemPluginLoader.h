// The real item plug-in loader: one shared library at <program folder>/plugin/tools/, opened
// with dlopen only when neither the file nor its folder can be changed by anyone but its
// owner, who must be this user or root, and only when it speaks this client's interface
// version. One attempt per process; the library stays loaded until the process ends.
#pragma once

#include <optional>

#include "platform/ItemPlugin.h"

namespace pexadu {

class DlItemPluginLoader : public ItemPluginLoader {
public:
    ItemPluginLoad load(const std::filesystem::path& programDir) override;

    // One attempt at a given absolute path, without the once-per-process memory; for tests.
    static ItemPluginLoad LoadFile(const std::filesystem::path& file);

private:
    std::optional<ItemPluginLoad> answer_;
};

}  // namespace pexadu
