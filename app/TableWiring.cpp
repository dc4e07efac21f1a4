#include "app/TableWiring.h"

#include <QEvent>
#include <QWindow>
#include <cstdio>

#include "core/Client.h"
#include "core/Startup.h"

namespace pexadu {
namespace {

// The system-message ticker also goes to the log: it is what a person reads of the link's state.
void LogSysmsg(int line, const QString& text)
{
    std::fprintf(stderr, "sysmsg %d: %s\n", line, text.toUtf8().constData());
    std::fflush(stderr);
}

// Tells the core when the person minimises or restores the window.
class StateWatcher : public QObject {
public:
    explicit StateWatcher(Client& client) : client_(client) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange) {
            auto* window = static_cast<QWidget*>(watched);
            if (window->isMinimized()) {
                OnTableMinimised(client_);
            } else if (!restoring_) {
                restoring_ = true;
                OnTableRestored(client_);
                restoring_ = false;
            }
        }
        return false;
    }

private:
    Client& client_;
    bool restoring_ = false;
};

}  // namespace

TableWiring::TableWiring(Client& client) : client_(client), window_(std::make_unique<QWidget>())
{
    QWidget* window = window_.get();
    window->setWindowFlag(Qt::FramelessWindowHint);
    window->setWindowTitle(QStringLiteral("pexdu"));
    window->installEventFilter(new StateWatcher(client));

    auto& t = client.core.table;
    t.clearSysmsg = [](int) {};
    t.addSysmsg = [](int line, const QString& text) { LogSysmsg(line, text); };
    t.showMinimised = [window] { window->showMinimized(); };
    t.minimise = [window] { window->showMinimized(); };
    t.restore = [window] {
        window->showNormal();
        window->raise();
        window->activateWindow();
    };
    t.isMinimised = [window] { return window->isMinimized(); };
    t.isNormal = [window] { return !window->isMinimized() && !window->isMaximized(); };
    t.setCaption = [window](const QString& caption) { window->setWindowTitle(caption); };
    t.placeWindow = [window](int l, int tp, int w, int h, int, int, int, int, bool) { window->setGeometry(l, tp, w, h); };
}

TableWiring::~TableWiring() = default;

}  // namespace pexadu
