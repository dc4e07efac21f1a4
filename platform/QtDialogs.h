// Message boxes on QMessageBox. Every text shown is also logged; with PEXADU_DIALOGS=log in the
// environment the box is only logged (for runs without a person at the screen).
#pragma once

#include "platform/Dialogs.h"

namespace pexadu {

class QtDialogs : public Dialogs {
public:
    void messageBox(const std::string& text, const std::string& title) override;
};

}  // namespace pexadu
