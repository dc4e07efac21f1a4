#include "table/ConnectTable.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QUrl>
#include <cstdio>

#include "client/Client.h"
#include "core/Lobby.h"
#include "table/Form.h"
#include "table/Hover.h"
#include "table/Layout.h"
#include "table/MainFormWindow.h"
#include "table/Pictures.h"
#include "table/Resets.h"
#include "table/WindowFrame.h"
#include "table/SeatClearing.h"

namespace pexadu {
namespace {

constexpr int ReadyButton = 2;
constexpr int ChatButton = 1;
constexpr float ReducedPlaceNameFont = 10.0f;
constexpr float LongPlaceNameSmaller = 2.0f;
constexpr int LongPlaceName = 10;

void ShowButtonPicture(Client& client, int button, int gifEntry)
{
    auto& form = Form(client);
    if (!form.AnNiu.has(button)) return;
    LoadGifIntoImage(client, form.AnNiu[button], client.table.gif.AnNiuGifIds.at(static_cast<std::size_t>(gifEntry)));
}

void SetState(Client& client, WindowState state)
{
    auto& form = Form(client);
    form.State = state;
    if (form.window) {
        form.window->applyWindowState();
        if (state == WindowState::Normal) {
            form.window->raise();
            form.window->activateWindow();
        }
    }
}

// The return to idle empties the seats on the table: portraits, names, gold and levels, the
// player records and the seats' information, speech pictures and ready marks.
void ClearSeatsForIdle(Client& client)
{
    for (int i = 0; i < 4; ++i) ClearSeat(client, i, SeatClearing::Idle);
}

// After a gold-out the other three seats are emptied; the own seat keeps its data.
void ClearOtherSeatsForDrop(Client& client)
{
    for (int i = 1; i < 4; ++i) ClearSeat(client, i, SeatClearing::Drop);
}

void ClearChatAndWealthMarks(Client& client)
{
    auto& form = Form(client);
    form.Chat.setCaption(QString());
    form.Imgwealth.Visible = false;
    form.lbwealth.Visible = false;
    client.table.SeatWealthMultiple.fill(0);
}

}  // namespace

void ShowPlaceName(Client& client, const QString& name, bool reducedScale)
{
    auto& location = Form(client).Location;
    if (reducedScale) location.setFontSize(ReducedPlaceNameFont);
    if (name.size() > LongPlaceName) location.setFontSize(location.FontSize - LongPlaceNameSmaller);
    location.setCaption(name);
}

void ConnectTable(Client& client)
{
    auto& t = client.core.table;
    Client* c = &client;
    t.showMinimised = [c] { ShowMainForm(*c); };
    t.minimise = [c] { MinimiseMainForm(*c); };
    t.restore = [c] { SetState(*c, WindowState::Normal); };
    t.isMinimised = [c] { return Form(*c).State == WindowState::Minimised; };
    t.isNormal = [c] { return Form(*c).State == WindowState::Normal; };
    t.setCaption = [c](const QString& caption) {
        auto& form = Form(*c);
        form.Caption = caption;
        if (form.window) form.window->setWindowTitle(caption);
    };
    t.closeWindow = [c] {
        // Queued, as a posted close is: the message may come while the client waits on a send.
        if (QWidget* window = Form(*c).window.get())
            QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    };
    t.focusChat = [c] {
        auto& form = Form(*c);
        if (form.window && form.window->chat()->isVisible() && form.window->chat()->isEnabled()) {
            form.window->chat()->setFocus();
        }
    };
    t.placeWindow = [c](int l, int tp, int w, int h, int pl, int pt, int pw, int ph, bool framed) {
        PlaceMainForm(*c, float(l), float(tp), float(w), float(h), float(pl), float(pt), float(pw), float(ph));
        PlaceBars(*c);
        // Painted once the window has its final size, so the caption pictures lie inside it.
        if (framed) PaintWindowFrame(*c);
    };
    t.useReducedLayout = [c](float) {
        UseReducedLayout(*c);
        PlaceBars(*c);
    };
    t.clearSysmsg = [c](int line) { ClearSysmsg(*c, line); };
    t.addSysmsg = [c](int line, const QString& text) {
        // The ticker also goes to the log: it is what a person reads of the link's state.
        std::fprintf(stderr, "sysmsg %d: %s\n", line, text.toUtf8().constData());
        std::fflush(stderr);
        AddSysmsg(*c, line, text);
    };
    t.initResourceTables = [c] { InitResourceTables(*c); };
    t.layOutSeatsAndButtons = [c] { LayOutSeatsAndButtons(*c); };
    t.layOutCardsAndTable = [c] { LayOutCardsAndTable(*c); };
    t.showPlaceName = [c](const QString& name, bool reduced) { ShowPlaceName(*c, name, reduced); };
    t.setOwnAccount = [c](const QString& account) { c->table.custom[0].name = account; };
    t.ownServerSeat = [c] { return c->table.custom[0].ServerSeat; };

    t.resetReadyButton = [c] {
        c->table.AnNiuDisabled[ReadyButton] = false;
        ShowButtonPicture(*c, ReadyButton, 4);
    };
    t.showReadyButtonPicture = [c] { ShowButtonPicture(*c, ReadyButton, 4); };
    t.disableReadyButton = [c] { c->table.AnNiuDisabled[ReadyButton] = true; };
    t.enableReadyButton = [c] { c->table.AnNiuDisabled[ReadyButton] = false; };
    t.setChatButtonHover = [c](bool hover) { ShowButtonPicture(*c, ChatButton, hover ? 3 : 2); };
    t.hideTurnClock = [c] {
        Form(*c).Time_Img.Visible = false;
        Form(*c).Number.Visible = false;
    };
    t.clearSeatsForIdle.extend([c] { ClearSeatsForIdle(*c); });
    // The return to idle forgets the lit quick-phrase icons.
    t.clearSeatsForIdle.extend([c] { ClearWordHover(*c); });
    t.clearOtherSeatsForDrop = [c] { ClearOtherSeatsForDrop(*c); };
    t.clearChatAndWealthMarks = [c] { ClearChatAndWealthMarks(*c); };
    t.resetHandStateFull = [c] { ResetHandStateFull(*c); };
    t.resetTable = [c] { ResetTable(*c); };

    t.dialogPicture = [c](std::size_t index) -> std::int16_t {
        const auto& ids = c->table.gif.DialogGifIds;
        return index < ids.size() ? ids[index] : std::int16_t{0};
    };

    client.table.seams.restoreLobby = [c] { RestoreLobby(*c); };
    client.table.seams.resetReconnectCounters = [c] {
        c->core.frmReconnect.ReconnectAttempts = 0;
        c->core.frmReconnect.ReconnectCountdown = 0;
    };
    client.table.seams.openWebPage = [](const QString& address) {
        // Only a web page goes to the desktop's browser, never a file or another handler.
        const QUrl url = QUrl::fromUserInput(address);
        if (url.scheme() == u"http" || url.scheme() == u"https") QDesktopServices::openUrl(url);
    };
}

}  // namespace pexadu
