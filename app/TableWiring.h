// Builds the real table window of the client and the dialogs over it, and connects its window
// events (minimise and restore, activation, closing) and the table's procedures to the core.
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
