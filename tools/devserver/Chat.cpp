/*
 * Lays a chat line out as a frame and reads it back, describes it as one log line, and turns stdin
 * words into lines that a bot or the server speaks. Each command that passes its checks fills a
 * ChatLine and hands it to Table::speak. buildChat and readChat must use the same byte positions,
 * since one undoes the other.
 */
#include "tools/devserver/Chat.h"

#include "platform/Gbk.h"
#include "tools/devserver/Frames.h"
#include "tools/devserver/Table.h"

#include <cstdio>

namespace pexadu::devserver {

namespace {

constexpr std::size_t kText = 16;
// The field holds 200 bytes. A text that fills it has no 0 byte inside it, so a reader must stop
// here as well as at a 0.
constexpr std::size_t kTextEnd = 216;  // one past byte 215

// The false becomes an optional holding false in runChatCommand: a chat command that failed, as
// opposed to no chat command.
bool refuse(const char* what)
{
    std::fprintf(stderr, "devserver: %s\n", what);
    return false;
}

// Nothing for a word that is not wholly a decimal integer, such as "2x", and for one outside
// low..high, both ends included.
std::optional<int> number(const QString& word, int low, int high)
{
    bool ok = false;
    const int n = word.toInt(&ok);
    if (!ok || n < low || n > high) return std::nullopt;
    return n;
}

// Joins with single spaces, so the spacing typed between words is not kept. A start at the end of
// the list gives an empty string, as for a phrase without text.
QString rest(const QStringList& words, qsizetype from) { return words.mid(from).join(u' '); }

}  // namespace

GameFrame buildChat(const ChatLine& line)
{
    // All bytes start at 0, so the rest of a short text stays 0 and readChat can find its end.
    GameFrame f{};
    f[frame::MsgNo] = MsgChat;
    f[frame::SeatBit] = line.seatBit;
    f[9] = line.list;
    f[10] = line.number;
    f[11] = line.whisper;
    f[13] = line.voiceLetter;
    f[15] = line.voiceNumber;
    // Whole characters only; byte 215 is the text's last.
    const QByteArray bytes = toGbk(line.text);
    std::size_t n = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        const std::size_t len = gbkCharLength(bytes.constData(), std::size_t(bytes.size()), std::size_t(i));
        // With 199 bytes written, a two-byte character would end at 16 + 199 + 2 = 217, past 216,
        // so it is left out whole.
        if (kText + n + len > kTextEnd) break;
        for (std::size_t k = 0; k < len; ++k) f[kText + n + k] = static_cast<std::uint8_t>(bytes[i + qsizetype(k)]);
        n += len;
        i += qsizetype(len);
    }
    // Most significant byte first: tag 272 becomes 0, 0, 1, 16.
    for (int k = 0; k < 4; ++k) f[frame::ItemTag + std::size_t(k)] = static_cast<std::uint8_t>(line.itemTag >> (24 - 8 * k));
    return f;
}

ChatLine readChat(const GameFrame& f)
{
    ChatLine line;
    line.seatBit = f[frame::SeatBit];
    line.list = f[9];
    line.number = f[10];
    line.whisper = f[11];
    line.voiceLetter = f[13];
    line.voiceNumber = f[15];
    line.itemTag = frame::readBigEndian32(f, frame::ItemTag);
    std::size_t end = kText;
    while (end < kTextEnd && f[end] != 0) ++end;
    line.text = fromGbk(reinterpret_cast<const char*>(f.data() + kText), end - kText);
    return line;
}

bool isItemChat(const GameFrame& f)
{
    const std::uint32_t tag = frame::readBigEndian32(f, frame::ItemTag);
    return tag == 272 || tag == 260;
}

std::string describeChat(const ChatLine& line)
{
    // Only the low four bits choose the seat, so 4 and 20 both show as seat 2. A value without
    // exactly one of them set is shown raw: 3 as "bit3", 16 as "bit16".
    const int seat = seatOfBit(line.seatBit & 0x0F);
    const std::string who = line.seatBit == 0 ? "system" : seat >= 0 ? std::to_string(seat) : "bit" + std::to_string(line.seatBit);
    std::string text = "chat " + who + " list " + std::to_string(line.list) + " phrase " + std::to_string(line.number) +
                       " whisper " + std::to_string(line.whisper);
    if (line.itemTag != 0) text += " tag " + std::to_string(line.itemTag);
    // One line per chat: a line break in the text would start a second one.
    QString shown = line.text;
    shown.replace(u'\n', u' ').replace(u'\r', u' ');
    return text + ": " + shown.toStdString();
}

void chooseVoice(ChatLine& line)
{
    // A voice that is already set is kept. Phrase 5 of list 1 gets letter 'a' and number 5.
    if (line.list != 1 || line.voiceLetter != 0 || line.voiceNumber != 0) return;
    line.voiceLetter = 'a';
    line.voiceNumber = line.number;
}

// A chat verb with too few arguments also gives nothing, so "say 1" goes back to the caller as
// unrecognised.
std::optional<bool> runChatCommand(Table& table, const QStringList& words)
{
    if (words.isEmpty()) return std::nullopt;
    const QString& verb = words.front();
    const qsizetype args = words.size() - 1;
    // Starts the text with the nickname, which say and phrase append to and whisper replaces.
    // Nothing when the table has no nickname for the seat.
    auto botLine = [&](int seat) -> std::optional<ChatLine> {
        const std::optional<QString> nickname = table.nicknameAt(seat);
        if (!nickname) return std::nullopt;
        ChatLine line;
        line.seatBit = seatBit(seat);
        line.text = *nickname;
        return line;
    };
    if (verb == u"say" && args >= 2) {
        const auto seat = number(words[1], 0, 3);
        if (!seat) return refuse("say wants a seat from 0 to 3");
        auto line = botLine(*seat);
        if (!line) return refuse("say: nobody sits there");
        line->text += QStringLiteral("说道： ") + rest(words, 2);
        table.speak(*line);
        return true;
    }
    if (verb == u"whisper" && args >= 3) {
        const auto from = number(words[1], 0, 3);
        const auto to = number(words[2], 0, 3);
        if (!from || !to) return refuse("whisper wants two seats from 0 to 3");
        auto line = botLine(*from);
        if (!line) return refuse("whisper: nobody sits there");
        // The target is stored as a seat bit, so seat 2 becomes 4.
        line->whisper = seatBit(*to);
        line->text = rest(words, 3);
        table.speak(*line);
        return true;
    }
    if (verb == u"phrase" && args >= 3) {
        const auto seat = number(words[1], 0, 3);
        const auto list = number(words[2], 1, 2);
        const auto n = number(words[3], 0, 255);
        if (!seat || !list || !n) return refuse("phrase wants a seat 0..3, a list 1 or 2 and a number 0..255");
        auto line = botLine(*seat);
        if (!line) return refuse("phrase: nobody sits there");
        line->list = static_cast<std::uint8_t>(*list);
        line->number = static_cast<std::uint8_t>(*n);
        if (*list == 2) line->voiceLetter = 97;
        line->text += QStringLiteral("说道： ") + rest(words, 4);
        // Must come after list and number are set, because chooseVoice reads both.
        chooseVoice(*line);
        table.speak(*line);
        return true;
    }
    if (verb == u"system" && args >= 1) {
        // The default seat bit 0 already marks a system line, so no seat is looked up.
        ChatLine line;
        line.text = rest(words, 1);
        table.speak(line);
        return true;
    }
    if (verb == u"item-chat" && args >= 2) {
        bool ok = false;
        // Takes any unsigned 32-bit number, not just the two tags isItemChat accepts.
        const std::uint32_t tag = words[1].toUInt(&ok);
        if (!ok) return refuse("item-chat wants a tag number");
        ChatLine line;
        line.itemTag = tag;
        line.text = rest(words, 2);
        table.speak(line);
        return true;
    }
    return std::nullopt;
}

}  // namespace pexadu::devserver
