/*
 * Turns one input line into a call on the table or the quit callback. The line is split at spaces
 * and offered to the chat commands first; what they do not recognise is matched here by verb and
 * argument count. Arguments are checked before the table is called, so a refused command changes
 * nothing. Some commands return the table's own answer, the others true once the call is made.
 */
#include "tools/devserver/Commands.h"

#include "tools/devserver/Chat.h"
#include "core/GameFrame.h"
#include "tools/devserver/Table.h"

#include <QStringList>

#include <cstdio>

namespace pexadu::devserver {

namespace {

bool refuse(const char* what, const QString& verb)
{
    // The quoted input is cut to 40 characters to keep the note short. The temporary UTF-8 bytes
    // live until fprintf returns.
    std::fprintf(stderr, "devserver: %s \"%s\"\n", what, verb.left(40).toUtf8().constData());
    return false;
}

}  // namespace

bool Commands::run(const QString& line)
{
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    // A blank line counts as success, and the code below needs at least one word.
    if (words.isEmpty()) return true;
    // Only an empty result goes on to the verbs below. A false ends here too, since its note is
    // already printed.
    if (const std::optional<bool> chat = runChatCommand(table_, words)) return *chat;
    const QString& verb = words.front();
    const qsizetype args = words.size() - 1;
    bool ok = true;
    if (verb == u"quit" && args == 0) {
        quit_();
    } else if (verb == u"bot-leave" && args == 1) {
        const int seat = words[1].toInt(&ok);
        if (!ok || seat < 0 || seat > 3) return refuse("bot-leave wants a seat from 0 to 3, not", words[1]);
        return table_.botLeave(seat);
    } else if (verb == u"bot-join" && args == 0) {
        return table_.botJoin();
    } else if (verb == u"drop" && args == 0) {
        table_.dropClients();
    } else if (verb == u"stall" && args == 0) {
        table_.stall();
    } else if (verb == u"resume" && args == 0) {
        table_.resume();
    } else if (verb == u"lag" && args == 1) {
        using LagTurn = Table::LagTurn;
        if (words[1] == u"play") table_.lagNext(LagTurn::Play);
        else if (words[1] == u"ask") table_.lagNext(LagTurn::Ask);
        else if (words[1] == u"give") table_.lagNext(LagTurn::Give);
        else return refuse("lag wants play, ask or give, not", words[1]);
    } else if (verb == u"start" && args == 0) {
        return table_.startNow();
    } else if (verb == u"garbage" && args <= 1) {
        // Stays empty when no number is given, which differs from asking for message number 0.
        std::optional<std::uint8_t> msgNo;
        if (args == 1) {
            const int n = words[1].toInt(&ok);
            if (!ok || n < 0 || n > 255) return refuse("garbage wants a message number from 0 to 255, not", words[1]);
            msgNo = static_cast<std::uint8_t>(n);
        }
        table_.sendGarbage(msgNo);
    } else if (verb == u"room-notice" && args == 2) {
        const int arm = words[1].toInt(&ok);
        // Each conversion overwrites its flag, so a second one keeps a bad ARM from being hidden
        // by a good NOW.
        bool ok2 = false;
        const int now = words[2].toInt(&ok2);
        if (!ok || !ok2 || arm < 0 || arm > 1 || now < 0 || now > 1)
            return refuse("room-notice wants ARM and NOW of 0 or 1, not", line);
        table_.roomNotice(arm == 1, now == 1);
    } else if (verb == u"gold" && args == 2) {
        const int seat = words[1].toInt(&ok);
        if (!ok || seat < 0 || seat > 3) return refuse("gold wants a seat from 0 to 3, not", words[1]);
        // The flag can be reused because the seat's result has been checked already. An amount
        // beyond 64 bits fails the conversion.
        const qlonglong amount = words[2].toLongLong(&ok);
        if (!ok) return refuse("gold wants a signed 64-bit amount, not", words[2]);
        return table_.goldChange(seat, amount);
    } else if (verb == u"gold-out" && (args == 1 || args == 2)) {
        // The mask is a decimal sum of seat bits: seats 0 and 2 are 1 + 4 = 5.
        const int mask = words[1].toInt(&ok);
        if (!ok || mask < 0 || mask > 255) return refuse("gold-out wants a mask from 0 to 255, not", words[1]);
        int room = 0;
        if (args == 2) {
            room = words[2].toInt(&ok);
            if (!ok || room < 0 || room > 255) return refuse("gold-out wants a room mask from 0 to 255, not", words[2]);
        }
        table_.goldOut(static_cast<std::uint8_t>(mask), static_cast<std::uint8_t>(room));
    } else if (verb == u"forced-exit" && args >= 1) {
        // Cuts the verb off the line itself instead of joining words, so spacing inside the text
        // survives. The first trim puts the verb at position 0, where the cut expects it.
        table_.forcedExit(line.trimmed().mid(verb.size()).trimmed());
    } else if ((verb == u"item" && args >= 1) || verb == u"item-chat") {
        GameFrame f{};
        qsizetype first = 1;
        if (verb == u"item") {
            const int n = words[1].toInt(&ok);
            if (!ok || n < 0 || n > 255) return refuse("item wants a message number from 0 to 255, not", words[1]);
            f[frame::MsgNo] = static_cast<std::uint8_t>(n);
            first = 2;
        } else {
            f[frame::MsgNo] = MsgChat;
            // The tag is big-endian and its two high bytes stay 0: 272 is 1 * 256 + 16, so these
            // bytes are 1 and 16.
            f[frame::ItemTag + 2] = 272 >> 8;
            f[frame::ItemTag + 3] = 272 & 0xFF;
        }
        // Pairs are applied in order over the bytes set above, so a later one wins and may even
        // replace the message number. One bad pair refuses the command before anything is sent.
        for (qsizetype i = first; i < words.size(); ++i) {
            const QStringList pair = words[i].split(u'=');
            bool atOk = false, valueOk = false;
            // A word without exactly one '=' leaves both flags false and is refused below.
            const int at = pair.size() == 2 ? pair[0].toInt(&atOk) : -1;
            // Base 0 lets the value carry a C prefix, while AT is decimal: "100=0x1F" sets byte
            // 100 to 31.
            const int value = pair.size() == 2 ? pair[1].toInt(&valueOk, 0) : -1;
            if (!atOk || !valueOk || at < 0 || at >= int(FRAME_SIZE) || value < 0 || value > 255)
                return refuse("item bytes are AT=BYTE with AT 0..271 and BYTE 0..255, not", words[i]);
            f[std::size_t(at)] = static_cast<std::uint8_t>(value);
        }
        table_.sendItem(f);
    } else {
        // Known verbs with the wrong number of arguments end here too, such as "drop 1".
        return refuse("unknown command", line);
    }
    return true;
}

}  // namespace pexadu::devserver
