/*
 * Checks how the "$"-separated launch line becomes settings, how account and ticket become the
 * login frame, and how secrets are wiped from the process arguments. A line with more than five
 * fields is read as a playing line or, when a rest without a closing "$" follows the fifth field,
 * as a watching line. The login frame is built once and can then be turned into a reconnect frame
 * in place. The order matters for the arguments: they are copied first and blanked after, and the
 * launch line is then read from the copy.
 */
#include <gtest/gtest.h>

#include "core/LaunchLine.h"
#include "core/LoginFrame.h"

namespace pexadu {
namespace {

// Closes each field with "$", the last one too, so Fields({"a", "b"}) gives "a$b$".
QString Fields(std::initializer_list<const char*> fields)
{
    QString line;
    for (const char* f : fields) line += QString::fromUtf8(f) + u'$';
    return line;
}

// A full line of fifteen valid fields in which the two ports can be swapped for bad ones, so a
// failure points to the port.
QString PlayingLine(const char* serverPort = "5000", const char* proxyPort = "1080")
{
    return Fields({"alice", "T1CKET", "127.0.0.1", serverPort, "青龙厅", "0", "127.0.0.1", proxyPort, "user", "pw",
                   "1", "大厅", "桌子", "1", "3"});
}

TEST(LaunchLine, ReadsAllFifteenFieldsOfAPlayingLine)
{
    // Blanks around the whole line must not end up in the account or upset the field count.
    const auto parsed = ParseLaunchLine(QStringLiteral("  ") + PlayingLine() + QStringLiteral(" "));
    ASSERT_TRUE(parsed.line);
    const LaunchLine& l = *parsed.line;
    EXPECT_FALSE(l.Spectating);
    EXPECT_EQ(l.fieldCount, 15);
    EXPECT_EQ(l.LoginAccount, "alice");
    EXPECT_EQ(l.LoginTicket, "T1CKET");
    EXPECT_EQ(l.ServerAddr.Host, "127.0.0.1");
    EXPECT_EQ(l.ServerAddr.Port, 5000);
    EXPECT_EQ(l.PlaceName, QStringLiteral("青龙厅"));
    EXPECT_EQ(l.ProxyType, 0);
    EXPECT_EQ(l.ProxyAddr.Port, 1080);
    EXPECT_EQ(l.ProxyAuth.User, "user");
    // The lengths are those of the texts: "user" is 4 and "pw" is 2.
    EXPECT_EQ(l.ProxyAuth.UserLen, 4);
    EXPECT_EQ(l.ProxyAuth.PasswordLen, 2);
    EXPECT_TRUE(l.UseCaptions);
    EXPECT_EQ(l.LobbyCaption, QStringLiteral("大厅"));
    EXPECT_EQ(l.WindowCaption, QStringLiteral("桌子"));
    EXPECT_EQ(l.Prop_swicth, 1);
    EXPECT_EQ(l.PropOption, 3);
}

TEST(LaunchLine, EmptyAndBlankLinesAreTheNotFromLobbyCase)
{
    EXPECT_TRUE(ParseLaunchLine(QString()).isEmpty);
    EXPECT_TRUE(ParseLaunchLine(QStringLiteral("   ")).isEmpty);
}

TEST(LaunchLine, ShortPlayingLineKeepsStartValuesAndIgnoresTheTail)
{
    // Three closed fields and nothing more: the port keeps its start value 0 without an error,
    // although a port given as "0" is refused further down.
    const auto three = ParseLaunchLine(QStringLiteral("a$b$127.0.0.1$"));
    ASSERT_TRUE(three.line);
    EXPECT_EQ(three.line->fieldCount, 3);
    EXPECT_EQ(three.line->ServerAddr.Port, 0);
    EXPECT_EQ(three.line->ProxyType, 0);
    EXPECT_FALSE(three.line->Spectating);
}

TEST(LaunchLine, WatchingLineReadsFiveFieldsAndTheNumber)
{
    // Five closed fields and then "123" without a "$": that open rest makes it a watching line and
    // is read as the number.
    const auto parsed = ParseLaunchLine(QStringLiteral("a$b$127.0.0.1$5000$厅$123"));
    ASSERT_TRUE(parsed.line);
    ASSERT_FALSE(parsed.error);
    EXPECT_TRUE(parsed.line->Spectating);
    EXPECT_EQ(parsed.line->WatchingNumber, 123);
    EXPECT_EQ(parsed.line->ServerAddr.Port, 5000);
    EXPECT_EQ(parsed.line->ProxyType, 0);
    EXPECT_TRUE(parsed.line->LobbyCaption.isEmpty());
}

TEST(LaunchLine, FieldsThatDoNotConvertTakeTheErrorPath)
{
    struct Case {
        const char* name;
        QString line;
    };
    // One field is wrong in each line. The limits are crossed narrowly where that can be done: a
    // user name of 256 characters against 255. The proxy type 40000 lies above 32767, the largest
    // signed 16-bit value.
    const Case cases[] = {
        {"watching number is a letter", QStringLiteral("a$b$h$5000$p$x")},
        {"watching rest holds another $", QStringLiteral("a$b$h$5000$p$12$3")},
        {"server port is not a number", PlayingLine("port")},
        {"server port is empty", PlayingLine("")},
        {"server port above 65535", PlayingLine("70000")},
        {"server port 0", PlayingLine("0")},
        {"proxy port negative", PlayingLine("5000", "-1")},
        {"proxy type out of 16 bits", Fields({"a", "b", "h", "1", "p", "40000", "h", "1", "", "", "", "", "", "0", "0"})},
        {"user name over 255 characters",
         Fields({"a", "b", "h", "1", "p", "5", "h", "1", std::string(256, 'u').c_str(), "", "", "", "", "0", "0"})},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseLaunchLine(c.line);
        EXPECT_TRUE(parsed.error.has_value()) << c.name;
    }
}

TEST(LaunchLine, PortsFrom32768UpAreValid)
{
    // 32768 is the first value that no longer fits a signed 16-bit number, and 65535 is the
    // highest port; both must come through unchanged.
    for (const char* port : {"32768", "40000", "65535"}) {
        const auto parsed = ParseLaunchLine(PlayingLine(port, port));
        ASSERT_TRUE(parsed.line) << port;
        EXPECT_FALSE(parsed.error) << port;
        EXPECT_EQ(parsed.line->ServerAddr.Port, QString(port).toInt());
        EXPECT_EQ(parsed.line->ProxyAddr.Port, QString(port).toInt());
    }
}

TEST(LaunchLine, CaptionSwitchUsesTheLeadingNumber)
{
    struct Case {
        const char* field;
        bool useCaptions;
    };
    // The leading number must be exactly 1: "1abc" and " 1" count as 1, while "2" does not, and
    // "x1" has no leading number.
    const Case cases[] = {{"1", true}, {"1abc", true}, {" 1", true}, {"", false}, {"0", false}, {"2", false}, {"x1", false}};
    for (const Case& c : cases) {
        const auto parsed = ParseLaunchLine(Fields({"a", "b", "h", "1", "p", "0", "h", "1", "", "", c.field, "L", "W", "0", "0"}));
        ASSERT_TRUE(parsed.line) << c.field;
        EXPECT_EQ(parsed.line->UseCaptions, c.useCaptions) << c.field;
    }
}

TEST(LoginFrame, LaysOutAccountAndTicket)
{
    // The account starts at byte 16 and the ticket at byte 32, so the three letters of each fill
    // bytes 16 to 18 and 32 to 34.
    const GameFrame f = BuildLoginFrame(QStringLiteral("bob"), QStringLiteral("xyz"));
    EXPECT_EQ(f[2], 0);
    EXPECT_EQ(f[3], 18);
    EXPECT_EQ(f[14], 1);
    EXPECT_EQ(f[16], 'b');
    EXPECT_EQ(f[18], 'b');
    EXPECT_EQ(f[19], 0);
    EXPECT_EQ(f[32], 'x');
    EXPECT_EQ(f[34], 'z');
    EXPECT_EQ(f[35], 0);
    // Counting the non-zero bytes shows that nothing else in the frame was written, without
    // checking each position.
    int nonZero = 0;
    for (auto b : f) nonZero += b != 0;
    EXPECT_EQ(nonZero, 3 + 3 + 2);  // the two texts, byte 3 and byte 14
}

TEST(LoginFrame, RefusesWhatWouldCorruptTheFrame)
{
    // These are the longest texts that fit: 16 characters fill bytes 16 to 31, and 240 fill bytes
    // 32 to 271, the end of the frame. One more in either is refused.
    EXPECT_NO_THROW(BuildLoginFrame(QString(16, u'a'), QString(240, u't')));
    EXPECT_THROW(BuildLoginFrame(QString(17, u'a'), QStringLiteral("t")), LoginFrameError);
    EXPECT_THROW(BuildLoginFrame(QStringLiteral("a"), QString(241, u't')), LoginFrameError);
    EXPECT_THROW(BuildLoginFrame(QStringLiteral("张三"), QStringLiteral("t")), LoginFrameError);
    // A character GBK lacks becomes the single-byte "?".
    const GameFrame f = BuildLoginFrame(QString::fromUtf8("a\xF0\x9F\x98\x80"), QStringLiteral("t"));
    EXPECT_EQ(f[17], '?');
}

TEST(LoginFrame, ReconnectKeepsTheLoginBytesAndAddsTokenAndGame)
{
    GameFrame f = BuildLoginFrame(QStringLiteral("bob"), QStringLiteral("xyz"));
    // The frame is changed in place: byte 3 goes from 18 to 28, the token goes to bytes 260 and
    // 261, and the game number goes lowest byte first, so 0x01020304 puts 0x04 at 268 and 0x01 at
    // 271.
    TurnIntoReconnect(f, 0xAB, 0xCD, 0x01020304);
    EXPECT_EQ(f[3], 28);
    EXPECT_EQ(f[16], 'b');
    EXPECT_EQ(f[32], 'x');
    EXPECT_EQ(f[260], 0xAB);
    EXPECT_EQ(f[261], 0xCD);
    EXPECT_EQ(f[268], 0x04);
    EXPECT_EQ(f[271], 0x01);
}

}  // namespace
}  // namespace pexadu

namespace pexadu {
namespace {

TEST(LaunchLine, SecretsAreBlankedInTheProcessArguments)
{
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> blanked;
    };
    // The ticket is field 2, the proxy user and password are fields 9 and 10. Each of their
    // characters becomes a blank while the "$" stay, so argument lengths and field positions do
    // not change.
    const Case cases[] = {
        {{"acct$SECRET$h$1$p$5$h$1$USER$PASSWORD$1$L$W$0$0$"},
         {"acct$      $h$1$p$5$h$1$    $        $1$L$W$0$0$"}},
        // A line the shell split at its blanks: the fields run on across the arguments.
        {{"acct$SE", "CRET$h$1$p$5$h$1$PROXY", "USER$PASS", "WORD$1$L$W$0$0$"},
         {"acct$  ", "    $h$1$p$5$h$1$     ", "    $    ", "    $1$L$W$0$0$"}},
        // Empty credentials, a watching line, and a line that ends inside the ticket.
        {{"acct$T$h$1$p$0$$0$$$0$$$0$0$"}, {"acct$ $h$1$p$0$$0$$$0$$$0$0$"}},
        {{"acct$TICKET$h$1$p$ 7"}, {"acct$      $h$1$p$ 7"}},
        {{"acct$TICK"}, {"acct$    "}},
    };
    for (const Case& k : cases) {
        // Blanking writes into the strings themselves, so it works on a copy and leaves the case's
        // own text for the failure message.
        std::vector<std::string> arguments = k.arguments;
        std::string program = "pexadu";
        std::vector<char*> argv{program.data()};
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The closing null pointer is part of the array but not of the count, as with the argv of
        // main.
        BlankSecretFields(static_cast<int>(argv.size() - 1), argv.data());
        EXPECT_EQ(program, "pexadu");
        EXPECT_EQ(arguments, k.blanked) << k.arguments.front();
    }
}

TEST(LaunchLine, TheLaunchLineComesFromTheCopyMadeBeforeTheBlanking)
{
    std::string program = "pexadu", option = "-reverse", first = "acct$SECRET$h$1$p$5$h$1$USER$PW$1$",
                second = "L$W$0$0$";
    char* argv[] = {program.data(), option.data(), first.data(), second.data(), nullptr};
    // The copy must be made before the blanking, which overwrites the text that argv points to.
    const ArgumentCopy copy(4, argv);
    BlankSecretFields(4, argv);
    ASSERT_EQ(first, "acct$      $h$1$p$5$h$1$    $  $1$");
    EXPECT_EQ(copy.LaunchLine(4, argv), "-reverse acct$SECRET$h$1$p$5$h$1$USER$PW$1$ L$W$0$0$");
    // The application object takes its own options out of argv; the rest keep their text.
    argv[1] = argv[2];
    // Moving the pointers down drops "-reverse" from argv. The copy must still return the full
    // text of the two remaining arguments, joined by a blank, although argv now points to blanked
    // text.
    argv[2] = argv[3];
    argv[3] = nullptr;
    EXPECT_EQ(copy.LaunchLine(3, argv), "acct$SECRET$h$1$p$5$h$1$USER$PW$1$ L$W$0$0$");
    EXPECT_EQ(copy.LaunchLine(1, argv), "");
}

}  // namespace
}  // namespace pexadu
