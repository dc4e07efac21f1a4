// The game table behind the server: four seats, their session tokens, and the answers to what
// the seated clients send. A seat is held by a Peer: a client's connection now, later a bot.
#pragma once

#include "tools/devserver/Frames.h"

#include <array>
#include <cstdint>
#include <optional>
#include <random>

namespace pexadu::devserver {

class Peer {
public:
    virtual ~Peer() = default;
    virtual void send(const GameFrame& f) = 0;
};

class Table {
public:
    static constexpr int kSeats = 4;

    explicit Table(LoginSettings settings = {});

    // A whole frame from a peer.
    void onFrame(Peer& from, const GameFrame& f);
    // The peer is gone; its seat becomes free, and its token can reclaim it by a reconnect.
    void onClosed(Peer& peer);

    // The seat bit (1, 2, 4, 8) the peer holds, or 0.
    std::uint8_t seatBitOf(const Peer& peer) const;
    std::uint32_t gameId() const { return gameId_; }

private:
    struct Seat {
        Peer* peer = nullptr;
        Token token{};
        bool tokenIssued = false;
    };

    void login(Peer& from);
    void reconnect(Peer& from, const GameFrame& f);
    std::optional<int> freeSeat() const;
    std::optional<int> seatOf(const Peer& peer) const;
    Token newToken();

    LoginSettings settings_;
    std::array<Seat, kSeats> seats_{};
    std::uint32_t gameId_ = 1;
    std::mt19937 random_;
};

}  // namespace pexadu::devserver
