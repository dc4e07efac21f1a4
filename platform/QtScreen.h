// The primary screen's size. Translucency works on every desktop here, so the system version is
// reported as one that has it.
#pragma once

#include "platform/Screen.h"

namespace pexadu {

class QtScreen : public Screen {
public:
    int widthPixels() const override;
    int heightPixels() const override;
    SystemVersion systemVersion() const override { return SystemVersion{2, 6, 1}; }
};

}  // namespace pexadu
