#include "tools/devserver/Table.h"

namespace pexadu::devserver {

namespace {

std::uint8_t bitOfSeat(int seat) { return static_cast<std::uint8_t>(1u << seat); }

}  // namespace

Table::Table(LoginSettings settings) : settings_(std::move(settings)), random_(std::random_device{}()) {}

void Table::onFrame(Peer& from, const GameFrame& f)
{
    switch (f[frame::MsgNo]) {
    case MsgLogin:
        login(from);
        break;
    case MsgReconnect:
        reconnect(from, f);
        break;
    default:
        break;  // the first form of the server only seats clients
    }
}

void Table::onClosed(Peer& peer)
{
    if (auto seat = seatOf(peer)) seats_[std::size_t(*seat)].peer = nullptr;
}

std::uint8_t Table::seatBitOf(const Peer& peer) const
{
    auto seat = seatOf(peer);
    return seat ? bitOfSeat(*seat) : 0;
}

void Table::login(Peer& from)
{
    // A second login on the same connection keeps its seat and gets a fresh token.
    std::optional<int> seat = seatOf(from);
    if (!seat) seat = freeSeat();
    if (!seat) {
        from.send(buildLoginReply(LoginResult::GameFailedToStart, 0, Token{}, gameId_, settings_));
        return;
    }
    Seat& s = seats_[std::size_t(*seat)];
    s.peer = &from;
    s.token = newToken();
    s.tokenIssued = true;
    from.send(buildLoginReply(LoginResult::Accepted, bitOfSeat(*seat), s.token, gameId_, settings_));
}

void Table::reconnect(Peer& from, const GameFrame& f)
{
    const Token token = tokenOf(f);
    for (int i = 0; i < kSeats; ++i) {
        Seat& s = seats_[std::size_t(i)];
        if (!s.tokenIssued || s.token != token) continue;
        // The old connection may not have noticed its loss yet; the reconnect wins the seat.
        if (auto old = seatOf(from); old && *old != i) seats_[std::size_t(*old)].peer = nullptr;
        s.peer = &from;
        from.send(buildReconnectReply(true, bitOfSeat(i), s.token, gameId_));
        return;
    }
    // A token this server never issued (it was restarted, say) still gets a seat, under the
    // token the client holds, since the client keeps its own token across a reconnect.
    std::optional<int> seat = seatOf(from);
    if (!seat) seat = freeSeat();
    if (!seat) {
        from.send(buildReconnectReply(false, 0, token, gameId_));
        return;
    }
    Seat& s = seats_[std::size_t(*seat)];
    s.peer = &from;
    s.token = token;
    s.tokenIssued = true;
    from.send(buildReconnectReply(true, bitOfSeat(*seat), s.token, gameId_));
}

std::optional<int> Table::freeSeat() const
{
    // A seat whose player lost the link is kept for that player's reconnect while another is free.
    for (int i = 0; i < kSeats; ++i)
        if (seats_[std::size_t(i)].peer == nullptr && !seats_[std::size_t(i)].tokenIssued) return i;
    for (int i = 0; i < kSeats; ++i)
        if (seats_[std::size_t(i)].peer == nullptr) return i;
    return std::nullopt;
}

std::optional<int> Table::seatOf(const Peer& peer) const
{
    for (int i = 0; i < kSeats; ++i)
        if (seats_[std::size_t(i)].peer == &peer) return i;
    return std::nullopt;
}

Token Table::newToken()
{
    // Never 0 0: that is what a client holds before its first frame.
    std::uniform_int_distribution<int> byte(1, 255);
    return Token{static_cast<std::uint8_t>(byte(random_)), static_cast<std::uint8_t>(byte(random_))};
}

}  // namespace pexadu::devserver
