// What the lines on stdin can ask of the server. Each command is a word and its arguments:
//   quit                  end the server
//   bot-leave SEAT        the bot at SEAT (0..3) leaves; during a hand, when the hand ends
//   bot-join              a new bot sits down at the first free seat
//   drop                  close every client's connection (its seat waits for a reconnect)
//   stall / resume        stop sending and playing, and go on again
//   start                 deal the first hand now, without waiting out its start time
//   lag play|ask|give     hold a client's frames from its next naming for such a turn until the
//                         server has acted for it (Table::lagNext)
//   garbage [MSGNO]       send each client a frame of random bytes
//   say, whisper, phrase, system, item-chat: chat lines (tools/devserver/Chat.h)
//   room-notice ARM NOW   send a room information: ARM and NOW 0 or 1 (bytes 11 and 13)
//   gold SEAT AMOUNT      the gold of SEAT (0..3) changes by AMOUNT (signed)
//   gold-out MASK [ROOM]  the seats of the seat-bit MASK are out of gold; ROOM the seat bits
//                         told to change rooms (0)
//   forced-exit TEXT...   end the game of every client with the rest of the line as text
//   item MSGNO [AT=BYTE ...]  send each client an item frame (44, 45, 46 or any number), bytes set
//   item-chat [AT=BYTE ...]   send each client a chat frame with the item tag (272)
#pragma once

#include <QString>

#include <functional>

namespace pexadu::devserver {

class Table;

class Commands {
public:
    Commands(Table& table, std::function<void()> quit) : table_(table), quit_(std::move(quit)) {}

    // Runs one line; false (with a note on stderr) when it is no known command or its
    // arguments are wrong.
    bool run(const QString& line);

private:
    Table& table_;
    std::function<void()> quit_;
};

}  // namespace pexadu::devserver
