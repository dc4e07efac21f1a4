// The lines the lobby's stand-in prints for what reaches its window: a lobby message by its
// number and its name ("0x16 LOBBY_MSG_CONNECTING"), a system command by its two numbers
// ("0x112 0xf120"). A run of one lobby message (each within a second of the one before, nothing
// else between) prints its first line at once and, once the run is over, one line with its
// count ("0x16 LOBBY_MSG_CONNECTING (57 in a row)"), so that a client trying to connect for a
// minute is two lines, not hundreds.
#pragma once

#include <QString>
#include <QTimer>
#include <functional>

#include "platform/LobbyLink.h"

namespace pexadu {

class MessageLog {
public:
    explicit MessageLog(std::function<void(const QString&)> print);

    void received(const WindowMessage& message);
    // Something else happened (a request went out, the client ended): a run is over.
    void endRun();

private:
    std::function<void(const QString&)> print_;
    QTimer quiet_;  // a run ends when its message does not come again within this
    QString runLine_;
    std::uint32_t runMessage_ = 0;
    int runLength_ = 0;
};

}  // namespace pexadu
