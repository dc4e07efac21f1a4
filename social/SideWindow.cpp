/*
 * Centres a side window on the table window and announces changes by raising the revision and
 * refreshing the panels; centring alone announces nothing.
 */
#include "social/SideWindow.h"

#include "client/Client.h"
#include "social/SidePanels.h"
#include "table/Form.h"

namespace pexadu {

void CentreOnTable(Client& client, SideWindow& window, float width, float height)
{
    const MainFormModel& f = Form(client);
    window.Left = f.Left + (f.Width - width) / 2;
    window.Top = f.Top + (f.Height - height) / 2;
}

void SideWindowChanged(Client& client, SideWindow& window)
{
    ++window.revision;
    RefreshSidePanels(client);
}

}  // namespace pexadu
