// Chat at the development server's table: the frames of a chat line, the one line printed per
// chat (seat, phrase list and number, whisper target and the text; never a token), and the
// stdin commands that make a bot or the server speak:
//   say SEAT TEXT...                 the bot at SEAT says a public line ("<nickname>说道： TEXT")
//   whisper FROM TO TEXT...          the bot at FROM whispers TEXT to seat TO
//   phrase SEAT LIST NUMBER [TEXT]   the bot at SEAT speaks phrase NUMBER of LIST (1 or 2)
//   system TEXT...                   a system line (seat bit 0)
//   item-chat TAG TEXT...            a chat frame tagged as an item record (272 or 260)
#pragma once

#include "core/GameFrame.h"
#include "tools/devserver/Messages.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>

namespace pexadu::devserver {

class Table;

struct ChatLine {
    std::uint8_t seatBit = 0;  // 0 for a system line
    std::uint8_t list = 0;     // byte 9: 0 typed, 1 or 2 a phrase list
    std::uint8_t number = 0;   // byte 10: the phrase's number from 1
    std::uint8_t whisper = 0;  // byte 11: the target's seat bit
    std::uint8_t voiceLetter = 0;
    std::uint8_t voiceNumber = 0;
    std::uint32_t itemTag = 0;  // bytes 236..239, big-endian
    QString text;               // GBK in bytes 16..215
};

GameFrame buildChat(const ChatLine& line);
ChatLine readChat(const GameFrame& f);
bool isItemChat(const GameFrame& f);

// "chat SEAT list L phrase N whisper W: TEXT"; SEAT is "system" for a system line.
std::string describeChat(const ChatLine& line);

// A first-list phrase gets the voice the server chooses for it: letter "a" and its number.
void chooseVoice(ChatLine& line);

// Runs a chat command; nothing when the words are no chat command, else whether it ran.
std::optional<bool> runChatCommand(Table& table, const QStringList& words);

}  // namespace pexadu::devserver
