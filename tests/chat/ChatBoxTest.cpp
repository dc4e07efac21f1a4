// The chat box and the one composer behind Enter, the send button and the portraits: what each
// case queues (the whole frame), what the box holds after it and what the history shows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "ChatFixture.h"
#include "core/Protocol.h"
#include "social/Chat.h"
#include "social/ChatPanels.h"
#include "social/Talk.h"

namespace pexadu {
namespace {

using test::ChatTable;

// Seven characters, with a space before the full-width colon and none after it. The caret
// positions further down count on this length.
const QString kPrefix = QStringLiteral("你对李四说 ：");

enum class Press { Enter, Button };

struct BoxCase {
    const char* name;
    Press press;
    const char* box;
    bool prefixed;       // the whisper prefix to 李四 is set (WhisperPrefix)
    std::int16_t seat;   // WhisperSeat
    bool spectating;
    bool throttled;      // ChatAllowed already false
    const char* text;    // the frame's text; nullptr: nothing queued
    // The seat bit of the whisper's target, 0 for a line everyone may read.
    std::uint8_t byte11;
    const char* boxAfter;
    const char* history;  // the history's last line; nullptr: none
};

// A whisper with a seat bit sends only the words behind the prefix, as the target travels in its
// own byte. Without the bit the prefix stays in the text, its first character replaced by the
// sender's nickname. Blanks differ by the way they are sent: Enter leaves them in the box, the
// button clears them.
const BoxCase kBoxCases[] = {
    {"enter on an empty box", Press::Enter, "", false, 0, false, false, nullptr, 0, "", nullptr},
    {"enter on blanks", Press::Enter, "   ", false, 0, false, false, nullptr, 0, "   ", nullptr},
    {"enter on a public line", Press::Enter, "你好", false, 0, false, false, "张三说道： 你好", 0, "", nullptr},
    {"enter on a whisper to a seat", Press::Enter, "你对李四说 ：明天见", true, 8, false, false, "明天见", 8, "", nullptr},
    {"enter on a whisper without seat bit", Press::Enter, "你对李四说 ：明天见", true, 0, false, false,
     "张三对李四说 ：明天见", 0, "", nullptr},
    {"enter on the prefix alone", Press::Enter, " 你对李四说 ： ", true, 8, false, false, nullptr, 0, " 你对李四说 ： ",
     nullptr},
    {"text typed before the prefix stays whole", Press::Enter, "嗨你对李四说 ：明天见", true, 8, false, false,
     "嗨明天见", 8, "", nullptr},
    {"enter too soon loses the text", Press::Enter, "再说", false, 0, false, true, nullptr, 0, "",
     "（发送消息太快！）"},
    {"enter too soon on an empty box", Press::Enter, "", false, 0, false, true, nullptr, 0, "", nullptr},
    {"enter while watching", Press::Enter, "你好", false, 0, true, false, nullptr, 0, "你好", nullptr},
    {"the button while watching", Press::Button, "你好", false, 0, true, false, "张三说道： 你好", 0, "", nullptr},
    {"the button without throttle", Press::Button, "你好", false, 0, false, true, "张三说道： 你好", 0, "", nullptr},
    {"the button loses blanks", Press::Button, "   ", false, 0, false, false, nullptr, 0, "", nullptr},
    {"the button on a whisper", Press::Button, "你对李四说 ：明天见", true, 8, false, false, "明天见", 8, "", nullptr},
};

TEST(ChatBox, EnterAndTheSendButtonQueueTheComposedLine)
{
    for (const BoxCase& k : kBoxCases) {
        SCOPED_TRACE(k.name);
        // A new table for each row, so that the throttle and the history of one case cannot reach
        // the next.
        ChatTable table;
        Client& c = table.client();
        c.core.SessionToken = {0x12, 0x34};
        c.core.launch.Spectating = k.spectating;
        c.core.ChatAllowed = !k.throttled;
        // Set directly and not through a portrait click, because a click sets prefix and seat bit
        // together and one row needs the prefix with no bit.
        c.social.WhisperPrefix = k.prefixed ? kPrefix : QString();
        c.social.WhisperSeat = k.seat;
        Form(c).Chat.setCaption(QString::fromUtf8(k.box));
        if (k.press == Press::Enter) {
            int key = kKeyEnter;
            ChatKeyPress(c, key, 0);
            EXPECT_EQ(key, 0);  // the box never sees the Enter
        } else {
            SendChatButton(c);
        }
        const std::vector<GameFrame> sent = table.sent();
        if (k.text == nullptr) {
            EXPECT_TRUE(sent.empty());
        } else {
            ASSERT_EQ(sent.size(), 1u);
            // Zeroed first, so comparing the whole frame also proves that every byte not set below
            // is 0, those behind the text included.
            GameFrame expected{};
            expected[frame::MsgNo] = MsgChat;
            expected[frame::SeatBit] = test::kOwnBit;
            expected[chat::WhisperTarget] = k.byte11;
            // The text is GBK from byte 16 on: the public line 张三说道： 你好 has seven double-byte
            // characters and one space, 15 bytes.
            const QByteArray gbk = toGbk(QString::fromUtf8(k.text));
            std::copy(gbk.begin(), gbk.end(), expected.begin() + 16);
            expected[frame::Token] = 0x12;
            expected[frame::Token + 1] = 0x34;
            EXPECT_EQ(sent[0], expected);
            EXPECT_TRUE(c.social.WhisperPrefix.isEmpty());
        }
        // Holds for refused lines too: a line stopped by the throttle is not kept for later.
        EXPECT_TRUE(c.core.PendingChat.isEmpty());
        EXPECT_EQ(Form(c).Chat.Caption, QString::fromUtf8(k.boxAfter));
        const BoardList& history = TalkWindow(c).Text1;
        // A line that was sent is not in the history yet. It gets there when a chat frame with the
        // own seat bit is received.
        if (k.history == nullptr) {
            EXPECT_EQ(history.count(), 0);
        } else {
            ASSERT_EQ(history.count(), 1);
            EXPECT_EQ(history.Items.back(), QString::fromUtf8(k.history));
        }
        // Enter starts the throttle whether or not it sent, unless the player only watches.
        if (k.press == Press::Enter) {
            // Equal to the spectating flag because no row is both spectating and throttled. A
            // watcher's Enter leaves the flag true, a player's leaves it false, also where it was
            // false before.
            EXPECT_EQ(c.core.ChatAllowed, k.spectating);
        }
    }
}

TEST(ChatBox, TheThrottleLastsEightHundredMillisecondsOnTheClock)
{
    ChatTable table;
    Client& c = table.client();
    auto enter = [&](const char* text) {
        Form(c).Chat.setCaption(QString::fromUtf8(text));
        int key = kKeyEnter;
        ChatKeyPress(c, key, 0);
        // The count covers this call alone, since sent() hands over the frames queued since it was
        // last asked: the second Enter below gets 0 although the first one queued a frame.
        return table.sent().size();
    };
    EXPECT_EQ(enter("一"), 1u);
    // One millisecond short of the 800, so the refusal tests the upper edge of the wait.
    table.t.fake.loop.advance(799);
    EXPECT_EQ(enter("二"), 0u);
    // The refused Enter does not start the throttle again.
    table.t.fake.loop.advance(1);
    EXPECT_TRUE(c.core.ChatAllowed);
    EXPECT_EQ(enter("三"), 1u);
    EXPECT_FALSE(c.core.ChatAllowed);
}

TEST(ChatBox, TheNicknameAndTheFixedWordsCountTowardsAHundredCharacters)
{
    ChatTable table;
    Client& c = table.client();
    c.game.UserInfo[0].Nickname = QString(30, QChar(u'名'));
    Form(c).Chat.setCaption(QString(80, QChar(u'x')));
    SendChatButton(c);
    const auto sent = table.sent();
    ASSERT_EQ(sent.size(), 1u);
    // 30 for the nickname, 4 for the fixed words with their space, and 66 left of the 80 typed:
    // 100. The limit counts characters, not bytes; in GBK this line takes 133.
    EXPECT_EQ(test::FrameText(sent[0]), QString(30, QChar(u'名')) + QStringLiteral("说道： ") + QString(66, QChar(u'x')));
}

TEST(ChatBox, PortraitClicksStartOneWhisperAndKeepTheTypedText)
{
    ChatTable table;
    Client& c = table.client();
    Form(c).Chat.setCaption(QStringLiteral("明天"));
    // The own portrait, an empty seat and a client not logged in change nothing.
    TouClick(c, 0);
    // A seat counts as empty when its nickname is empty.
    c.game.UserInfo[2].Nickname.clear();
    TouClick(c, 2);
    c.core.LoggedIn = false;
    TouClick(c, 1);
    EXPECT_EQ(Form(c).Chat.Caption, QStringLiteral("明天"));
    EXPECT_TRUE(c.social.WhisperPrefix.isEmpty());
    EXPECT_EQ(table.focusRequests, 0);

    c.core.LoggedIn = true;
    TouClick(c, 1);
    // The second click replaces the first prefix instead of standing in front of it, and the seat
    // bit changes with it.
    TouClick(c, 3);
    EXPECT_EQ(Form(c).Chat.Caption, QStringLiteral("你对赵六说 ：明天"));
    EXPECT_EQ(c.social.WhisperPrefix, QStringLiteral("你对赵六说 ："));
    EXPECT_EQ(c.social.WhisperSeat, test::kSeatBits[3]);
    // One request for each click that was accepted; the three refused ones asked for nothing.
    EXPECT_EQ(table.focusRequests, 2);
}

// The box's own edit of a backspace: the character before the caret goes.
void Backspace(Client& c, int caret)
{
    int key = kKeyBackspace;
    ChatKeyPress(c, key, caret);
    // The handler leaves the key as it is, unlike Enter, so the box still makes its own edit.
    EXPECT_EQ(key, kKeyBackspace);
    // Read after the key press and followed by ChatChange, the order a real box keeps. The handler
    // sees the text before the edit, ChatChange the text after it.
    QString text = Form(c).Chat.Caption;
    if (caret > 0) text.remove(caret - 1, 1);
    Form(c).Chat.setCaption(text);
    ChatChange(c);
}

TEST(ChatBox, ABackspaceRightAfterThePrefixTakesTheWholePrefixAndNothingElse)
{
    struct Case {
        const char* name;
        int caretAfterPrefix;  // characters behind the prefix's end
        const char* boxAfter;
        bool prefixKept;
    } cases[] = {
        {"caret behind the typed text", 2, "你对李四说 ：明", true},
        {"caret right after the prefix", 0, "明天", false},
        {"caret inside the prefix", -3, "明天", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ChatTable table;
        Client& c = table.client();
        TouClick(c, 1);
        Form(c).Chat.setCaption(kPrefix + QStringLiteral("明天"));
        // With the prefix 7 long the carets are 9, 7 and 4. At 9 the last typed character goes and
        // the whisper stays; at 7 and 4 the prefix goes whole and both typed characters stay.
        Backspace(c, int(kPrefix.size()) + k.caretAfterPrefix);
        EXPECT_EQ(Form(c).Chat.Caption, QString::fromUtf8(k.boxAfter));
        EXPECT_EQ(c.social.WhisperPrefix.isEmpty(), !k.prefixKept);
        EXPECT_EQ(c.social.WhisperSeat, k.prefixKept ? test::kSeatBits[1] : 0);
        // The next Enter sends a public line once the prefix is gone.
        int key = kKeyEnter;
        ChatKeyPress(c, key, 0);
        const auto sent = table.sent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0][chat::WhisperTarget], k.prefixKept ? test::kSeatBits[1] : 0);
    }
}

TEST(ChatBox, AKeyPressEmptiesAHistoryOfMoreThanAHundredLines)
{
    // Both sides of the limit: 100 lines stay, 101 are all dropped, not cut back to 100. An
    // ordinary letter is enough to trigger it.
    for (int lines : {100, 101}) {
        ChatTable table;
        Client& c = table.client();
        for (int i = 0; i < lines; ++i) AddTalkText(c, QString::number(i));
        int key = 'a';
        ChatKeyPress(c, key, 0);
        EXPECT_EQ(TalkWindow(c).Text1.count(), lines > 100 ? 0 : lines) << lines;
    }
}

TEST(ChatBox, TheRealBoxPassesItsKeysChangesAndFocus)
{
    ChatTable table;
    Client& c = table.client();
    QLineEdit box;
    ConnectChatBox(c, box);
    TouClick(c, 1);
    box.setText(Form(c).Chat.Caption + QStringLiteral("明天"));
    // setText leaves the caret at the end, where a backspace would take a typed character.
    box.setCursorPosition(int(kPrefix.size()));
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    // sendEvent delivers before it returns, so the results can be read at once without an event
    // loop.
    QCoreApplication::sendEvent(&box, &backspace);
    EXPECT_EQ(box.text(), QStringLiteral("明天"));
    EXPECT_EQ(Form(c).Chat.Caption, QStringLiteral("明天"));
    // The caret ends behind the two remaining characters, not at the start where the prefix was.
    EXPECT_EQ(box.cursorPosition(), 2);

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(&box, &enter);
    EXPECT_EQ(box.text(), QString());
    const auto sent = table.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(test::FrameText(sent[0]), QStringLiteral("张三说道： 明天"));

    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(&box, &in);
    EXPECT_TRUE(c.table.ChatFocused);
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(&box, &out);
    EXPECT_FALSE(c.table.ChatFocused);
}

}  // namespace
}  // namespace pexadu
