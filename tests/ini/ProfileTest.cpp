/*
 * Checks the profile functions directly, with no class in between, by placing exact bytes in a
 * file, making one call or a few, and comparing either the returned text or the whole file. The
 * read tests fix how lines, quotes, duplicates and GBK characters are understood and where a value
 * is cut. The write tests fix which bytes may change, and that a refused or impossible write
 * leaves things as they were. In a write, a missing value deletes the key and a missing key
 * deletes the section, so nullopt and an empty string must not be mixed up.
 */
#include "platform/Profile.h"

#include "IniTestFiles.h"

#include <sys/stat.h>

namespace pexadu {
namespace {

using ProfileRead = IniFolder;
using ProfileWrite = IniFolder;

// Larger than any value in the tests that use it, so the size limit plays no part in their
// results.
constexpr int kBig = 1024;

// A file in the shapes the game and people leave behind: LF and CRLF endings, comments,
// blanks around names and values, a duplicate section, GBK names and values.
const QByteArray kMixedFile =
    "stray=before any section\n"
    "[Player]\r\n"
    "  Name =  Alice   \r\n"
    "; Gold=1\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "\r\n"
    "[ \xc3\xfb\xd7\xd6 ]\n"          // [ 名字 ]
    "\xd0\xd5=\xd5\xc5\xc8\xfd\n"      // 姓=张三
    "[\xb0\x5d]\n"                     // [癩]: its trail byte is "]"
    "k=trail\n"
    "[player]\n"
    "Name=Second\n";

// An empty value counts as found and gives "", while a line without an equals sign is no key and
// gives the default. The section whose second byte is 0x5d can be found only if the header is read
// character by character: a plain search for "]" would end the name in the middle of it.
TEST_F(ProfileRead, FollowsTheDesktopRules)
{
    const QString file = path("mixed.ini");
    put(file, kMixedFile);
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Player", "Name", "Alice"},         // value trimmed
        {"PLAYER", "name", "Alice"},         // names without letter case; the first section wins
        {" Player ", " Name ", "Alice"},     // requested names trimmed too
        {"Player", "Quoted", "  padded  "},  // one pair of enclosing quotes removed
        {"Player", "Single", "x"},
        {"Player", "Half", "\"open"},
        {"Player", "Empty", ""},
        {"Player", "Gold", "dflt"},  // a comment is no key
        {"Player", "NoEquals", "dflt"},
        {"Player", "stray", "dflt"},  // lines before the first section belong to none
        {"名字", "姓", "张三"},
        {"癩", "k", "trail"},
        {"Missing", "Name", "dflt"},
    };
    // The names go through fromUtf8 because the table holds UTF-8 while the file holds GBK, so a
    // match depends on the conversion between them.
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                                          QStringLiteral("dflt"), kBig, file),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
}

TEST_F(ProfileRead, GivesTheDefaultWithoutTrailingBlanksForAMissingFileAndCreatesNothing)
{
    const QString file = path("none.ini");
    // Only the end of the default is trimmed: " d  " comes back as " d" with its leading blank.
    EXPECT_EQ(GetPrivateProfileString("s", "k", QStringLiteral(" d  "), kBig, file), QStringLiteral(" d"));
    EXPECT_FALSE(QFile::exists(file));
    // An empty path is handled like a missing file and gives the default.
    EXPECT_EQ(GetPrivateProfileString("s", "k", QStringLiteral("d"), kBig, QString()), QStringLiteral("d"));
}

// The size counts bytes and includes one for a terminator, so 4 leaves 3: "abc", or one two-byte
// character with the spare byte unused. Size 5 leaves 4 bytes and fits two such characters, and 2
// leaves 1 and fits none. Sizes of 1 and below, negative ones included, give empty text.
TEST_F(ProfileRead, CutsAtTheLimitBetweenCharacters)
{
    const QString file = path("long.ini");
    put(file, "[s]\nascii=abcdef\ngbk=\xd6\xd0\xce\xc4\xd7\xd6\n");  // gbk=中文字
    const struct {
        const char* key;
        int size;
        const char* expected;
    } cases[] = {
        {"ascii", 4, "abc"}, {"ascii", 7, "abcdef"}, {"ascii", 1, ""}, {"ascii", 0, ""}, {"ascii", -5, ""},
        {"gbk", 4, "中"},    // three bytes: the second character would be cut in half
        {"gbk", 5, "中文"}, {"gbk", 2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileString("s", c.key, QString(), c.size, file), QString::fromUtf8(c.expected))
            << c.key << " " << c.size;
    // The default obeys the same limit.
    EXPECT_EQ(GetPrivateProfileString("s", "none", QStringLiteral("中文"), 4, file), QStringLiteral("中"));
}

// The key stands in the first few bytes, so a reader that merely stopped at the cap would still
// find v. Getting the default shows that the file is refused as a whole.
TEST_F(ProfileRead, RefusesAFileLargerThanTheCap)
{
    const QString file = path("huge.ini");
    QByteArray big = "[s]\nk=v\n";
    // Added to the 8 bytes already there, this puts the file 8 bytes over the cap. The filler is
    // one long comment line, so the size is the only thing wrong with it.
    big.append(QByteArray(qsizetype(kMaxProfileFileBytes), ';'));
    put(file, big);
    EXPECT_EQ(GetPrivateProfileString("s", "k", QStringLiteral("d"), kBig, file), QStringLiteral("d"));
    // A write rebuilds the file from what it read, so going ahead with a partial read would lose
    // the rest.
    EXPECT_FALSE(WritePrivateProfileString("s", QStringLiteral("k"), QStringLiteral("w"), file));
}

TEST_F(ProfileWrite, CreatesTheFileSectionAndKey)
{
    const QString file = path("new.ini");
    ASSERT_TRUE(WritePrivateProfileString("名字", QStringLiteral("姓"), QStringLiteral("张三"), file));
    // Names and values are both stored in GBK, and the lines of a new file end in CRLF.
    EXPECT_EQ(contents(file), QByteArray("[\xc3\xfb\xd7\xd6]\r\n\xd0\xd5=\xd5\xc5\xc8\xfd\r\n"));
    ASSERT_TRUE(WritePrivateProfileString("two", QStringLiteral("k"), QStringLiteral("v"), file));
    // The second section follows directly, with no blank line between, and the bytes of the first
    // stay as they were.
    EXPECT_EQ(contents(file), QByteArray("[\xc3\xfb\xd7\xd6]\r\n\xd0\xd5=\xd5\xc5\xc8\xfd\r\n[two]\r\nk=v\r\n"));
}

// The file mixes LF and CRLF, comments and a duplicate section, so any tidying of lines that were
// not asked for would show in the byte comparison.
TEST_F(ProfileWrite, ChangesOnlyTheLineItMustAndKeepsEveryOtherByte)
{
    const QString file = path("mixed.ini");
    put(file, kMixedFile);

    // Both [Player] and the later [player] match this name; the first one is changed and
    // "Name=Second" stays.
    ASSERT_TRUE(WritePrivateProfileString("player", QStringLiteral("NAME"), QStringLiteral("Bob"), file));
    QByteArray expected = kMixedFile;
    // The whole line is rewritten, so its indent and the blanks around the value go, but its own
    // line ending is kept.
    expected.replace("  Name =  Alice   \r\n", "Name=Bob\r\n");  // the file's spelling of the key stays
    EXPECT_EQ(contents(file), expected);

    // A new key goes after the section's last entry, before the blank line that ends it.
    ASSERT_TRUE(WritePrivateProfileString("Player", QStringLiteral("Level"), QStringLiteral("3"), file));
    // NoEquals can't be read as a key, yet it still counts as the section's last line when the
    // place for a new key is chosen.
    expected.replace("NoEquals\r\n\r\n", "NoEquals\r\nLevel=3\r\n\r\n");
    EXPECT_EQ(contents(file), expected);
}

// Without a break added first, the new key would run on from the old value as "x=1y=2". The added
// break is CRLF even though the file's own line ends in LF.
TEST_F(ProfileWrite, AddsAfterALastLineWithoutLineEnd)
{
    const QString file = path("noeol.ini");
    put(file, "[a]\nx=1");
    ASSERT_TRUE(WritePrivateProfileString("a", QStringLiteral("y"), QStringLiteral("2"), file));
    EXPECT_EQ(contents(file), QByteArray("[a]\nx=1\r\ny=2\r\n"));
    ASSERT_TRUE(WritePrivateProfileString("b", QStringLiteral("z"), QStringLiteral("3"), file));
    EXPECT_EQ(contents(file), QByteArray("[a]\nx=1\r\ny=2\r\n[b]\r\nz=3\r\n"));
}

// A key's deletion removes its line, and a section's removes everything from its header up to the
// next header. Names match without letter case here too: A and Y find a and y.
TEST_F(ProfileWrite, DeletesAKeyOrAWholeSection)
{
    const QString file = path("del.ini");
    put(file, "[a]\nx=1\ny=2\n[b]\nz=3\n[c]\nw=4\n");
    ASSERT_TRUE(WritePrivateProfileString("A", QStringLiteral("Y"), std::nullopt, file));
    EXPECT_EQ(contents(file), QByteArray("[a]\nx=1\n[b]\nz=3\n[c]\nw=4\n"));
    // The key is what is missing here, so the value passed with it has no effect.
    ASSERT_TRUE(WritePrivateProfileString("b", std::nullopt, QString(), file));
    EXPECT_EQ(contents(file), QByteArray("[a]\nx=1\n[c]\nw=4\n"));
    // Deleting what is not there is no failure and changes nothing.
    EXPECT_TRUE(WritePrivateProfileString("q", QStringLiteral("x"), std::nullopt, file));
    EXPECT_TRUE(WritePrivateProfileString("q", std::nullopt, QString(), file));
    EXPECT_EQ(contents(file), QByteArray("[a]\nx=1\n[c]\nw=4\n"));
    // Deleting from a file that doesn't exist succeeds as well, and must not create an empty one
    // on the way.
    EXPECT_TRUE(WritePrivateProfileString("q", std::nullopt, QString(), path("absent.ini")));
    EXPECT_FALSE(QFile::exists(path("absent.ini")));
}

// A line break stored as it is would end the value early and turn the rest into lines of their
// own.
TEST_F(ProfileWrite, StoresLineBreaksAndNulInAValueAsBlanks)
{
    const QString file = path("breaks.ini");
    const QString value = QStringLiteral("a\r\nb\nc") + QChar(0) + QStringLiteral("d");
    ASSERT_TRUE(WritePrivateProfileString("s", QStringLiteral("k"), value, file));
    // Each character becomes one blank: CR and LF give the two after a, the single LF gives the
    // one after b, and the NUL gives the one after c.
    EXPECT_EQ(contents(file), QByteArray("[s]\r\nk=a  b c d\r\n"));
    // A would-be section header smuggled in a value stays part of the value.
    ASSERT_TRUE(WritePrivateProfileString("s", QStringLiteral("k"), QStringLiteral("x\n[evil]\nk=y"), file));
    EXPECT_EQ(GetPrivateProfileString("s", "k", QString(), kBig, file), QStringLiteral("x [evil] k=y"));
    // The second check is needed because the value could read back well while the file still had
    // gained a section.
    EXPECT_EQ(GetPrivateProfileString("evil", "k", QStringLiteral("none"), kBig, file), QStringLiteral("none"));
}

// The emoji takes two UTF-16 units but gives a single question mark, so the conversion works on
// whole characters. The character after it is still encoded correctly as D6 D0.
TEST_F(ProfileWrite, WritesWhatGbkLacksAsQuestionMarks)
{
    const QString file = path("emoji.ini");
    ASSERT_TRUE(WritePrivateProfileString("s", QStringLiteral("k"), QStringLiteral("a😀中"), file));
    EXPECT_EQ(contents(file), QByteArray("[s]\r\nk=a?\xd6\xd0\r\n"));
}

// Such names could not be read back as written: "k=v" would be taken as the key k, "; k" as a
// comment, and a line break would split the line. They are refused rather than altered, unlike
// values, where bad characters turn into blanks.
TEST_F(ProfileWrite, RefusesNamesThatWouldBreakTheFileAndChangesNothing)
{
    const QString file = path("names.ini");
    const QByteArray before = "[s]\nk=1\n";
    put(file, before);
    const struct {
        QString section;
        QString key;
    } refused[] = {
        {QStringLiteral("a]b"), QStringLiteral("k")},  {QStringLiteral("a[b"), QStringLiteral("k")},
        {QStringLiteral("a=b"), QStringLiteral("k")},  {QStringLiteral("a\rb"), QStringLiteral("k")},
        {QStringLiteral("a\nb"), QStringLiteral("k")}, {QStringLiteral("s"), QStringLiteral("k=v")},
        {QStringLiteral("s"), QStringLiteral("[k")},   {QStringLiteral("s"), QStringLiteral("k]")},
        {QStringLiteral("s"), QStringLiteral("k\r")},  {QStringLiteral("s"), QStringLiteral("k\nz")},
        {QStringLiteral("s"), QStringLiteral("; k")},  {QStringLiteral("s"), QStringLiteral("k") + QChar(0)},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(WritePrivateProfileString(r.section, r.key, QStringLiteral("v"), file))
            << r.section.toStdString() << "/" << r.key.toStdString();
        // The same names are tried on a file that doesn't exist, because a refusal must come
        // before anything is created.
        EXPECT_FALSE(WritePrivateProfileString(r.section, r.key, QStringLiteral("v"), path("fresh.ini")));
    }
    // Deleting a section checks its name by the same rule, so this is a failure and not the
    // harmless success of deleting an absent section.
    EXPECT_FALSE(WritePrivateProfileString(QStringLiteral("s]"), std::nullopt, QString(), file));
    // One comparison after the loop is enough, since any write that got through would have left
    // its trace in the bytes.
    EXPECT_EQ(contents(file), before);
    EXPECT_FALSE(QFile::exists(path("fresh.ini")));
}

// Three causes end in the same false result: no path, a folder that doesn't exist, and a name
// taken by a directory.
TEST_F(ProfileWrite, FailsWithoutHarmWhereItCannotWrite)
{
    EXPECT_FALSE(WritePrivateProfileString("s", QStringLiteral("k"), QStringLiteral("v"), QString()));
    EXPECT_FALSE(WritePrivateProfileString("s", QStringLiteral("k"), QStringLiteral("v"), path("no/such/dir.ini")));
    // A directory where the file should be is neither read nor replaced.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("adir"));
    EXPECT_FALSE(WritePrivateProfileString("s", QStringLiteral("k"), QStringLiteral("v"), path("adir")));
    EXPECT_TRUE(QFileInfo(path("adir")).isDir());
}

// The new text reaches its place by renaming a temp file, which would by itself bring that file's
// own mode and replace a link with a regular file. So the mode has to be carried over and the link
// followed to its target first.
TEST_F(ProfileWrite, KeepsTheFileModeAndWritesThroughALink)
{
    const QString file = path("mode.ini");
    put(file, "[s]\nk=1\n");
    // 0600 is narrower than the mode a new file usually gets, so a mode that was not carried over
    // would show.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(file, path("link.ini")));
    ASSERT_TRUE(WritePrivateProfileString("s", QStringLiteral("k"), QStringLiteral("2"), path("link.ini")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // The mask removes the file type bits from st_mode and leaves the permissions to compare.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // Read through the real name, not the link, to show that the target itself was changed; its LF
    // ending is kept.
    EXPECT_EQ(contents(file), QByteArray("[s]\nk=2\n"));
    EXPECT_TRUE(QFileInfo(path("link.ini")).isSymLink());
}

}  // namespace
}  // namespace pexadu
