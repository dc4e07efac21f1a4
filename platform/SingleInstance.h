// One running client per user.
#pragma once

namespace pexadu {

class SingleInstance {
public:
    virtual ~SingleInstance() = default;
    // True when this process is now the only client; false when another one already runs.
    virtual bool acquire() = 0;
};

}  // namespace pexadu
