/*
 * Keeps the model of a notice window centred on the table, with the illegal-play text as its
 * default. The first use creates the model, later calls change it and report the change so that
 * its panel follows, and a click on its label hides it.
 */
#include "social/ChuPai.h"

#include "client/Client.h"
#include "social/SidePanels.h"
#include "social/SocialState.h"

namespace pexadu {

ChuPaiModel& ChuPaiWindow(Client& client)
{
    auto& slot = client.social.ChuPai;
    if (!slot) {
        slot = std::make_shared<ChuPaiModel>();
        slot->Visible = true;
        slot->Topmost = true;
        CentreOnTable(client, *slot, kChuPaiWidth, kChuPaiHeight);
        slot->Label2 = kIllegalPlayText;
        SideWindowChanged(client, *slot);
    }
    return *slot;
}

bool ChuPaiLoaded(const Client& client) { return client.social.ChuPai != nullptr; }

void ShowChuPai(Client& client, const QString& text)
{
    ChuPaiModel& n = ChuPaiWindow(client);
    n.Label2 = text;
    n.Visible = true;
    n.Topmost = true;
    SideWindowChanged(client, n);
}

// Hiding keeps the model and its text; only CloseChuPai drops it, after which the next use starts
// again centred with the default text.
void HideChuPai(Client& client)
{
    ChuPaiModel& n = ChuPaiWindow(client);
    n.Visible = false;
    SideWindowChanged(client, n);
}

void CloseChuPai(Client& client)
{
    if (!client.social.ChuPai) return;
    client.social.ChuPai.reset();
    RefreshSidePanels(client);
}

bool ChuPaiVisible(const Client& client) { return client.social.ChuPai && client.social.ChuPai->Visible; }

void ChuPaiMouseDown(Client& client, float x, float y)
{
    if (chupai::kLabel1.contains(x, y)) HideChuPai(client);
}

}  // namespace pexadu
