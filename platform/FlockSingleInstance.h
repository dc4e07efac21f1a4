// One client per user: an exclusive lock on a file in the user's private runtime folder.
#pragma once

#include <filesystem>

#include "platform/SingleInstance.h"

namespace pexadu {

class FlockSingleInstance : public SingleInstance {
public:
    explicit FlockSingleInstance(std::filesystem::path folder) : folder_(std::move(folder)) {}
    ~FlockSingleInstance() override;
    bool acquire() override;

private:
    std::filesystem::path folder_;
    int fd_ = -1;
};

}  // namespace pexadu
