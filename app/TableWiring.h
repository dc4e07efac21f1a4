// Connects the client core's calls on the table window to the window that shows the table.
#pragma once

#include <QWidget>
#include <memory>

namespace pexadu {

struct Client;

class TableWiring {
public:
    explicit TableWiring(Client& client);
    ~TableWiring();

private:
    Client& client_;
    std::unique_ptr<QWidget> window_;
};

}  // namespace pexadu
