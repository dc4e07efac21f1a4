// The record file: a board saved and read back, text from the server that cannot add keys or
// sections, and damaged files read back without overrunning anything.
#include <fstream>

#include "../ini/SpecialFiles.h"
#include "RecordSequence.h"
#include "SettlementFixture.h"
#include "platform/Gbk.h"
#include "platform/Profile.h"
#include "core/IniFile.h"
#include "game/HandRecord.h"
#include "social/ScoreBoard.h"

namespace pexadu {
namespace {

using Text = std::vector<QString>;

class Record : public test::SettlementTest {
protected:
    ScoreBoardModel& Board() { return ScoreBoard(client); }
    classIniFile File() const
    {
        classIniFile ini;
        ini.INIFileName(HandRecordPath(client));
        return ini;
    }
    void WriteRaw(const std::string& text) const
    {
        std::ofstream(dir / kHandRecordFile, std::ios::binary) << text;
    }
    // Lists that show what they held before a reload.
    void FillBefore()
    {
        for (std::size_t i = 0; i < 8; ++i) Board().State[i].Items = {QStringLiteral("旧%1").arg(i)};
        Board().State[0].ForeColor = 255;
    }
};

TEST_F(Record, ABoardComesBackWithItsNamesColoursAndLinesTrimmed)
{
    Board().State[0].Items = {QStringLiteral("初始：1200金币"), QString(), QStringLiteral("  第1名")};
    Board().State[0].ForeColor = 0x00FF00;
    Board().State[5].Items = {QStringLiteral("最终分：- 100金币")};
    SaveHandRecord(client, 3);

    ClearScore(client);
    Board().State[0].Items = Text(6, QStringLiteral("x"));  // more lines than saved
    LoadHandRecord(client, 3);
    EXPECT_EQ(Board().ID[1], QStringLiteral("西家"));
    EXPECT_EQ(Board().State[0].Items, (Text{"初始：1200金币", " ", "第1名"}));
    EXPECT_EQ(Board().State[0].ForeColor, 0x00FF00);
    EXPECT_EQ(Board().State[5].Items, (Text{"最终分：- 100金币"}));
    EXPECT_TRUE(Board().State[7].Items.empty());
    EXPECT_FALSE(Board().Tou[2].Picture.isNull());

    EXPECT_EQ(File().GetIniKey("juNum:3", "count( 0 )( 2 )"), QStringLiteral("第1名"));
    EXPECT_EQ(File().GetIniKey("juNum:3", "PicIndex( 3 )"), QStringLiteral("3"));
}

TEST_F(Record, HandZeroLoadsNothingAndAMissingHandClearsOnlyTheNames)
{
    FillBefore();
    LoadHandRecord(client, 0);
    EXPECT_EQ(Board().ID[0], QStringLiteral("玩家0"));
    LoadHandRecord(client, 7);
    EXPECT_EQ(Board().ID[0], QString());
    EXPECT_EQ(Board().State[3].Items, (Text{"旧3"}));
}

TEST_F(Record, ANicknameWithALineBreakCannotAddKeysOrSections)
{
    client.game.BoardSeats[1].BoardName = QStringLiteral("evil\r\n[juNum:9]\ncount( 0 )=99");
    SaveHandRecord(client, 1);
    EXPECT_EQ(File().GetIniKey("juNum:9", "count( 0 )"), QString());
    EXPECT_EQ(File().GetIniKey("juNum:1", "count( 0 )"), QStringLiteral("0"));
    LoadHandRecord(client, 1);
    EXPECT_FALSE(Board().ID[1].contains(QLatin1Char('\n')));
    EXPECT_TRUE(Board().ID[1].startsWith(QStringLiteral("evil")));
}

struct HostileCase {
    const char* name;
    std::string section;  // the body of [juNum:1]
    Text list0;           // what State(0) shows afterwards
    Text list1;
    std::int32_t colour0;
};

TEST_F(Record, DamagedSectionsAreReadWithoutOverrunning)
{
    std::string thousand = "count( 0 )=1000\n";
    for (int j = 0; j < 1000; ++j) thousand += "count( 0 )( " + std::to_string(j) + " )=card\n";
    thousand += "count( 1 )=1\ncount( 1 )( 0 )=ok\n";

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
        FillBefore();
        WriteRaw("[juNum:1]\n" + c.section);
        LoadHandRecord(client, 1);
        if (std::string(c.name) != "binary bytes") {
            EXPECT_EQ(Board().State[0].Items, c.list0) << c.name;
        }
        EXPECT_LE(Board().State[0].count(), kRecordLinesMax) << c.name;
        EXPECT_EQ(Board().State[1].Items, c.list1) << c.name;
        EXPECT_EQ(Board().State[0].ForeColor, c.colour0) << c.name;
        EXPECT_TRUE(Board().Tou[0].Picture.isNull()) << c.name;
    }
}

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
    for (const auto& [name, exists, text] : starts) {
        std::filesystem::remove(dir / kHandRecordFile);
        std::filesystem::remove(oneByOne);
        if (exists) {
            WriteRaw(text);
            std::ofstream(oneByOne, std::ios::binary) << text;
        }
        for (int step = 1; step <= 7; ++step) {
            const std::int16_t hand = test::FillBoardForStep(client, step, 4);
            for (const auto& [key, value] : HandRecordSection(client))
                ASSERT_TRUE(WritePrivateProfileString(QStringLiteral("juNum:%1").arg(hand), key, value,
                                                      QString::fromStdString(oneByOne.string()), fast));
            SaveHandRecord(client, hand);
            std::ifstream a(dir / kHandRecordFile, std::ios::binary), b(oneByOne, std::ios::binary);
            const std::string saved{std::istreambuf_iterator<char>(a), {}}, reference{std::istreambuf_iterator<char>(b), {}};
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
        EXPECT_TRUE(test::ReturnsAtOnce([&] { SaveHandRecord(client, 1); }, fifo));
        EXPECT_TRUE(test::ReturnsAtOnce([&] { LoadHandRecord(client, 2); }, fifo));
        EXPECT_EQ(Board().ID[0], c.plain ? QStringLiteral("旧名") : QString());
        if (c.plain) {
            EXPECT_FALSE(File().GetIniKey("juNum:1", "count( 0 )").isEmpty());
        } else {
            EXPECT_FALSE(std::filesystem::is_regular_file(path));
        }
    }
}

TEST_F(Record, AnUnwritableFolderLeavesTheRecordUnwrittenQuietly)
{
    t.fake.services.programDir = dir / "absent";
    SaveHandRecord(client, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "absent"));
}

}  // namespace
}  // namespace pexadu
