/*
 * Puts a line into the chat history and into a two-line ticker held in Sysmsg 0 and 1. Both
 * posting functions add to the history first and then call PutIntoTicker, which fills the upper
 * line, then the lower one, and after that scrolls.
 */
#include "social/PostLine.h"

#include <cstdio>

#include "client/Client.h"
#include "social/Talk.h"
#include "table/Form.h"
#include "table/MainFormModel.h"
#include "table/MainFormWindow.h"

namespace pexadu {

namespace {

QString FirstLine(Client& client, int index)
{
    const Control* list = Form(client).Sysmsg.get(index);
    if (list == nullptr || list->Items.empty()) return {};
    return list->Items.front();
}

bool HoldsLine(Client& client, int index)
{
    const Control* list = Form(client).Sysmsg.get(index);
    return list != nullptr && !list->Items.empty();
}

void Replace(Client& client, int index, const QString& text)
{
    ClearSysmsg(client, index);
    AddSysmsg(client, index, text);
}

}  // namespace

void PutIntoTicker(Client& client, const QString& text)
{
    // The ticker goes to the log too, as the table's own system lines do.
    std::fprintf(stderr, "ticker: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
    // The lower line is copied up before it is overwritten: with A over B showing, C leaves B over
    // C.
    if (HoldsLine(client, 1)) {
        Replace(client, 0, FirstLine(client, 1));
        Replace(client, 1, text);
    } else if (HoldsLine(client, 0)) {
        Replace(client, 1, text);
    } else {
        Replace(client, 0, text);
    }
}

void PostLineUncut(Client& client, const QString& line)
{
    AddTalkText(client, line);
    PutIntoTicker(client, line);
}

void PostLine(Client& client, const QString& line)
{
    AddTalkText(client, line);
    PutIntoTicker(client, line.left(kTickerChars));
}

}  // namespace pexadu
