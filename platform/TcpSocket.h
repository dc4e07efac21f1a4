// The client's one TCP connection, its states by the numbers the main loop tests
// (7 = connected), and its data-arrival and close events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace pexadu {

class TcpSocket {
public:
    enum State : int {
        Closed = 0,
        Open = 1,
        Listening = 2,
        ConnectionPending = 3,
        ResolvingHost = 4,
        HostResolved = 5,
        Connecting = 6,
        Connected = 7,
        Closing = 8,
        Error = 9,
    };

    virtual ~TcpSocket() = default;

    virtual int state() const = 0;
    // Starts connecting; the state goes through Connecting (6) to Connected (7) or Error (9).
    virtual void connectTo(const std::string& host, std::uint16_t port) = 0;
    // Closes at once; the state is Closed (0) afterwards. Raises no close event.
    virtual void close() = 0;
    // Queues every byte for sending; nothing is dropped while the connection stays up.
    virtual void send(std::span<const std::uint8_t> bytes) = 0;
    // Takes every byte that has arrived and not been taken yet.
    virtual std::vector<std::uint8_t> takeReceived() = 0;
    // Takes in what has reached the connection and waits unannounced, raising the data-arrival
    // event before it returns when bytes came; never waits for more.
    virtual void pollArrivals() = 0;

    // Raised from the loop when bytes have arrived; the argument is how many wait to be taken.
    std::function<void(std::size_t bytesWaiting)> onDataArrival;
    // Raised from the loop when the peer closes the connection or it breaks.
    std::function<void()> onClose;
};

}  // namespace pexadu
