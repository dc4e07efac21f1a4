/*
 * Hands out the client's one window model, created on demand, and minimises it.
 */
#include "table/Form.h"

#include "client/Client.h"
#include "table/MainFormWindow.h"

namespace pexadu {

MainFormModel& Form(Client& client)
{
    if (!client.table.MainForm) client.table.MainForm = std::make_shared<MainFormModel>();
    return *client.table.MainForm;
}

void MinimiseMainForm(Client& client)
{
    MainFormModel& form = Form(client);
    form.State = WindowState::Minimised;
    // Before the window exists, only the model's state changes.
    if (form.window) form.window->applyWindowState();
}

}  // namespace pexadu
