#include "app/TableWiring.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include "client/Client.h"
#include "core/ConnectLinkRecovery.h"
#include "core/dialogs/ExitPanels.h"
#include "game/ConnectGameFlow.h"
#include "gifcontrol/AniGifWidget.h"
#include "game/ConnectSettlement.h"
#include "items/ItemBridge.h"
#include "core/Startup.h"
#include "social/ConnectSideWindows.h"
#include "social/ConnectChat.h"
#include "social/ConnectSound.h"
#include "social/Chat.h"
#include "social/InfoBoards.h"
#include "table/Keys.h"
#include "table/ConnectTable.h"
#include "table/Form.h"
#include "table/MainFormWindow.h"
#include "table/Browsers.h"
#include "table/TableSurface.h"
#include "platform/QtWebView.h"

namespace pexadu {

namespace {

// The plug-in's requests reach the table's own handlers, and the table's keys reach the plug-in.
void ConnectPluginToTable(Client& client)
{
    Client* c = &client;
    ItemSeams& seams = client.items.seams;
    seams.pic1KeyDown = [c](std::int16_t keyCode, std::int16_t shift) {
        std::int16_t key = keyCode;
        Pic1KeyDown(*c, key, shift);
    };
    seams.keyPreviewOn = [c] { c->table.KeyPreview = true; };
    seams.seatClick = [c](std::int16_t seat) { TouClick(*c, seat); };
    seams.seatHover = [c](std::int16_t seat) { TouMouseMove(*c, seat); };
    client.table.seams.pluginSetKeyDown = [c](std::int16_t& key) {
        if (c->items.SetKeyDown) c->items.SetKeyDown(key);
    };
}

}  // namespace

namespace {

// The window's resize handler sees every change of state, whoever made it; the handler itself
// restores the window, hence the guard.
class WindowEvents : public QObject {
public:
    explicit WindowEvents(Client& client) : client_(client) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::WindowStateChange:
            onStateChange(window->isMinimized());
            break;
        case QEvent::WindowActivate:
            client_.core.table.focusChat();
            break;
        case QEvent::Close:
            ShutDown(client_);
            return true;
        default:
            break;
        }
        return false;
    }

private:
    void onStateChange(bool minimised)
    {
        Form(client_).State = minimised ? WindowState::Minimised : WindowState::Normal;
        if (minimised) {
            OnTableMinimised(client_);
        } else if (!restoring_) {
            restoring_ = true;
            OnTableRestored(client_);
            restoring_ = false;
        }
    }

    Client& client_;
    bool restoring_ = false;
};

}  // namespace

TableWiring::TableWiring(Client& client) : watcher_(std::make_unique<WindowEvents>(client))
{
    ConnectTable(client);
    ConnectGameFlow(client);
    ConnectSettlement(client);
    ConnectSideWindows(client);
    ConnectChat(client);
    ConnectSound(client);
    ConnectInfoBoards(client);
    ConnectLinkRecovery(client);
    ConnectItemBridge(client);
    ConnectPluginToTable(client);
    MainFormWindow& window = CreateMainFormWindow(client);
    window.installEventFilter(watcher_.get());
    exitPanels_ = std::make_unique<ExitPanels>(client, window);
    ConnectChatWindow(client, window);
    // The animated-picture control GIFplayer sits hidden on the table window; the window owns it.
    auto* gifPlayer = new gif::AniGifWidget(client.sys.loop, &window);
    gifPlayer->setObjectName(QStringLiteral("GIFplayer"));
    gifPlayer->hide();
    // The two page views stand on the table surface and follow the model's WebBrowser1 and 2.
    if (auto* views = dynamic_cast<QtWebViews*>(client.sys.web)) views->attach(window.surface());
    window.afterSync = [&client] { SyncBrowserViews(client); };
    SyncBrowserViews(client);
}

TableWiring::~TableWiring() = default;

}  // namespace pexadu
