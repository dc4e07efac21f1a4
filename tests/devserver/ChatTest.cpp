// Chat at the development server's table: a client's line is printed once and relayed to every
// seated client, with its own bytes and each recipient's token; the chat commands speak for a
// bot or the server.
#include "tools/devserver/Chat.h"
#include "tools/devserver/Commands.h"
#include "tools/devserver/Table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>


namespace pexadu::devserver {
namespace {

// Checks chat from both sides of the table: what it prints and what each logged-in client
// receives. The fixture seats two recording clients beside two bots, so a test hands the table a
// frame or runs a command, then reads the recorded lines and frames. Each client's token and seat
// come from the login reply in its own record, so logins must precede any chat. The last test
// needs no table and checks only how a long text is cut.
struct Client : Peer {
    std::vector<GameFrame> sent;
    void send(const GameFrame& f) override { sent.push_back(f); }
    std::vector<GameFrame> chats() const
    {
        std::vector<GameFrame> out;
        for (const GameFrame& f : sent)
            if (f[frame::MsgNo] == MsgChat) out.push_back(f);
        return out;
    }
    // Searches the recorded frames for the login reply, so it gives a zero token before the login
    // and again once sent has been cleared.
    Token token() const
    {
        for (const GameFrame& f : sent)
            if (f[frame::MsgNo] == MsgLoginReply) return tokenOf(f);
        return {};
    }
    std::uint8_t seatBit() const
    {
        for (const GameFrame& f : sent)
            if (f[frame::MsgNo] == MsgLoginReply) return f[frame::SeatBit];
        return 0;
    }
};

struct Lines : Output {
    std::vector<std::string> lines;
    void line(const std::string& text) override { lines.push_back(text); }
    // rfind with position 0 can match only at the start of a line, so a prefix that turns up
    // inside a chat text is not counted.
    std::vector<std::string> starting(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l);
        return out;
    }
};

// With arm ignored, no timed step of the table ever fires, and only the frames and commands a test
// sends can move it.
struct NoTimer : Scheduler {
    void arm(int) override {}
    void disarm() override {}
};

GameFrame login(const char* account)
{
    GameFrame f{};
    f[frame::MsgNo] = MsgLogin;
    f[14] = 1;
    // The terminator is not copied; the zeroed frame supplies it.
    for (std::size_t i = 0; account[i]; ++i) f[16 + i] = static_cast<std::uint8_t>(account[i]);
    return f;
}

struct ChatTable : testing::Test {
    ChatTable()
    {
        TableOptions o;
        o.bots = 2;
        o.seed = 3;
        table = std::make_unique<Table>(o, out, timer);
        table->onFrame(a, login("alice"));
        table->onFrame(b, login("bob"));
    }
    // Builds the frame a real client would send: its own seat bit in the line, then its token
    // stamped on. Without that stamp the table would refuse the chat as illegal.
    GameFrame chatFrom(Client& from, const QString& text, std::uint8_t list = 0, std::uint8_t number = 0)
    {
        ChatLine line;
        line.seatBit = from.seatBit();
        line.list = list;
        line.number = number;
        line.text = text;
        GameFrame f = buildChat(line);
        stamp(f, from.token(), 1);
        return f;
    }

    // The table is handed references to out and timer, so both are declared before it and
    // destroyed after it.
    Lines out;
    NoTimer timer;
    std::unique_ptr<Table> table;
    Client a, b;
};

TEST_F(ChatTable, AClientsLineIsPrintedOnceAndReachesEveryClientWithItsToken)
{
    const GameFrame f = chatFrom(a, QStringLiteral("alice说道： 你好"));
    table->onFrame(a, f);
    const int seat = seatOfBit(a.seatBit());
    EXPECT_EQ(out.starting("chat "),
              std::vector<std::string>{"chat " + std::to_string(seat) + " list 0 phrase 0 whisper 0: alice说道： 你好"});
    // The sender is in the loop too, as it gets its own line back. Stamping a copy of the sent
    // frame changes just the token and game id, so the comparison covers all the other bytes
    // unaltered.
    for (Client* c : {&a, &b}) {
        ASSERT_EQ(c->chats().size(), 1u);
        GameFrame expected = f;
        stamp(expected, c->token(), table->gameId());
        EXPECT_EQ(c->chats()[0], expected);
    }
}

TEST_F(ChatTable, AChatWithoutTheSeatsTokenReachesNobody)
{
    GameFrame f = chatFrom(a, QStringLiteral("x"));
    // Flipping all eight bits gives a different byte whatever token the seat was dealt.
    f[frame::Token] ^= 0xFF;
    table->onFrame(a, f);
    EXPECT_TRUE(out.starting("chat ").empty());
    EXPECT_EQ(out.starting("illegal: ").size(), 1u);
    EXPECT_TRUE(b.chats().empty());
}

TEST_F(ChatTable, AFirstListPhraseGetsItsVoiceAndASecondListPhraseKeepsItsOwn)
{
    table->onFrame(a, chatFrom(a, QStringLiteral("alice说道： 快点"), 1, 3));
    GameFrame second = chatFrom(a, QStringLiteral("alice说道： 再见"), 2, 1);
    // Sets the voice letter by hand, as chatFrom leaves it alone. The relayed frame must keep this
    // 97 and a voice number of 0, whereas the first-list phrase 3 arrives with 'a' and 3.
    second[13] = 97;
    stamp(second, a.token(), 1);
    table->onFrame(a, second);
    const auto got = b.chats();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0][13], 'a');
    EXPECT_EQ(got[0][15], 3);
    EXPECT_EQ(got[1][13], 97);
    EXPECT_EQ(got[1][15], 0);
}

TEST_F(ChatTable, CommandsSpeakForABotTheServerAndTheItemPlugIn)
{
    Commands commands(*table, [] {});
    int bot = -1;
    // Finds the lowest seat that neither client holds. Two of the four seats are theirs, so one of
    // the first three must be a bot's.
    for (int s = 0; s < 4 && bot < 0; ++s)
        if (s != seatOfBit(a.seatBit()) && s != seatOfBit(b.seatBit())) bot = s;
    ASSERT_GE(bot, 0);
    const QString n = QString::number(bot);
    const QString target = QString::number(seatOfBit(a.seatBit()));
    // One command and the fields its chat frame must read back with. The whisper target is typed
    // as a seat number but expected as a seat bit, and item tag 272 is too big for one byte: cut
    // to eight bits it would read 16.
    struct Case {
        QString command;
        std::uint8_t seatBit, list, number, whisper, letter, voice;
        std::uint32_t tag;
        QString textEnd;
    } cases[] = {
        {"say " + n + " 大家 好", seatBit(bot), 0, 0, 0, 0, 0, 0, QStringLiteral("说道： 大家 好")},
        {"whisper " + n + " " + target + " 悄悄话", seatBit(bot), 0, 0, a.seatBit(), 0, 0, 0, QStringLiteral("悄悄话")},
        {"phrase " + n + " 1 2 快点", seatBit(bot), 1, 2, 0, 'a', 2, 0, QStringLiteral("说道： 快点")},
        {"phrase " + n + " 2 5", seatBit(bot), 2, 5, 0, 97, 0, 0, QStringLiteral("说道： ")},
        {"system 欢迎光临", 0, 0, 0, 0, 0, 0, 0, QStringLiteral("欢迎光临")},
        {"item-chat 272 道具", 0, 0, 0, 0, 0, 0, 272, QStringLiteral("道具")},
    };
    // Must be read before the loop, because clearing b.sent also discards the login reply that
    // token() looks for.
    const Token bToken = b.token();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command.toStdString());
        b.sent.clear();
        ASSERT_TRUE(commands.run(k.command));
        // Read from b even for the whisper aimed at a: a whisper also goes to every client, and
        // only its whisper field names the target.
        const auto got = b.chats();
        ASSERT_EQ(got.size(), 1u);
        const ChatLine line = readChat(got[0]);
        EXPECT_EQ(line.seatBit, k.seatBit);
        EXPECT_EQ(line.list, k.list);
        EXPECT_EQ(line.number, k.number);
        EXPECT_EQ(line.whisper, k.whisper);
        EXPECT_EQ(line.voiceLetter, k.letter);
        EXPECT_EQ(line.voiceNumber, k.voice);
        EXPECT_EQ(line.itemTag, k.tag);
        EXPECT_TRUE(line.text.endsWith(k.textEnd)) << line.text.toStdString();
        EXPECT_EQ(tokenOf(got[0]), bToken);
    }
    // Unlike b.sent, out is not cleared between cases, so it holds one line per command; the
    // refused commands run after this count.
    EXPECT_EQ(out.starting("chat ").size(), std::size(cases));
    for (const char* wrong : {"say 9 x", "whisper 0 7 x", "phrase 0 3 1", "phrase 0 1 256", "item-chat x y"})
        EXPECT_FALSE(commands.run(QString::fromLatin1(wrong))) << wrong;
}

TEST(ChatFrames, ATextIsCutAtWholeCharactersBeforeByte216)
{
    ChatLine line;
    line.text = QString(150, QChar(u'长'));
    const GameFrame f = buildChat(line);
    EXPECT_EQ(readChat(f).text, QString(100, QChar(u'长')));
    EXPECT_EQ(f[216], 0);
    // One single-byte letter shifts the pairs: 1 + 99 * 2 = 199 bytes, and the one byte left
    // cannot hold half a character. Without the letter, 100 characters fill bytes 16 to 215
    // exactly.
    line.text = QStringLiteral("a") + QString(150, QChar(u'长'));
    EXPECT_EQ(readChat(buildChat(line)).text, QStringLiteral("a") + QString(99, QChar(u'长')));
}

}  // namespace
}  // namespace pexadu::devserver
