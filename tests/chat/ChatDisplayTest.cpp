// Received chat frames: what reaches the history and the ticker, which bubble and voice they
// start, whether the chat button blinks, and the word filter's order effects.
#include <gtest/gtest.h>

#include "ChatFixture.h"
#include "core/Protocol.h"
#include "social/Chat.h"
#include "social/ChatDisplay.h"
#include "social/Huifu.h"
#include "social/SpeechBubble.h"
#include "social/Talk.h"

namespace pexadu {
namespace {

using test::ChatTable;
using test::kSeatBits;

// The rows below fill these by position, so the order of the members is part of the table.
struct Received {
    std::uint8_t seatBit = 0;
    std::uint8_t list = 0, number = 0, whisper = 0, letter = 0, voiceNumber = 0;
    std::uint32_t tag = 0;
    const char* text = "";
};

GameFrame Build(const Received& r)
{
    // Zeroed, so fields a row leaves at 0 are 0 in the frame and the text is followed by zeros.
    GameFrame f{};
    f[frame::MsgNo] = MsgChat;
    f[frame::SeatBit] = r.seatBit;
    f[chat::PhraseList] = r.list;
    f[chat::PhraseNumber] = r.number;
    f[chat::WhisperTarget] = r.whisper;
    f[chat::VoiceLetter] = r.letter;
    f[chat::VoiceNumber] = r.voiceNumber;
    const QByteArray gbk = toGbk(QString::fromUtf8(r.text));
    // Nothing limits the length here: a row's text must fit in the frame from byte 16 on.
    std::copy(gbk.begin(), gbk.end(), f.begin() + 16);
    // Highest byte first: 272 is 0x110 and becomes 0, 0, 1, 16.
    for (int k = 0; k < 4; ++k) f[frame::ItemTag + std::size_t(k)] = std::uint8_t(r.tag >> (24 - 8 * k));
    return f;
}

// Each value but Plain changes one thing before the frame arrives: the form's state, the nickname
// of seat 0, or the voice group of seat 1.
enum Setting { Plain, Minimised, NoOwnNickname, PathInVoiceGroup };

struct ReceivedCase {
    const char* name;
    Received frame;
    Setting setting;
    const char* line;    // history and ticker; nullptr: nothing posted
    int bubbleSeat;      // -1: no bubble
    const char* phrase;  // the bubble's text
    const char* voice;   // the voice file's name; nullptr: no voice; "": a refused name, the sound only stops
    bool blink;
};

// The sender's bit is 4 for seat 0, the player, then 8, 1 and 2 for seats 1, 2 and 3; 0 is the
// system. Names become 你 only for the player, and everywhere in the line. The voice follows its
// own two bytes and not the phrase lists, so a phrase number the lists lack still plays a file.
const ReceivedCase kReceivedCases[] = {
    {"a system text is neither filtered nor blinks", {0, 0, 0, 0, 0, 0, 0, "系统：fuck"}, Plain, "系统：fuck", -1,
     nullptr, nullptr, false},
    {"the own echo says 你 everywhere", {4, 0, 0, 0, 0, 0, 0, "张三说道： 我是张三"}, Plain, "你说道： 我是你", -1,
     nullptr, nullptr, false},
    {"another seat's line is filtered and blinks", {1, 0, 0, 0, 0, 0, 0, "王五说道： 好fuck牌"}, Plain,
     "王五说道： 好牌", -1, nullptr, nullptr, true},
    {"a whisper to the player", {1, 0, 0, 4, 0, 0, 0, "小心"}, Plain, "王五对你说道： 小心", -1, nullptr, nullptr,
     true},
    {"a whisper of the player", {4, 0, 0, 8, 0, 0, 0, "小心"}, Plain, "你对李四说道： 小心", -1, nullptr, nullptr,
     false},
    {"a whisper between two others", {2, 0, 0, 8, 0, 0, 0, "小心"}, Plain, "赵六对李四说道： 小心", -1, nullptr,
     nullptr, true},
    {"a first-list phrase: bubble, voice and blink", {8, 1, 2, 0, 'a', 2, 0, "李四说道： 快点"}, Plain,
     "李四说道： 快点", 1, "快点吧", "v272013a2.wav", true},
    {"the own phrase: bubble, no voice, no blink", {4, 1, 1, 0, 'a', 1, 0, "张三说道： 你好"}, Plain,
     "你说道： 你好", 0, "你好啊", nullptr, false},
    {"a second-list phrase has no voice", {2, 2, 1, 0, 97, 0, 0, "赵六说道： 再见"}, Plain, "赵六说道： 再见", 3,
     "再见了", nullptr, true},
    {"a phrase the own lists lack shows only the line", {8, 1, 9, 0, 'a', 9, 0, "李四说道： 九"}, Plain,
     "李四说道： 九", -1, nullptr, "v272013a9.wav", true},
    {"phrase number 0 indexes nothing", {8, 1, 0, 0, 'a', 0, 0, "李四说道： 零"}, Plain, "李四说道： 零", -1, nullptr,
     "v272013a0.wav", true},
    {"a phrase while minimised: voice and line, no bubble", {8, 1, 1, 0, 'a', 1, 0, "李四说道： 你好"}, Minimised,
     "李四说道： 你好", -1, nullptr, "v272013a1.wav", true},
    {"voice bytes 0 stop the sound and play nothing", {8, 1, 1, 0, 0, 0, 0, "李四说道： 你好"}, Plain, "李四说道： 你好",
     1, "你好啊", "", true},
    {"a voice group that leaves the folder stops the sound and plays nothing", {8, 1, 1, 0, 'a', 1, 0, "李四说道： 你好"},
     PathInVoiceGroup, "李四说道： 你好", 1, "你好啊", "", true},
    {"an empty own nickname replaces nothing", {4, 0, 0, 0, 0, 0, 0, "说道： abc"}, NoOwnNickname, "说道： abc", -1,
     nullptr, nullptr, false},
    {"a nickname with a listed word loses it", {1, 0, 0, 4, 0, 0, 0, "hi"}, Plain, "王五对你说道： hi", -1, nullptr,
     nullptr, true},
    {"tag 272 is an item record", {8, 0, 0, 0, 0, 0, 272, "李四说道： 道具"}, Plain, nullptr, -1, nullptr, nullptr,
     false},
    {"tag 260 is an item record", {0, 0, 0, 0, 0, 0, 260, "道具"}, Plain, nullptr, -1, nullptr, nullptr, false},
    {"any other tag is chat", {0, 0, 0, 0, 0, 0, 261, "系统"}, Plain, "系统", -1, nullptr, nullptr, false},
};

TEST(ChatDisplay, ReceivedFramesPostTheirLineWithBubbleVoiceAndBlink)
{
    for (const ReceivedCase& k : kReceivedCases) {
        SCOPED_TRACE(k.name);
        ChatTable table;
        Client& c = table.client();
        // Two phrases in the first list and one in the second, so numbers 9 and 0 find no entry.
        table.writePhraseFile(QStringLiteral("[Phrase1]\nnum=2\n1=你好啊\n2=快点吧\n[Phrase2]\nnum=1\n1=再见了\n"));
        for (int r = 0; r < 4; ++r) {
            PlayerInfo& info = c.game.UserInfo[std::size_t(r)];
            info.VoiceGroup = QStringLiteral("27");
            // Slots 10, 20, 30 and 40 tell the seats apart in the file name. Seat 1 with letter a
            // and number 2 gives v, 27, 20, 1, 3, a, 2: v272013a2.wav. Group, slot, sex and kind
            // come from the player, the last two parts from the frame.
            info.VoiceSlot = QString::number(10 * (r + 1));
            info.Sex = 1;
            info.VoiceKind = 3;
        }
        // The row is found by its name, so "listed word" has to stay in it. The nickname goes into
        // the line before the filter runs, which is why the filter shortens it too.
        if (std::string(k.name).find("listed word") != std::string::npos)
            c.game.UserInfo[2].Nickname = QStringLiteral("黑风帮王五");
        if (k.setting == Minimised) Form(c).State = WindowState::Minimised;
        if (k.setting == NoOwnNickname) c.game.UserInfo[0].Nickname.clear();
        if (k.setting == PathInVoiceGroup) c.game.UserInfo[1].VoiceGroup = QStringLiteral("../../x");

        GameFrame f = Build(k.frame);
        RouteChatFrame(c, f);

        const auto& history = TalkWindow(c).Text1.Items;
        const auto& ticker = Form(c).Sysmsg[0].Items;
        if (k.line == nullptr) {
            EXPECT_TRUE(history.empty());
            EXPECT_TRUE(ticker.empty());
            // An item record leaves the chat path altogether: it is passed on once and posts no
            // line.
            EXPECT_EQ(table.itemFrames, 1);
        } else {
            ASSERT_EQ(history.size(), 1u);
            EXPECT_EQ(history[0], QString::fromUtf8(k.line));
            ASSERT_EQ(ticker.size(), 1u);
            EXPECT_EQ(ticker[0], QString::fromUtf8(k.line));
            EXPECT_EQ(table.itemFrames, 0);
        }
        // All four seats are looked at, so a bubble at the wrong seat shows up as well as a
        // missing one.
        for (int s = 0; s < 4; ++s) {
            const SpeechBubble* b = FindSpeechBubble(c, s);
            if (s != k.bubbleSeat) {
                EXPECT_EQ(b, nullptr) << s;
                continue;
            }
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->labPhrase, QString::fromUtf8(k.phrase));
            EXPECT_TRUE(b->Visible);
        }
        EXPECT_EQ(c.social.bubbles.size(), k.bubbleSeat < 0 ? 0u : 1u);
        // Three outcomes: the sound is not touched, it is stopped and nothing follows, or it is
        // stopped and the new file plays. The stop comes first in both of the latter.
        if (k.voice == nullptr) {
            EXPECT_TRUE(table.sounds.empty());
        } else if (*k.voice == '\0') {
            EXPECT_EQ(table.sounds, (std::vector<std::string>{"stop"}));
        } else {
            // Joining paths does not resolve the "..", so it stands in the expected string just as
            // in the played one.
            const std::string path =
                ((c.sys.programDir / ".." / "common" / "halsted") / k.voice).string();
            EXPECT_EQ(table.sounds, (std::vector<std::string>{"stop", "play " + path}));
        }
        EXPECT_EQ(c.core.jobs.chatBlink.flag, k.blink);
        // The count is set together with the flag: 8 when the button is to blink, 0 when it is
        // left alone.
        EXPECT_EQ(c.core.ChatBlinkCount, k.blink ? 8 : 0);
    }
}

TEST(ChatDisplay, TheFilterDeletesWordsInListOrderEachOverTheLastResult)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"王八蛋", ""},
        {"狗娘养的", ""},           // the whole insult goes before its first half is looked for
        {"狗娘们", "们"},
        {"王八shit蛋", "王八蛋"},   // a later word's deletion joins an earlier word, which stays
        {"fufuckck", "fuck"},       // one pass per word
        {"FUCK Shit", "FUCK Shit"},  // case-sensitive
        {"黑风帮的张铁柱看黄片", "的看"},
        {"淫色情忘八蛋亡八蛋", ""},
        {"好牌", "好牌"},
    };
    // In fufuckck the four characters from the third on match and go, and fu and ck close up to
    // the same word. It stays because the search for that word does not start over on its own
    // result.
    for (const Case& k : cases) EXPECT_EQ(FilterChat(QString::fromUtf8(k.in)), QString::fromUtf8(k.out)) << k.in;
}

TEST(ChatDisplay, AWordThatHoldsALaterWordStandsBeforeIt)
{
    const auto& words = FilteredWords();
    // Were a part listed first, its deletion would break the longer word before that was looked
    // for: 狗娘 ahead of 狗娘养的 would leave 养的. A word listed twice fails here as well, since a string
    // contains itself.
    for (std::size_t i = 0; i < words.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(words[i].contains(words[j])) << words[i].toStdString() << " after " << words[j].toStdString();
}

TEST(ChatDisplay, TheTickerKeepsFortyFiveCharactersOfALongLine)
{
    ChatTable table;
    Client& c = table.client();
    // 66 characters: six up to and including the space, then 60 more. The ticker's 45 therefore
    // end after the 39th of those.
    const QString text = QStringLiteral("李四说道： ") + QString(60, QChar(u'长'));
    GameFrame f = Build({8, 0, 0, 0, 0, 0, 0, ""});
    const QByteArray gbk = toGbk(text);
    // At most 200 bytes are copied into the frame. This text needs 131, so it arrives whole and
    // the cut seen below is the ticker's own.
    std::copy(gbk.begin(), gbk.begin() + std::min<qsizetype>(gbk.size(), 200), f.begin() + 16);
    RouteChatFrame(c, f);
    EXPECT_EQ(Form(c).Sysmsg[0].Items.at(0), text.left(45));
    QString whole;
    // The history splits a long line over several rows and loses nothing. Trimming takes off
    // blanks at the ends of a row; the text's one space stands inside a row and is kept.
    for (const QString& row : TalkWindow(c).Text1.Items) whole += row.trimmed();
    EXPECT_EQ(whole, text);
}

}  // namespace
}  // namespace pexadu
