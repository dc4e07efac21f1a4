// The table window's control model of a client, made with its design values on first use. Its
// handlers are the composition's to install (InstallTableInput, InstallHover, InstallWindowFrame).
#pragma once

#include "table/MainFormModel.h"

namespace pexadu {

struct Client;

MainFormModel& Form(Client& client);

// MainForm to its minimised state (the real window too, once there is one).
void MinimiseMainForm(Client& client);

}  // namespace pexadu
