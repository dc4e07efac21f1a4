/*
 * Manages the player card and the hand's details board, from hover or game event to the refreshed
 * panel. Each model is made when first asked for and lives in client.social. The functions that
 * fill or show one change its fields and then call Changed, which raises the revision and
 * refreshes the panels. ConnectInfoBoards ties this to the form's mouse events and to the seams of
 * the table, the game and the core.
 */
#include "social/InfoBoards.h"

#include "client/Client.h"
#include "social/InfoPanels.h"
#include "table/Form.h"

namespace pexadu {
namespace {

// Shares of the main form's height: on a form 800 high, 0.11 puts the card 88 pixels below Pic1's
// top.
constexpr float kOtherSeatsTop = 0.11f;
constexpr float kOwnSeatTop = 0.42f;
constexpr float kOwnSeatTopReduced = 0.3f;

// The design captions of element 0 of each row, which the elements made at load copy.
const QString kDesignID = QStringLiteral("玩家昵称");
const QString kDesignLeft = QStringLiteral("跑了");
const QString kDesignNum = QStringLiteral("结果");

void Changed(Client& client, SideWindow& window)
{
    ++window.revision;
    RefreshInfoPanels(client);
}

// Fixed notation without decimals shows 1234567 in full; QString's default format would give
// 1.23457e+06.
QString Decimal(double amount) { return QString::number(amount, 'f', 0); }

// Seats become array indexes by a cast to an unsigned type, where a negative seat would turn into
// a huge index, so callers test here first.
bool ValidSeat(int seat) { return seat >= 0 && seat < 4; }

}  // namespace

InformationModel& InformationWindow(Client& client)
{
    auto& slot = client.social.Information;
    if (!slot) {
        slot = std::make_shared<InformationModel>();
        slot->Alpha = TranslucentOnNt5Or6(client.sys.screen.systemVersion()) ? kSideAlpha : 255;
    }
    return *slot;
}

bool InformationVisible(const Client& client) { return client.social.Information && client.social.Information->Visible; }

void TouMouseMove(Client& client, int seat)
{
    if (!ValidSeat(seat)) return;
    // A card on show is not replaced: moving to another portrait changes nothing until the card
    // has been hidden.
    if (InformationVisible(client)) return;
    const PlayerInfo& info = client.game.UserInfo[static_cast<std::size_t>(seat)];
    if (info.Nickname.isEmpty()) return;
    InformationModel& card = InformationWindow(client);
    const MainFormModel& f = Form(client);
    if (seat == 0) {
        card.Left = f.Pic1Left + f.Left;
        card.Top = client.core.ScaleX < 1.0f ? kOwnSeatTopReduced * f.Height : f.Pic1Top + f.Top + kOwnSeatTop * f.Height;
    } else {
        // Seats 1 to 3 start a third of the form's width apart: on a form 900 wide, at 0, 300 and
        // 600 from Pic1's left edge.
        card.Left = f.Pic1Left + f.Left + static_cast<float>(seat - 1) * f.Width / 3;
        card.Top = f.Pic1Top + f.Top + kOtherSeatsTop * f.Height;
    }
    // The order must match the meaning of the nine Inf elements. The values are copied as text, so
    // a later change in UserInfo does not reach a card already shown.
    card.Inf = {info.Nickname,
                info.Sex != 0 ? QStringLiteral("男") : QStringLiteral("女"),
                info.HomePlace,
                Decimal(info.Points),
                Decimal(info.Credit),
                QString::number(info.Logins),
                QString::number(info.Drops),
                QString::number(info.Wins),
                QString::number(info.Losses)};
    card.Visible = true;
    Changed(client, card);
}

// Keeps the model for the next hover, and makes one if there is none. CloseInformation releases it
// instead and does nothing when none exists.
void HideInformation(Client& client)
{
    InformationModel& card = InformationWindow(client);
    card.Visible = false;
    Changed(client, card);
}

void CloseInformation(Client& client)
{
    if (!client.social.Information) return;
    client.social.Information.reset();
    RefreshInfoPanels(client);
}

MingXiModel& MingXiWindow(Client& client)
{
    auto& slot = client.social.frmMingXi;
    if (!slot) {
        slot = std::make_shared<MingXiModel>();
        slot->Alpha = TranslucentOnNt5(client.sys.screen.systemVersion()) ? kSideAlpha : 255;
        // These captions stand only until a deal: ReloadMingXi overwrites all three rows.
        slot->ID.fill(kDesignID);
        slot->isleft.fill(kDesignLeft);
        slot->Num.fill(kDesignNum);
        CentreOnTable(client, *slot, kMingXiWidth, kMingXiHeight);
    }
    return *slot;
}

bool MingXiVisible(const Client& client) { return client.social.frmMingXi && client.social.frmMingXi->Visible; }

void ReloadMingXi(Client& client, const std::array<QString, 4>& nicknames)
{
    // Releasing the old board first makes MingXiWindow build a new one, centred and hidden, so a
    // board left open from the last hand disappears. References taken before the deal must not be
    // used after it.
    client.social.frmMingXi.reset();
    MingXiModel& board = MingXiWindow(client);
    board.ID = nicknames;
    board.isleft.fill(QString());
    board.Num.fill(QString());
    Changed(client, board);
}

void SetDetailsLeft(Client& client, int seat, const QString& text)
{
    // Tested before MingXiWindow is called, so a bad seat neither writes outside the arrays nor
    // loads a board.
    if (!ValidSeat(seat)) return;
    MingXiModel& board = MingXiWindow(client);
    board.isleft[static_cast<std::size_t>(seat)] = text;
    Changed(client, board);
}

void SetDetailsBalance(Client& client, int seat, const QString& text)
{
    if (!ValidSeat(seat)) return;
    MingXiModel& board = MingXiWindow(client);
    board.Num[static_cast<std::size_t>(seat)] = text;
    Changed(client, board);
}

void ShowMingXi(Client& client)
{
    MingXiModel& board = MingXiWindow(client);
    // The position is left alone here: the board appears where its load or the last hover over the
    // icon centred it.
    board.Visible = true;
    board.Topmost = true;
    Changed(client, board);
}

void HideMingXi(Client& client)
{
    MingXiModel& board = MingXiWindow(client);
    board.Visible = false;
    Changed(client, board);
}

void DetailsIconMouseMove(Client& client)
{
    // Before any hand is dealt the hover returns at once, without even loading the board.
    if (!client.core.HandDealt) return;
    MingXiModel& board = MingXiWindow(client);
    CentreOnTable(client, board, kMingXiWidth, kMingXiHeight);
    board.Visible = true;
    Changed(client, board);
}

void ConnectInfoBoards(Client& client)
{
    Client* c = &client;
    MainFormModel& f = Form(client);
    // One handler serves four control arrays, because the element index each of them passes is the
    // relative seat.
    auto seatHover = [c](std::int16_t seat, const MouseEvent&) { TouMouseMove(*c, seat); };
    f.Tou.onMouseMove = seatHover;
    f.Nid.onMouseMove = seatHover;
    f.Cash.onMouseMove = seatHover;
    f.Level.onMouseMove = seatHover;
    f.imgJishu.onMouseMove = [c](const MouseEvent&) { DetailsIconMouseMove(*c); };

    TableSeams& table = client.table.seams;
    table.informationVisible = [c] { return InformationVisible(*c); };
    table.hideInformation = [c] { HideInformation(*c); };
    table.closeInformation = [c] { CloseInformation(*c); };
    table.hideMingXi = [c] { HideMingXi(*c); };

    GameSeams& game = client.game.seams;
    // The four names arrive in the order of relative seats 0 to 3 and become the elements of ID.
    game.reloadDetails = [c](const QString& a, const QString& b, const QString& d, const QString& e) {
        ReloadMingXi(*c, {a, b, d, e});
    };
    game.setDetailsLeft = [c](int seat, const QString& text) { SetDetailsLeft(*c, seat, text); };
    game.setDetailsBalance = [c](int seat, const QString& text) { SetDetailsBalance(*c, seat, text); };
    game.showDetails = [c] { ShowMingXi(*c); };

    // Minimising hides the board; the return to idle hides the board and the card.
    TableLink& core = client.core.table;
    // Extended, since the speech bubbles add their hiding to the same seam.
    core.hideBubblesAndDetails.extend([c] { HideMingXi(*c); });
    core.clearSeatsForIdle.extend([c] {
        // Both hide functions would make a missing window, so the tests keep the return to idle
        // from loading one just to hide it.
        if (c->social.frmMingXi) HideMingXi(*c);
        if (c->social.Information) HideInformation(*c);
    });
}

}  // namespace pexadu
