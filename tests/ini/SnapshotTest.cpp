// The file read once: every key answers as the single-key read gives it from the same bytes,
// on files with duplicate sections and keys, letter case, GBK names, quotes, comments, blanks,
// CR line ends and values cut at the caller's buffer.
#include <gtest/gtest.h>

#include "IniTestFiles.h"
#include "core/IniFile.h"
#include "platform/Gbk.h"
#include "platform/Profile.h"

namespace pexadu {
namespace {

using SnapshotFile = IniFolder;

// The test's names and values are written in UTF-8 here, and the file must hold GBK, two bytes for
// each of these Chinese characters. The byte cuts asked for below depend on that width.
QByteArray Gbk(const char* utf8)
{
    GbkCodec codec;
    return codec.encode(QString::fromUtf8(utf8));
}

TEST_F(SnapshotFile, AnswersEveryKeyAsTheSingleKeyReadDoes)
{
    // The last line has no line end, so the read has to take a final line that simply stops. Line
    // ends are mixed, CR LF and bare LF, within the one file.
    const QByteArray file = "stray=before any section\r\n"
                            "[Phrase1]\r\n"
                            "num = 3 \r\n"
                            "1=" + Gbk("你好") + "\r\n"
                            "; 2=a comment\r\n"
                            "2=\"quoted\"\r\n"
                            "2=second of its key\r\n"
                            "  3  =  spaced  \r\n"
                            "[broken\r\n"
                            "4=after a broken header\r\n"
                            "[phrase1]\r\n"
                            "5=in a second section of the name\r\n"
                            "[" + Gbk("短语") + "]\r\n" +
                            Gbk("键") + "=" + Gbk("值") + "\n"
                            "Long=" + Gbk("一二三四五") + "\n"
                            "[Empty]\r\n"
                            "[Phrase2]\r"
                            "\n1='single'\n"
                            "MiXed=Case\n"
                            "[" + Gbk("短语") + "]\n"
                            "later=in a second section of a GBK name";
    put(path("chat.ini"), file);
    const ProfileSnapshot snapshot(path("chat.ini"));
    ASSERT_TRUE(snapshot.exists());
    // The size is the caller's buffer in bytes with room for the ending NUL. "Long" holds five
    // characters in ten bytes: a size of 6 leaves five bytes, which is two whole characters and
    // half of a third, so two come back; a size of 7 leaves six bytes and gives three. A size of 1
    // leaves no room, and the answer is empty even though the key exists.
    const struct {
        const char* section;
        const char* key;
        int size;
        const char* expected;
    } asks[] = {
        {"Phrase1", "num", 1024, "3"},
        {"PHRASE1", "NUM", 1024, "3"},
        {" Phrase1 ", " 1 ", 1024, "你好"},
        {"Phrase1", "2", 1024, "quoted"},
        {"Phrase1", "3", 1024, "spaced"},
        {"Phrase1", "4", 1024, "after a broken header"},
        {"Phrase1", "5", 1024, "none"},
        {"Phrase1", "stray", 1024, "none"},
        {"短语", "键", 1024, "值"},
        {"短语", "Long", 6, "一二"},
        {"短语", "Long", 7, "一二三"},
        {"短语", "later", 1024, "none"},
        {"Empty", "x", 1024, "none"},
        {"Phrase2", "1", 1024, "single"},
        {"phrase2", "mixed", 1024, "Case"},
        {"Phrase3", "1", 1024, "none"},
        {"Phrase1", "num", 1, ""},
    };
    for (const auto& a : asks) {
        SCOPED_TRACE(std::string(a.section) + "/" + a.key);
        const QString section = QString::fromUtf8(a.section), key = QString::fromUtf8(a.key);
        // The default carries two trailing blanks and comes back as "none", so a default is
        // trimmed on its way out as well.
        const QString got = snapshot.get(section, key, QStringLiteral("none  "), a.size);
        EXPECT_EQ(got, QString::fromUtf8(a.expected));
        // The expected text pins the value, and this line pins that both ways of reading agree on
        // it for the same names, default and size.
        EXPECT_EQ(got, GetPrivateProfileString(section, key, QStringLiteral("none  "), a.size, path("chat.ini")));
    }
    // The class's read of the same file trims and drops NULs as the key-by-key read does.
    const IniFileSnapshot ini(path("chat.ini"));
    // This object reads by key and has to be given its file name before the first GetIniKey.
    classIniFile single;
    single.INIFileName(path("chat.ini"));
    EXPECT_EQ(ini.GetIniKey("Phrase1", "1"), QStringLiteral("你好"));
    EXPECT_EQ(ini.GetIniKey("Phrase1", "9"), QString());
    EXPECT_EQ(ini.GetIniKey("Phrase1", "3"), single.GetIniKey("Phrase1", "3"));
}

TEST_F(SnapshotFile, AMissingFileAnswersTheDefaults)
{
    const ProfileSnapshot snapshot(path("absent.ini"));
    EXPECT_FALSE(snapshot.exists());
    // A missing file takes the same path for defaults as a missing key: the trailing blank is
    // trimmed here too.
    EXPECT_EQ(snapshot.get("a", "b", "default ", 1024), QStringLiteral("default"));
    EXPECT_FALSE(IniFileSnapshot(path("absent.ini")).exists());
}

TEST_F(SnapshotFile, TheFileChangedAfterTheReadIsNotReadAgain)
{
    put(path("chat.ini"), "[s]\nk=old\n");
    const ProfileSnapshot snapshot(path("chat.ini"));
    // The write must come after the snapshot is made and before the first get. The old value then
    // shows that the bytes were taken at construction and not at the first question.
    put(path("chat.ini"), "[s]\nk=new\n");
    EXPECT_EQ(snapshot.get("s", "k", "", 1024), QStringLiteral("old"));
}

}  // namespace
}  // namespace pexadu
