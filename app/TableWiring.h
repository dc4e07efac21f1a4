// Composes the client (app/Composition.h), then builds the real table window and the dialogs over
// it and connects the window's events (minimise and restore, activation, closing) to the core.
#pragma once

#include <memory>

class QObject;

namespace pexadu {

struct Client;

class TableWiring {
public:
    explicit TableWiring(Client& client);
    ~TableWiring();

private:
    std::unique_ptr<QObject> watcher_;
    std::unique_ptr<class ExitPanels> exitPanels_;
};

}  // namespace pexadu
