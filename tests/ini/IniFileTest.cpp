/*
 * Drives classIniFile against real files in a folder of its own per test: the path is set first,
 * and later writes, reads and deletes go to that file. Results are checked both through the class
 * and as raw bytes, because the two differ: text is stored in GBK with its blanks, while a read
 * trims it and cuts it to a fixed buffer. A missing file or an unset path reads as empty text. The
 * last test needs no folder, as it only joins paths.
 */
#include "core/IniFile.h"

#include "IniTestFiles.h"

namespace pexadu {
namespace {

using IniFile = IniFolder;

TEST_F(IniFile, WritesANewSectionOfANewFileAndReadsItBack)
{
    classIniFile ini;
    ini.INIFileName(path("info.varlo"));
    EXPECT_EQ(ini.INIFileName(), path("info.varlo"));
    EXPECT_TRUE(ini.WriteIniKey(QStringLiteral("第1局"), QStringLiteral("玩家"), QStringLiteral("  张三 ")));
    // The literal is split before the 1 because a hex escape takes in as many hex digits as
    // follow, and \xda1 would be one escape. The blanks around the value reach the file unchanged.
    EXPECT_EQ(contents(path("info.varlo")), QByteArray("[\xb5\xda" "1\xbe\xd6]\r\n\xcd\xe6\xbc\xd2=  \xd5\xc5\xc8\xfd \r\n"));
    EXPECT_EQ(ini.GetIniKey(QStringLiteral("第1局"), QStringLiteral("玩家")), QStringLiteral("张三"));
}

TEST_F(IniFile, GivesEmptyForAMissingFileAndCreatesNothing)
{
    classIniFile ini;
    ini.INIFileName(path("none.ini"));
    EXPECT_EQ(ini.GetIniKey(QStringLiteral("s"), QStringLiteral("k")), QString());
    EXPECT_FALSE(QFile::exists(path("none.ini")));
}

// With no path set, a read gives the same empty text as a missing key, so only the write's false
// result tells the caller that something is wrong.
TEST_F(IniFile, AnUnsetPathReadsEmptyAndWritesNothing)
{
    classIniFile ini;
    EXPECT_EQ(ini.GetIniKey(QStringLiteral("s"), QStringLiteral("k")), QString());
    EXPECT_FALSE(ini.WriteIniKey(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v")));
}

// The quotes protect the inner blanks from the profile reader, which hands over "  v  "; the class
// then trims that itself.
TEST_F(IniFile, TrimsBlanksThatQuotesKeptInTheFile)
{
    put(path("q.ini"), "[s]\nk=\"  v  \"\n");
    classIniFile ini;
    ini.INIFileName(path("q.ini"));
    EXPECT_EQ(ini.GetIniKey(QStringLiteral("s"), QStringLiteral("k")), QStringLiteral("v"));
}

// The limit is 1023 bytes of GBK, not characters. 1022 letters plus a two-byte character make
// 1024, so the character is dropped whole; 1021 plus 2 fits exactly. Of 600 two-byte characters,
// 511 remain, which is 1022 bytes, because the last free byte can't hold half of one.
TEST_F(IniFile, CutsALongValueAtTheBufferWithoutSplittingACharacter)
{
    classIniFile ini;
    ini.INIFileName(path("long.ini"));
    const struct {
        QString stored;
        QString read;
    } cases[] = {
        {QString(1023, u'a'), QString(1023, u'a')},
        {QString(1023, u'a') + u'b', QString(1023, u'a')},
        {QString(1022, u'a') + QStringLiteral("中"), QString(1022, u'a')},
        {QString(1021, u'a') + QStringLiteral("中"), QString(1021, u'a') + QStringLiteral("中")},
        {QStringLiteral("中").repeated(600), QStringLiteral("中").repeated(511)},
    };
    // Each round overwrites the same key, so a short value after a longer one also shows that
    // nothing of the old one remains.
    for (const auto& c : cases) {
        ASSERT_TRUE(ini.WriteIniKey(QStringLiteral("s"), QStringLiteral("k"), c.stored));
        EXPECT_EQ(ini.GetIniKey(QStringLiteral("s"), QStringLiteral("k")), c.read) << c.stored.size();
    }
}

TEST_F(IniFile, DeletesKeysAndSections)
{
    classIniFile ini;
    ini.INIFileName(path("d.ini"));
    ASSERT_TRUE(ini.WriteIniKey(QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("1")));
    ASSERT_TRUE(ini.WriteIniKey(QStringLiteral("a"), QStringLiteral("y"), QStringLiteral("2")));
    ASSERT_TRUE(ini.WriteIniKey(QStringLiteral("b"), QStringLiteral("z"), QStringLiteral("3")));
    EXPECT_TRUE(ini.DelIniKey(QStringLiteral("a"), QStringLiteral("x")));
    EXPECT_TRUE(ini.DelIniSec(QStringLiteral("b")));
    // Section a keeps its header because y is still in it, while b goes together with its header
    // and its key z.
    EXPECT_EQ(contents(path("d.ini")), QByteArray("[a]\r\ny=2\r\n"));
}

// Slashes and backslashes are both stripped where the parts meet, however many there are. An empty
// folder still gets the separator, so chat.ini becomes /chat.ini, a path at the root.
TEST(IniFilePath, JoinsWithExactlyOneSeparator)
{
    const struct {
        const char* folder;
        const char* file;
        const char* joined;
    } cases[] = {
        {"/opt/pexadu\\\\", "\\info.varlo", "/opt/pexadu/info.varlo"},
        {"/opt/pexadu//", "/info.varlo", "/opt/pexadu/info.varlo"},
        {"/opt/pexadu", "info.varlo", "/opt/pexadu/info.varlo"},
        {"", "chat.ini", "/chat.ini"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classIniFile::JoinIniPath(QString::fromUtf8(c.folder), QString::fromUtf8(c.file)),
                  QString::fromUtf8(c.joined));
    classIniFile ini;
    ini.SetIniPath(QStringLiteral("/tmp/"), QStringLiteral("/x.ini"));
    EXPECT_EQ(ini.INIFileName(), QStringLiteral("/tmp/x.ini"));
}

}  // namespace
}  // namespace pexadu
