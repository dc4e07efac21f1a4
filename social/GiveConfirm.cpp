/*
 * Builds, shows and drops the small dialog that asks before a card is given. The model in
 * client.social exists only while the dialog is open, so a null slot means closed. A press is
 * matched against the two button rectangles and ends in a click handler, and both handlers release
 * the model.
 */
#include "social/GiveConfirm.h"

#include "client/Client.h"
#include "social/SidePanels.h"
#include "social/SocialState.h"
#include "table/Pictures.h"

namespace pexadu {
namespace {

Control Button(Client& client, const BoardRect& r, std::size_t dialogPicture)
{
    Control c;
    c.kind = ControlKind::Image;
    c.Stretch = true;
    c.Left = r.left;
    c.Top = r.top;
    c.Width = r.width;
    c.Height = r.height;
    LoadGifIntoImage(client, c, client.table.gif.DialogGifIds[dialogPicture]);
    return c;
}

}  // namespace

GiveConfirmModel* GiveConfirmation(Client& client) { return client.social.frmGive.get(); }

void OpenGiveConfirmation(Client& client)
{
    CloseGiveConfirmation(client);
    auto g = std::make_shared<GiveConfirmModel>();
    g->Alpha = TranslucentOnNt5(client.sys.screen.systemVersion()) ? kSideAlpha : 255;
    g->Topmost = true;
    CentreOnTable(client, *g, kGiveWidth, kGiveHeight);
    g->ImgOK = Button(client, give::kImgOK, 0);
    g->imgCancel = Button(client, give::kImgCancel, 2);
    g->Visible = true;
    // Hero draws its order from the same counter, so raising it first gives this dialog a higher
    // number than any window numbered before it.
    g->FrontOrder = ++client.social.FrontCounter;
    client.social.frmGive = std::move(g);
    // The move has emptied g, so the model is reached through the client from here on.
    SideWindowChanged(client, *client.social.frmGive);
}

void CloseGiveConfirmation(Client& client)
{
    // With nothing open there is nothing to redraw, so a second close in a row has no effect.
    if (!client.social.frmGive) return;
    client.social.frmGive.reset();
    RefreshSidePanels(client);
}

void GiveOkClick(Client& client)
{
    // judgechupai runs while the dialog still exists. Should it close the dialog itself, the close
    // below finds a null slot and returns.
    client.table.seams.judgechupai(0);
    CloseGiveConfirmation(client);
}

void GiveCancelClick(Client& client) { CloseGiveConfirmation(client); }

void GiveMouseDown(Client& client, float x, float y)
{
    if (give::kImgOK.contains(x, y))
        GiveOkClick(client);
    else if (give::kImgCancel.contains(x, y))
        GiveCancelClick(client);
}

}  // namespace pexadu
