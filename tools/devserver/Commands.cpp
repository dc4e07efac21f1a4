#include "tools/devserver/Commands.h"

#include "tools/devserver/Chat.h"
#include "tools/devserver/Table.h"

#include <QStringList>

#include <cstdio>

namespace pexadu::devserver {

namespace {

bool refuse(const char* what, const QString& verb)
{
    std::fprintf(stderr, "devserver: %s \"%s\"\n", what, verb.left(40).toUtf8().constData());
    return false;
}

}  // namespace

bool Commands::run(const QString& line)
{
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return true;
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
    } else if (verb == u"garbage" && args <= 1) {
        std::optional<std::uint8_t> msgNo;
        if (args == 1) {
            const int n = words[1].toInt(&ok);
            if (!ok || n < 0 || n > 255) return refuse("garbage wants a message number from 0 to 255, not", words[1]);
            msgNo = static_cast<std::uint8_t>(n);
        }
        table_.sendGarbage(msgNo);
    } else {
        return refuse("unknown command", line);
    }
    return true;
}

}  // namespace pexadu::devserver
