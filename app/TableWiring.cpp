#include "app/TableWiring.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

#include "app/Composition.h"
#include "client/Client.h"
#include "core/Startup.h"
#include "core/dialogs/ExitPanels.h"
#include "gifcontrol/AniGifWidget.h"
#include "platform/page/QtWebView.h"
#include "social/ConnectChat.h"
#include "table/Browsers.h"
#include "table/Form.h"
#include "table/MainFormWindow.h"
#include "table/TableSurface.h"

namespace pexadu {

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
    ComposeClient(client);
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
