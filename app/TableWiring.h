// Builds the real table window of the client and connects its window events (minimise and
// restore, activation, closing) and the table's procedures to the client core.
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
};

}  // namespace pexadu
