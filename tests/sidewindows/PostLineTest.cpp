// The posting rule shared by chat lines, system texts and prize texts: the ticker's two lines
// fill top first, then scroll up; the ticker's copy is cut, the history keeps the whole line.
#include <gtest/gtest.h>

#include "../table/TableTestSupport.h"
#include "social/PostLine.h"
#include "social/Talk.h"
#include "table/Form.h"
#include "table/MainFormWindow.h"

namespace pexadu {
namespace {

std::vector<QString> Lines(Client& client, int index) { return Form(client).Sysmsg[index].Items; }

TEST(PostLine, TheTickerFillsTopFirstThenKeepsTheNewestAtTheBottom)
{
    test::TableClient t;
    Client& client = t.client;
    const std::vector<QString> none;
    PostLine(client, "a");
    EXPECT_EQ(Lines(client, 0), std::vector<QString>{"a"});
    EXPECT_EQ(Lines(client, 1), none);
    PostLine(client, "b");
    EXPECT_EQ(Lines(client, 0), std::vector<QString>{"a"});
    EXPECT_EQ(Lines(client, 1), std::vector<QString>{"b"});
    PostLine(client, "c");
    EXPECT_EQ(Lines(client, 0), std::vector<QString>{"b"});
    EXPECT_EQ(Lines(client, 1), std::vector<QString>{"c"});
    EXPECT_EQ(TalkWindow(client).Text1.count(), 3);
}

TEST(PostLine, AnEmptyTopLineWithABottomLineStillScrollsUp)
{
    test::TableClient t;
    Client& client = t.client;
    AddSysmsg(client, 1, "old");
    PostLine(client, "new");
    EXPECT_EQ(Lines(client, 0), std::vector<QString>{"old"});
    EXPECT_EQ(Lines(client, 1), std::vector<QString>{"new"});
}

TEST(PostLine, TheTickerGetsFortyFiveCharactersAndTheHistoryTheWholeLine)
{
    test::TableClient t;
    Client& client = t.client;
    const QString longLine(60, QChar(0x4E2D));  // 60 double-byte characters
    PostLine(client, longLine);
    EXPECT_EQ(Lines(client, 0).front(), QString(45, QChar(0x4E2D)));
    PostLineUncut(client, longLine);
    EXPECT_EQ(Lines(client, 1).front(), longLine);
    // 120 display columns wrap into three history rows of at most 44 columns, twice.
    EXPECT_EQ(TalkWindow(client).Text1.count(), 6);
}

}  // namespace
}  // namespace pexadu
