// The screen the table window opens on, and the system version that decides translucency.
#pragma once

namespace pexadu {

struct SystemVersion {
    int platformId = 2;  // 2: the NT family
    int major = 6;
    int minor = 1;
};

class Screen {
public:
    virtual ~Screen() = default;
    virtual int widthPixels() const = 0;
    virtual int heightPixels() const = 0;
    virtual SystemVersion systemVersion() const = 0;
};

}  // namespace pexadu
