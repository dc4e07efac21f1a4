// The record file: a board saved and read back, text from the server that cannot add keys or
// sections, damaged files read back without overrunning anything, and files that cannot be
// read or written: the settlement goes on, the player sees nothing, and stderr says why.
#include <fstream>
#include <optional>

#include "../ini/FailingFiles.h"
#include "../ini/SpecialFiles.h"
#include "RecordSequence.h"
#include "SettlementFixture.h"
#include "platform/Gbk.h"
#include "platform/Profile.h"
#include "core/IniFile.h"
#include "game/HandRecord.h"
#include "social/ScoreBoard.h"
#include "table/Form.h"

namespace pexadu {
namespace {

using Text = std::vector<QString>;
using test::StderrOf;

// The helpers reach the record file in two ways: File() through the ini reader, and the raw ones
// as plain bytes. A test can so plant text that no save would write, and check what a save wrote
// without going through LoadHandRecord.
class Record : public test::SettlementTest {
protected:
    ScoreBoardModel& Board() { return ScoreBoard(client); }
    classIniFile File() const
    {
        classIniFile ini;
        ini.INIFileName(HandRecordPath(client));
        return ini;
    }
    // Binary mode keeps \r\n and odd bytes as given. The stream is a temporary, so the file is
    // flushed and closed when the statement ends, before a load opens it.
    void WriteRaw(const std::string& text) const
    {
        std::ofstream(dir / kHandRecordFile, std::ios::binary) << text;
    }
    std::string RecordPath() const { return (dir / kHandRecordFile).string(); }
    // The whole line with its newline, so that expected lines can be joined with + and compared
    // with the full stderr text.
    std::string NotRead(const std::string& why) const
    {
        return "profile: " + RecordPath() + " not read: " + why + "; taken as missing\n";
    }
    std::string NotWritten(const char* section, const std::string& why) const
    {
        return "profile: [" + std::string(section) + "] not written to " + RecordPath() + ": " + why +
               "; the file stays as it was\n";
    }
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::string RecordBytes() const
    {
        std::ifstream in(dir / kHandRecordFile, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Lists that show what they held before a reload.
    void FillBefore()
    {
        // Each list gets its own text, 旧0 to 旧7, so a list the load left alone can be told from
        // one it emptied or replaced.
        for (std::size_t i = 0; i < 8; ++i) Board().State[i].Items = {QStringLiteral("旧%1").arg(i)};
        // 255 is the value the damaged-section cases expect back, since none of them gives a
        // usable colour that the load reaches.
        Board().State[0].ForeColor = 255;
    }
};

TEST_F(Record, ABoardComesBackWithItsNamesColoursAndLinesTrimmed)
{
    // Three lines for three rules: plain text comes back as it was, an empty line comes back as
    // one blank, and leading spaces are dropped.
    Board().State[0].Items = {QStringLiteral("初始：1200金币"), QString(), QStringLiteral("  第1名")};
    Board().State[0].ForeColor = 0x00FF00;
    Board().State[5].Items = {QStringLiteral("最终分：- 100金币")};
    SaveHandRecord(client, 3);

    ClearScore(client);
    // Six lines against the three saved: a load that only overwrote line by line would leave three
    // x lines at the end.
    Board().State[0].Items = Text(6, QStringLiteral("x"));  // more lines than saved
    LoadHandRecord(client, 3);
    EXPECT_EQ(Board().ID[1], QStringLiteral("西家"));
    EXPECT_EQ(Board().State[0].Items, (Text{"初始：1200金币", " ", "第1名"}));
    EXPECT_EQ(Board().State[0].ForeColor, 0x00FF00);
    EXPECT_EQ(Board().State[5].Items, (Text{"最终分：- 100金币"}));
    EXPECT_TRUE(Board().State[7].Items.empty());
    EXPECT_FALSE(Board().Tou[2].Picture.isNull());

    // Looks at the file itself. Lines count from 0, so ( 2 ) is the third line of list 0, and the
    // spaces inside the brackets are part of the key.
    EXPECT_EQ(File().GetIniKey("juNum:3", "count( 0 )( 2 )"), QStringLiteral("第1名"));
    EXPECT_EQ(File().GetIniKey("juNum:3", "PicIndex( 3 )"), QStringLiteral("3"));
}

TEST_F(Record, HandZeroLoadsNothingAndAMissingHandClearsOnlyTheNames)
{
    FillBefore();
    // Hand 0 returns with even the names untouched, whereas hand 7, which has no section, clears
    // the names and keeps the lists.
    LoadHandRecord(client, 0);
    EXPECT_EQ(Board().ID[0], QStringLiteral("玩家0"));
    LoadHandRecord(client, 7);
    EXPECT_EQ(Board().ID[0], QString());
    EXPECT_EQ(Board().State[3].Items, (Text{"旧3"}));
}

TEST_F(Record, ANicknameWithALineBreakCannotAddKeysOrSections)
{
    // Written as it stands, this name would end its own line, open a section for hand 9 and give
    // it a count of 99.
    client.game.BoardSeats[1].BoardName = QStringLiteral("evil\r\n[juNum:9]\ncount( 0 )=99");
    SaveHandRecord(client, 1);
    EXPECT_EQ(File().GetIniKey("juNum:9", "count( 0 )"), QString());
    // The board has no lines, so the true count is 0; a 99 here would mean the name's text had
    // landed in the hand's own section.
    EXPECT_EQ(File().GetIniKey("juNum:1", "count( 0 )"), QStringLiteral("0"));
    LoadHandRecord(client, 1);
    EXPECT_FALSE(Board().ID[1].contains(QLatin1Char('\n')));
    EXPECT_TRUE(Board().ID[1].startsWith(QStringLiteral("evil")));
}

// One damaged section and the board expected after it. A list that still shows 旧1 was never
// reached by the load.
struct HostileCase {
    const char* name;
    std::string section;  // the body of [juNum:1]
    Text list0;           // what State(0) shows afterwards
    Text list1;
    std::int32_t colour0;
};

TEST_F(Record, DamagedSectionsAreReadWithoutOverrunning)
{
    // A count of 1000 is refused as a whole: list 0 shows the single line kUnreadableRecordLine,
    // although all 1000 lines are there, and reading goes on to list 1, which must show ok.
    std::string thousand = "count( 0 )=1000\n";
    for (int j = 0; j < 1000; ++j) thousand += "count( 0 )( " + std::to_string(j) + " )=card\n";
    thousand += "count( 1 )=1\ncount( 1 )( 0 )=ok\n";

    // Colours come after all the counts: in the second case count( 1 ) is missing, so the 65280
    // given for list 0 is not taken and 255 stays. The bad-colour case therefore gives all eight
    // counts, to get as far as blue. The binary text is cut at 36 bytes: 13 for the count line, 21
    // for the card line, then the torn key "co", so list 1 has no count and keeps 旧1.
    const HostileCase cases[] = {
        {"a section with 1,000 lines", thousand, {kUnreadableRecordLine}, {"ok"}, 255},
        {"a missing count ends the reading", "count( 0 )=1\ncount( 0 )( 0 )=a\ncount( 0 ) ForeColor=65280\n",
         {"a"}, {"旧1"}, 255},
        {"a count that is no number", "count( 0 )=lots\ncount( 1 )=1\ncount( 1 )( 0 )=b\n", {kUnreadableRecordLine}, {"b"}, 255},
        {"a negative count", "count( 0 )=-5\ncount( 1 )=0\n", {kUnreadableRecordLine}, {}, 255},
        {"a fractional count keeps its whole part", "count( 0 )=2.7\ncount( 0 )( 1 )=z\ncount( 1 )=0\n",
         {" ", "z"}, {}, 255},
        {"missing lines read as one blank", "count( 0 )=2\ncount( 1 )=0\n", {" ", " "}, {}, 255},
        {"a bad picture index and colour", "PicIndex( 0 )=99\nPicIndex( 1 )=x\ncount( 0 )=0\ncount( 1 )=0\n"
         "count( 2 )=0\ncount( 3 )=0\ncount( 4 )=0\ncount( 5 )=0\ncount( 6 )=0\ncount( 7 )=0\n"
         "count( 0 ) ForeColor=blue\ncount( 1 ) ForeColor=1e30\n", {}, {}, 255},
        {"binary bytes", std::string("count( 0 )=1\ncount( 0 )( 0 )=\x01\xff\xfe\x80\ncount( 1 )\n", 36), {}, {"旧1"}, 255},
    };
    for (const HostileCase& c : cases) {
        // Refilled for each case, or the lists left by one case would pass for the result of the
        // next.
        FillBefore();
        WriteRaw("[juNum:1]\n" + c.section);
        LoadHandRecord(client, 1);
        // What the binary bytes decode to is not pinned down; for that case only the line limit
        // and the other fields are checked.
        if (std::string(c.name) != "binary bytes") {
            EXPECT_EQ(Board().State[0].Items, c.list0) << c.name;
        }
        EXPECT_LE(Board().State[0].count(), kRecordLinesMax) << c.name;
        EXPECT_EQ(Board().State[1].Items, c.list1) << c.name;
        EXPECT_EQ(Board().State[0].ForeColor, c.colour0) << c.name;
        // Holds in each case because PicIndex( 0 ) is either absent or 99, which is no picture.
        EXPECT_TRUE(Board().Tou[0].Picture.isNull()) << c.name;
    }
}

// Reports success, so the writer carries on as after a real sync.
int NoSync(int) { return 0; }

TEST_F(Record, SavingAHandGivesTheSameBytesAsWritingItsKeysOneByOne)
{
    // Sections rewritten with more and with fewer lines than they hold, in files that start
    // missing, empty, and in a shape people leave behind.
    const struct {
        const char* name;
        bool exists;
        std::string text;
    } starts[] = {
        {"no file", false, ""},
        {"an empty file", true, ""},
        {"a file of another shape", true, "; kept\n[JUNUM:2]\nNAME( 0 )=x\n\n[other]\nk=v\n[juNum:3]\r\ncount( 0 )=1"},
    };
    ProfileFileOps fast = realProfileFileOps();
    fast.fsync = &NoSync;  // the reference only needs the bytes
    const std::filesystem::path oneByOne = dir / "one-by-one";
    // Both files start from the same bytes. The third start mixes letter case and line ends and
    // has no newline at its end, so both ways of writing must treat such text alike.
    for (const auto& [name, exists, text] : starts) {
        std::filesystem::remove(dir / kHandRecordFile);
        std::filesystem::remove(oneByOne);
        if (exists) {
            WriteRaw(text);
            std::ofstream(oneByOne, std::ios::binary) << text;
        }
        for (int step = 1; step <= 7; ++step) {
            // With 4 hands, steps 5 to 7 come back to hands 1 to 3. List 0 of hand 1 grows from 11
            // lines to 20, and that of hand 2 shrinks from 18 to 8.
            const std::int16_t hand = test::FillBoardForStep(client, step, 4);
            // The reference: one complete profile write per key, in the order HandRecordSection
            // gives them. SaveHandRecord must end with the same bytes.
            for (const auto& [key, value] : HandRecordSection(client))
                ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("juNum:%1").arg(hand), key, value,
                                                      QString::fromStdString(oneByOne.string()), fast));
            SaveHandRecord(client, hand);
            std::ifstream a(dir / kHandRecordFile, std::ios::binary), b(oneByOne, std::ios::binary);
            const std::string saved{std::istreambuf_iterator<char>(a), {}}, reference{std::istreambuf_iterator<char>(b), {}};
            // Stops at the first difference, since each later step builds on both files.
            ASSERT_EQ(saved, reference) << name << ", step " << step;
        }
    }
}

TEST_F(Record, ARecordFileThatIsNoRegularFileIsNeitherWrittenNorReadAndTheSettlementGoesOn)
{
    for (const test::SpecialCase& c : test::SpecialCases()) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = dir / kHandRecordFile;
        std::filesystem::remove_all(path);
        const std::filesystem::path aside = dir / (".aside-" + std::string(kHandRecordFile));
        std::filesystem::remove_all(aside);
        const std::filesystem::path fifo =
            test::MakeSpecial(path, c.kind, toGbk(QStringLiteral("[juNum:2]\r\nname( 0 )=旧名\r\n")).toStdString());
        FillBefore();
        // One line for the save and one for the whole load, not one for each key it reads.
        const std::string log = StderrOf([&] {
            EXPECT_TRUE(test::ReturnsAtOnce([&] { SaveHandRecord(client, 1); }, fifo));
            EXPECT_TRUE(test::ReturnsAtOnce([&] { LoadHandRecord(client, 2); }, fifo));
        });
        EXPECT_EQ(log, c.plain ? std::string() : NotWritten("juNum:1", "not a regular file") + NotRead("not a regular file"));
        // The save of hand 1 came first, so the old name also shows that it kept the section of
        // hand 2.
        EXPECT_EQ(Board().ID[0], c.plain ? QStringLiteral("旧名") : QString());
        if (c.plain) {
            EXPECT_FALSE(File().GetIniKey("juNum:1", "count( 0 )").isEmpty());
        } else {
            // A save that renamed its temp file over this path would have left a regular file
            // here.
            EXPECT_FALSE(std::filesystem::is_regular_file(path));
        }
    }
}

TEST_F(Record, AnAbsentFolderLeavesTheRecordUnwrittenAndSaysWhy)
{
    t.fake.services.programDir = dir / "absent";
    EXPECT_EQ(StderrOf([&] { SaveHandRecord(client, 1); }),
              "profile: [juNum:1] not written to " + (dir / "absent" / kHandRecordFile).string() +
                  ": the temp file cannot be made (No such file or directory); the file stays as it was\n");
    // The save must not create the folder to make room for its file.
    EXPECT_FALSE(std::filesystem::exists(dir / "absent"));
    EXPECT_TRUE(t.fake.dialogs.shown.empty());
}

TEST_F(Record, ARecordFileOver4MiBLoadsAsMissingWithOneLinePerLoad)
{
    // 4194305 is 4 * 1024 * 1024 + 1, one byte over the limit. The section at the start is well
    // formed, so only the size can keep it from loading.
    test::MakeFileOfSize(dir / kHandRecordFile,
                         toGbk(QStringLiteral("[juNum:1]\r\nname( 0 )=旧名\r\ncount( 0 )=1\r\ncount( 0 )( 0 )=旧\r\n")).toStdString(),
                         4194305, false);
    FillBefore();
    Board().ID[0] = QStringLiteral("现名");
    EXPECT_EQ(StderrOf([&] {
                  LoadHandRecord(client, 1);
                  LoadHandRecord(client, 1);
              }),
              NotRead("larger than 4 MiB") + NotRead("larger than 4 MiB"));
    // As a hand without a section: the names cleared, the lists as they were.
    EXPECT_EQ(Board().ID[0], QString());
    EXPECT_EQ(Board().State[0].Items, Text{QStringLiteral("旧0")});
}

// The composed client: hand after hand settles, shows its board and starts the countdown while
// its record cannot be saved, and each hand that is lost says so on stderr, and only there.
TEST_F(Record, ASettlementThatCannotSaveSaysWhyAtEachHandAndGoesOn)
{
    const std::string oldHand = toGbk(QStringLiteral("[juNum:9]\r\nname( 0 )=旧名\r\n")).toStdString();
    // In the second case the old file fits under the limit with 100 bytes to spare, so the save
    // fails in the middle of writing the larger new file. The client keeps counting hands from
    // case to case, hence juNum:3 and juNum:4 there.
    const struct {
        const char* name;
        off_t size;          // of the record file before the hands
        rlim_t sizeLimit;    // 0: none; else no file of the process may grow past it
        const char* first;   // the sections of the two hands
        const char* second;
        const char* why;
    } cases[] = {
        {"a record file over 4 MiB", 4194305, 0, "juNum:1", "juNum:2", "larger than 4 MiB"},
        {"a disk that takes no more", 100000, 100100, "juNum:3", "juNum:4", "write failed (File too large)"},
    };
    std::vector<GameFrame> hand;
    for (std::uint8_t place = 1; place <= 4; ++place) {
        test::ResultFields seat;
        // Places 1 to 4 give the bits 1, 2, 4 and 8; only place 1 wins.
        seat.seatBit = static_cast<std::uint8_t>(1 << (place - 1));
        seat.place = place;
        seat.won = place == 1;
        hand.push_back(test::ResultFrame(seat));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::MakeFileOfSize(dir / kHandRecordFile, oldHand, c.size, false);
        const std::string before = RecordBytes();
        const std::string log = StderrOf([&] {
            // Lives inside the lambda, so the limit covers the two hands and not the checks after
            // them.
            std::optional<test::FileSizeLimit> limit;
            if (c.sizeLimit) limit.emplace(c.sizeLimit);
            NextHand();
            Settle(hand);
            NextHand();
            Settle(hand);
        });
        const std::string first = NotWritten(c.first, c.why), second = NotWritten(c.second, c.why);
        const std::size_t at = log.find(first);
        EXPECT_NE(at, std::string::npos) << log;
        // The search starts behind the first message, which proves the order. If that one was not
        // found it starts at 0, because adding to npos would wrap round.
        EXPECT_NE(log.find(second, at == std::string::npos ? 0 : at + first.size()), std::string::npos) << log;
        std::size_t lines = 0;
        // Counts every profile line, so a repeated or additional message fails the test even when
        // both expected ones are present.
        for (std::size_t p = log.find("profile: "); p != std::string::npos; p = log.find("profile: ", p + 1)) ++lines;
        EXPECT_EQ(lines, 2u) << log;

        // The failed saves may not change a byte of the old record.
        EXPECT_EQ(RecordBytes(), before);
        EXPECT_TRUE(client.social.Score->Visible);
        EXPECT_EQ(Form(client).Sysmsg[0].Items, Text{QStringLiteral("请点击【继续】按钮继续游戏！")});
        // The countdown to the next hand runs even though the record was lost.
        EXPECT_TRUE(client.core.jobs.continueTimer.flag);
        EXPECT_TRUE(t.fake.dialogs.shown.empty());
    }
}

}  // namespace
}  // namespace pexadu
