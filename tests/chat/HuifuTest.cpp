// The quick phrases: "chat.ini" read once into the two lists (a missing file, a count beyond the
// keys, a count beyond what a frame can number), the icons that open and switch the window, and
// the frame a double-click sends, public or to the whisper target.
#include <gtest/gtest.h>

#include <QProcess>

#include "../ini/FailingFiles.h"
#include "../ini/SpecialFiles.h"
#include "ChatFixture.h"
#include "core/Protocol.h"
#include "social/Chat.h"
#include "social/Huifu.h"
#include "social/Talk.h"

namespace pexadu {
namespace {

using test::ChatTable;

// The phrases all differ, so a mixed-up list or a number off by one shows in the result: list 1
// number 2 is "快点", list 2 number 3 is "下次再玩". The literal is UTF-8 and has to pass through toGbk
// before it is written as a file.
const char* const kThreeAndThree =
    "[Phrase1]\nnum=3\n1=你好\n2=快点\n3=谢谢\n[Phrase2]\nnum=3\n1=再见\n2=明天见\n3=下次再玩\n";

// A double-click in the middle of row `row` of the shown list.
void DoubleClickRow(Client& c, int row)
{
    // Rows count from 0 and phrase numbers from 1, so row 2 is hit 2.5 row heights below the
    // list's top and stands for phrase 3. The half row keeps the point away from the border
    // between two rows.
    const float x = huifu::kList.left + 20;
    const float y = huifu::kList.top + (row + 0.5f) * kHuifuRowHeight;
    // The press goes first at the same point, as in a real double-click, so the window's press
    // handling runs before the phrase is chosen.
    HuifuMouseDown(c, x, y);
    HuifuDoubleClick(c, x, y);
}

TEST(Huifu, APhraseFileThatIsNoRegularFileLoadsAtOnceAsAMissingOne)
{
    // The same GBK bytes serve all cases, so a differing result comes from the kind of file and
    // not from its contents.
    const QByteArray bytes = toGbk(QString::fromUtf8(kThreeAndThree));
    for (const test::SpecialCase& c : test::SpecialCases()) {
        SCOPED_TRACE(c.name);
        ChatTable table;
        Client& client = table.client();
        const std::filesystem::path fifo =
            test::MakeSpecial(client.sys.programDir / "chat.ini", c.kind, bytes.toStdString());
        std::optional<QString> phrase;
        // The first lookup is what loads the file, so it has to happen inside the timed call; a
        // window asked for earlier would already hold its lists.
        EXPECT_TRUE(test::ReturnsAtOnce([&] { phrase = PhraseAt(client, 1, 2); }, fifo));
        // A case marked plain must still load: number 2 of list 1 and three entries in list 2. The
        // others give no phrase and an empty list, just as a missing file does.
        EXPECT_EQ(phrase, c.plain ? std::optional<QString>(QStringLiteral("快点")) : std::nullopt);
        EXPECT_EQ(HuifuWindow(client).List2.count(), c.plain ? 3 : 0);
    }
}

TEST(Huifu, APhraseFileOver4MiBLoadsAsMissingWithOneLineForTheLoad)
{
    const std::string phrases = toGbk(QString::fromUtf8(kThreeAndThree)).toStdString();
    const struct {
        const char* name;
        // 4 MiB is 4 * 1024 * 1024 = 4194304 bytes, so 4194305 is the smallest size that must be
        // refused.
        off_t size;
        bool sparse;
    } cases[] = {
        {"one byte over 4 MiB", 4194305, false},
        {"a sparse file of 2 GiB", off_t(2) * 1024 * 1024 * 1024, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChatTable table;
        Client& client = table.client();
        const std::filesystem::path file = client.sys.programDir / "chat.ini";
        test::MakeFileOfSize(file, phrases, c.size, c.sparse);
        // It starts with a text so that the nullopt expected below can only come from the lookup.
        std::optional<QString> phrase = QStringLiteral("none asked");
        // Every key of both lists is looked up, and a received phrase asks again: one line.
        const std::string log = test::StderrOf([&] {
            phrase = PhraseAt(client, 1, 2);
            PhraseAt(client, 2, 3);
        });
        // The whole of the captured output is compared, so a second line from the second lookup,
        // or from the other list, would fail here.
        EXPECT_EQ(log, "profile: " + file.string() + " not read: larger than 4 MiB; taken as missing\n");
        EXPECT_EQ(phrase, std::nullopt);
        EXPECT_EQ(HuifuWindow(client).List1.count(), 0);
        EXPECT_EQ(HuifuWindow(client).List2.count(), 0);
        EXPECT_TRUE(table.t.fake.dialogs.shown.empty());
    }
}

TEST(Huifu, TheDemosPhraseFileGivesTwoListsAndTheBotsLinesNameTheirPhrases)
{
    ChatTable table;
    Client& c = table.client();
    const QString tool = QStringLiteral(PEXADU_SOURCE_DIR "/tools/phrases/make-chat-ini");
    const QString file = QString::fromStdString((c.sys.programDir / "chat.ini").string());
    // The tool has to finish before HuifuWindow is first called, because the lists are not read
    // again. With a failed run the checks below would mean nothing, hence the ASSERT.
    ASSERT_EQ(QProcess::execute(tool, {file}), 0);
    const HuifuModel& h = HuifuWindow(c);
    EXPECT_EQ(h.List1.Items, (std::vector<QString>{"大家好，很高兴见到你们！", "快点吧，等得花儿都谢了。", "这牌打得真漂亮！",
                                                   "不好意思，刚才走神了。", "再见了，下次再玩！"}));
    EXPECT_EQ(h.List2.Items, (std::vector<QString>{"谢谢！", "加油！", "好牌！", "失误了，抱歉。"}));

    // The lines the demo's bots say: list, number and the phrase that number shows.
    QProcess lines;
    lines.start(tool, {QStringLiteral("--lines")});
    ASSERT_TRUE(lines.waitForFinished(60000));
    const QStringList said = QString::fromUtf8(lines.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Nine is the five phrases of the first list plus the four of the second.
    ASSERT_EQ(said.size(), 9);
    for (const QString& line : said) {
        // The split is at each blank and must give exactly three parts, so a phrase with a blank
        // inside it would fail here rather than be compared cut short.
        const QStringList f = line.split(u' ');
        ASSERT_EQ(f.size(), 3) << line.toStdString();
        EXPECT_EQ(PhraseAt(c, f[0].toInt(), f[1].toInt()), std::optional<QString>(f[2])) << line.toStdString();
    }
}

TEST(Huifu, TheCountIsTheValuesLeadingNumberCutToWhatAFrameCanNumber)
{
    // Text without a leading number, an empty value and a negative one give 0, and trailing text
    // is dropped ("2x" is 2). Halves go to the even neighbour: "2.5" gives 2 but "3.5" gives 4,
    // and ".5" gives 0. Values above 255, even "1e400", which is beyond a double, stop at 255.
    struct Case {
        const char* value;
        int count;
    } cases[] = {{"3", 3},     {" 7 ", 7},  {"2x", 2},     {"abc", 0},   {"", 0},        {"-4", 0},
                 {"2.5", 2},   {"3.5", 4},  {"1e1", 10},   {"255", 255}, {"256", 255},   {"99999", 255},
                 {".5", 0},    {"+6", 6},   {"1e400", 255}};
    for (const Case& k : cases) EXPECT_EQ(PhraseCount(QString::fromUtf8(k.value)), k.count) << k.value;
}

TEST(Huifu, TwoSectionsOfThreeGiveTwoListsAndTheThirdOfTheSecondGoesOutWithItsNumbers)
{
    ChatTable table;
    Client& c = table.client();
    table.writePhraseFile(QString::fromUtf8(kThreeAndThree));
    // Two different token values show that both bytes reach the frame and in which order.
    c.core.SessionToken = {7, 9};
    HuifuModel& h = HuifuWindow(c);
    EXPECT_EQ(h.List1.Items, (std::vector<QString>{"你好", "快点", "谢谢"}));
    EXPECT_EQ(h.List2.Items, (std::vector<QString>{"再见", "明天见", "下次再玩"}));
    EXPECT_FALSE(h.Visible);  // loading shows nothing

    // Half-typed text stands in the chat box to show that sending a phrase clears it without
    // putting it in the frame.
    Form(c).Chat.setCaption(QStringLiteral("打了一半"));
    PhraseIconClick(c, 2);
    // Row 2 is the third row, which must go out as phrase number 3.
    DoubleClickRow(c, 2);
    const auto sent = table.sent();
    ASSERT_EQ(sent.size(), 1u);
    // The frame starts as all zeros and is compared whole, so bytes not set below, the whisper
    // target among them, must be 0.
    GameFrame expected{};
    expected[frame::MsgNo] = MsgChat;
    expected[frame::SeatBit] = test::kOwnBit;
    expected[chat::PhraseList] = 2;
    expected[chat::PhraseNumber] = 3;
    // A public phrase carries 97 here; a whispered one carries 0, as the next test checks.
    expected[chat::VoiceLetter] = 97;
    const QByteArray gbk = toGbk(QStringLiteral("张三说道： 下次再玩"));
    std::copy(gbk.begin(), gbk.end(), expected.begin() + 16);
    expected[frame::Token] = 7;
    expected[frame::Token + 1] = 9;
    EXPECT_EQ(sent[0], expected);
    // What was typed is lost, and the window goes.
    EXPECT_TRUE(Form(c).Chat.Caption.isEmpty());
    EXPECT_FALSE(h.Visible);
}

TEST(Huifu, WithAWhisperPrefixAPhraseGoesToTheTargetBare)
{
    ChatTable table;
    Client& c = table.client();
    table.writePhraseFile(QString::fromUtf8(kThreeAndThree));
    // Choosing relative seat 2 starts a whisper, and its frame must name that player's seat bit,
    // kSeatBits[2] = 1, not the relative number 2.
    TouClick(c, 2);
    Form(c).Chat.setCaption(Form(c).Chat.Caption + QStringLiteral("嗯"));
    PhraseIconClick(c, 1);
    DoubleClickRow(c, 1);
    const auto sent = table.sent();
    ASSERT_EQ(sent.size(), 1u);
    // The public form would read "张三说道： 快点"; a whisper carries the phrase alone.
    EXPECT_EQ(test::FrameText(sent[0]), QStringLiteral("快点"));
    EXPECT_EQ(sent[0][chat::WhisperTarget], test::kSeatBits[2]);
    EXPECT_EQ(sent[0][chat::PhraseList], 1);
    EXPECT_EQ(sent[0][chat::PhraseNumber], 2);
    EXPECT_EQ(sent[0][chat::VoiceLetter], 0);
    EXPECT_TRUE(c.social.WhisperPrefix.isEmpty());
    EXPECT_TRUE(Form(c).Chat.Caption.isEmpty());
}

TEST(Huifu, AMissingFileLeavesBothListsEmptyAndADoubleClickSendsNothing)
{
    ChatTable table;
    Client& c = table.client();
    PhraseIconClick(c, 1);
    EXPECT_EQ(HuifuWindow(c).List1.count(), 0);
    EXPECT_EQ(HuifuWindow(c).List2.count(), 0);
    // Two ways in are tried, a pointer double-click on row 0 and a direct call of the list's
    // handler. Neither may queue a frame, and the window stays open, whereas a sent phrase closes
    // it.
    DoubleClickRow(c, 0);
    HuifuListDoubleClick(c, 1);
    EXPECT_TRUE(table.sent().empty());
    EXPECT_TRUE(HuifuWindow(c).Visible);
}

TEST(Huifu, ACountBeyondTheKeysAddsEmptyPhrasesThatSendTheBareWords)
{
    ChatTable table;
    Client& c = table.client();
    table.writePhraseFile(QStringLiteral("[Phrase1]\nnum=3\n1=你好\n"));
    // "num" decides the length, not the keys present: keys 2 and 3 are missing and become empty
    // entries, so the numbering still holds.
    EXPECT_EQ(HuifuWindow(c).List1.Items, (std::vector<QString>{"你好", "", ""}));
    PhraseIconClick(c, 1);
    DoubleClickRow(c, 2);
    const auto sent = table.sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(test::FrameText(sent[0]), QStringLiteral("张三说道： "));
    EXPECT_EQ(sent[0][chat::PhraseNumber], 3);
}

TEST(Huifu, AListLongerThanAFrameCanNumberIsCut)
{
    ChatTable table;
    Client& c = table.client();
    QString file = QStringLiteral("[Phrase1]\nnum=300\n");
    // All 300 keys exist, so the list ends at 255 because of the limit and not for want of keys.
    // Both %1 take the same number: key 255 holds "短语255".
    for (int i = 1; i <= 300; ++i) file += QStringLiteral("%1=短语%1\n").arg(i);
    file += QStringLiteral("[Phrase2]\nnum=40000\n");
    table.writePhraseFile(file);
    const HuifuModel& h = HuifuWindow(c);
    EXPECT_EQ(h.List1.count(), 255);
    EXPECT_EQ(h.List1.Items.back(), QStringLiteral("短语255"));
    EXPECT_EQ(h.List2.count(), 255);
    EXPECT_EQ(PhraseAt(c, 1, 255), QStringLiteral("短语255"));
    // Number 256 is in the file but beyond the cut list, and list 3 does not exist; both lookups
    // give nullopt instead of an empty phrase.
    EXPECT_EQ(PhraseAt(c, 1, 256), std::nullopt);
    EXPECT_EQ(PhraseAt(c, 3, 1), std::nullopt);
}

TEST(Huifu, TheListsAreReadOnceForTheLifeOfTheWindow)
{
    ChatTable table;
    Client& c = table.client();
    table.writePhraseFile(QStringLiteral("[Phrase1]\nnum=1\n1=旧的\n"));
    EXPECT_EQ(PhraseAt(c, 1, 1), QStringLiteral("旧的"));
    // The file changes after the load, and the three clicks then open, close and reopen the
    // window. The old phrase must survive, since reopening does not read the file again.
    table.writePhraseFile(QStringLiteral("[Phrase1]\nnum=1\n1=新的\n"));
    PhraseIconClick(c, 1);
    PhraseIconClick(c, 1);
    PhraseIconClick(c, 1);
    EXPECT_EQ(PhraseAt(c, 1, 1), QStringLiteral("旧的"));
}

TEST(Huifu, TheIconsOpenSwitchAndCloseTheWindowAndHideTheHistory)
{
    for (float scale : {1.0f, test::kReduced}) {
        ChatTable table(scale);
        Client& c = table.client();
        MainFormModel& f = Form(c);
        f.Left = 100;
        f.Top = 50;
        // The history is shown first so that the phrase icon has something to hide.
        ShowTalkAt(c, 0, 0);
        PhraseIconClick(c, 1);
        const HuifuModel& h = HuifuWindow(c);
        EXPECT_FALSE(TalkVisible(c));
        EXPECT_TRUE(h.Visible);
        EXPECT_TRUE(h.Topmost);
        EXPECT_EQ(h.shownList, 1);
        if (scale == 1.0f) {
            // At full size the offset is a share of the table picture, when reduced a share of the
            // form. The 100 and 50 are the form's own Left and Top, so the result is a screen
            // position.
            EXPECT_FLOAT_EQ(h.Left, f.Pic1Left + 100 + 0.3f * f.Pic1.Width);
            EXPECT_FLOAT_EQ(h.Top, f.Pic1Top + 50 + 0.66f * f.Pic1.Height);
        } else {
            EXPECT_FLOAT_EQ(h.Left, f.Pic1Left + 100 + 0.22f * f.Width);
            EXPECT_FLOAT_EQ(h.Top, f.Pic1Top + 50 + 0.6f * f.Height);
        }
        // The other list's icon switches the open window; the icon of the list already shown
        // closes it.
        PhraseIconClick(c, 2);
        EXPECT_TRUE(h.Visible);
        EXPECT_EQ(h.shownList, 2);
        PhraseIconClick(c, 2);
        EXPECT_FALSE(h.Visible);
        PhraseIconClick(c, 1);
        PhraseIconClick(c, 1);
        EXPECT_FALSE(h.Visible);
        // The close strip across the top hides it too.
        PhraseIconClick(c, 1);
        HuifuMouseDown(c, huifu::kLabel1.left + 5, huifu::kLabel1.top + 5);
        EXPECT_FALSE(h.Visible);
    }
}

TEST(Huifu, ThePhraseIconsOnTheTableOpenTheirList)
{
    ChatTable table;
    Client& c = table.client();
    const Control& icon = Form(c).imgword2;
    const float x = icon.Left + icon.Width / 2, y = icon.Top + icon.Height / 2;
    // The click goes through the table picture at the icon's centre, so finding the icon under the
    // pointer is tested along with its handler.
    Form(c).Pic1.mouseDown(x, y, kLeftButton);
    Form(c).Pic1.mouseUp(x, y, kLeftButton);
    EXPECT_TRUE(HuifuVisible(c));
    EXPECT_EQ(HuifuWindow(c).shownList, 2);
}

}  // namespace
}  // namespace pexadu
