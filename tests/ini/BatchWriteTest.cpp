// Writing a list of keys in one replacement: the file ends exactly as the same keys written one
// at a time would leave it, whatever shape it had; a refused name writes nothing; and a write
// takes away the temp files that a killed writer of the same file left behind.
#include "core/IniFile.h"
#include "platform/Profile.h"

#include "IniTestFiles.h"

#include <sys/stat.h>
#include <unistd.h>

namespace pexadu {
namespace {

using BatchWrite = IniFolder;
using Keys = std::vector<std::pair<QString, QString>>;

int noSync(int) { return 0; }

struct BatchCase {
    const char* name;
    QByteArray before;  // "<missing>" for no file
    const char* section;
    Keys keys;
};

const Keys kHand = {{"name( 0 )", "我"},      {"PicIndex( 0 )", "3"},       {"count( 0 )", "2"},
                    {"count( 0 )( 0 )", "初始：1200金币"}, {"count( 0 )( 1 )", " 第1名 "}, {"count( 0 ) ForeColor", "65280"}};

TEST_F(BatchWrite, LeavesTheFileAsKeyByKeyWritesWould)
{
    const BatchCase cases[] = {
        {"a missing file", "<missing>", "juNum:1", kHand},
        {"an empty file", "", "juNum:1", kHand},
        {"the section last, without a final line break", "[a]\r\nx=1\r\n[juNum:1]\r\nname( 0 )=old", "juNum:1", kHand},
        {"the section first, LF endings, blank lines and a comment before the next",
         "[juNum:1]\ncount( 0 )=9\ncount( 0 )( 5 )=stale\n\n; note\n\n[juNum:2]\nk=v\n", "juNum:1", kHand},
        {"names in other letter cases and spaced", "[JUNUM:1]\r\n  NAME( 0 ) = x \r\nCOUNT( 0 )=7\r\n", " juNum:1 ", kHand},
        {"a duplicate section: only the first is written",
         "[juNum:1]\r\nz=1\r\n[juNum:2]\r\n[juNum:1]\r\nname( 0 )=second\r\n", "juNum:1", kHand},
        {"a duplicate key: only the first is written", "[juNum:1]\r\ncount( 0 )=1\r\ncount( 0 )=2\r\n", "juNum:1", kHand},
        {"a key twice in the list", "[s]\r\n", "s", {{"k", "1"}, {"K", "2"}, {"j", "3"}, {"k", "4"}}},
        {"values with line breaks and NULs", "", "s", {{"a", "x\r\n[t]\ny"}, {"b", QString(QChar(0)) + "z"}}},
        {"a key GBK lacks never matches itself", "", "s", {{"k😀", "1"}, {"k😀", "2"}}},
        {"GBK names with trail bytes that look like brackets", "[\xb0\x5d]\r\nk=1\r\n", "癩", {{"癩", "2"}, {"k", "3"}}},
        {"garbage lines inside the section", "[s]\r\nno equals here\r\n=empty name\r\n\r\n", "s", {{"", "e"}, {"n", "1"}}},
        {"an empty list", "[s]\r\nk=1", "s", {}},
        // Only the section's own lines are edited; the bytes around it must come out unchanged.
        {"the section between others, mixed endings and trailing blanks",
         "; head\n[a]\r\nx=1\r\n  [ juNum:1 ]  \r\nname( 0 )=old\n\r\n  \t\r\n[b]\ny=2\r\n[c]", "juNum:1", kHand},
        {"a new section after a last line without a line break", "[a]\r\nx=1", "juNum:1", kHand},
        {"a new section after a last line ending in a bare CR", "[a]\r\nx=1\r", "juNum:1", kHand},
        {"a new section after a last line that is only blanks", "[a]\nx=1\n  ", "juNum:1", kHand},
        {"a new section after a lone header without a line break", "[a]", "juNum:1", kHand},
        {"a header that only looks like the section's", "[juNum:10]\r\nk=1\r\n[juNum:1 x\r\n[ juNum:1]x\r\n", "juNum:1", kHand},
        {"a header with a NUL ends its name there", QByteArray("[s\0t]\r\nk=1\r\n", 12), "S", {{"k", "2"}}},
        {"a header of GBK bytes against a name in ASCII", "[\xa3\xd3]\r\nk=1\r\n[s]\r\n", "s", {{"k", "2"}}},
        {"a header that is the last line, then keys", "x=1\r\n[juNum:1]", "juNum:1", kHand},
        {"keys outside ASCII that fold to ASCII names", "[s]\r\nS=1\r\nk=2\r\n", "s",
         {{QString(QChar(0x17F)), "3"}, {QString(QChar(0x212A)), "4"}, {"K", "5"}, {"x", "6"}, {"X", "7"}}},
        {"a section followed only by blank lines", "[juNum:1]\r\nk=1\r\n\r\n\r\n", "juNum:1", kHand},
    };
    ProfileFileOps fast = realProfileFileOps();
    fast.fsync = &noSync;  // the reference only needs the bytes
    for (const BatchCase& c : cases) {
        const QString one = path("one.ini");
        const QString batch = path("batch.ini");
        QFile::remove(one);
        QFile::remove(batch);
        if (c.before != "<missing>") {
            put(one, c.before);
            put(batch, c.before);
        }
        for (const auto& [k, v] : c.keys) ASSERT_TRUE(WritePrivateProfileString(c.section, k, v, one, fast)) << c.name;
        ASSERT_TRUE(WritePrivateProfileKeys(c.section, c.keys, batch)) << c.name;
        EXPECT_EQ(contents(batch), contents(one)) << c.name;
    }
}

// Names are matched without letter case as the text compares them, letters outside ASCII that
// fold to ASCII ones included, and the first entry of a name takes the value.
TEST_F(BatchWrite, KeysFindTheirEntriesWithoutLetterCase)
{
    const QString file = path("case.ini");
    put(file, "[s]\r\nS=1\r\nk=2\r\nK=dup\r\n");
    ASSERT_TRUE(WritePrivateProfileKeys("S", {{QString(QChar(0x17F)), "3"},  // long s
                                              {QString(QChar(0x212A)), "4"},  // Kelvin sign
                                              {"K", "5"},
                                              {"x", "6"},
                                              {"X", "7"}},
                                        file));
    EXPECT_EQ(contents(file), QByteArray("[s]\r\nS=3\r\nk=5\r\nK=dup\r\nx=7\r\n"));
}

// A file whose last line ends in a bare CR: what is written after it starts on a line of its own
// and reads back, and the line before keeps its value.
TEST_F(BatchWrite, WhatFollowsALastLineEndingInABareCarriageReturnReadsBack)
{
    const std::pair<const char*, QByteArray> files[] = {
        {"a new section", "[a]\r\nx=1\r"},
        {"a key added to the last section", "[s]\r\nx=1\r"},
    };
    for (const auto& [name, before] : files) {
        for (const bool batch : {false, true}) {
            const QString file = path("cr.ini");
            put(file, before);
            const bool ok = batch ? WritePrivateProfileKeys("s", {{"k", "2"}, {"j", "3"}}, file)
                                  : WritePrivateProfileString("s", QStringLiteral("k"), QStringLiteral("2"), file) &&
                                        WritePrivateProfileString("s", QStringLiteral("j"), QStringLiteral("3"), file);
            ASSERT_TRUE(ok) << name;
            EXPECT_EQ(GetPrivateProfileString("s", "k", "none", 80, file), "2") << name << batch;
            EXPECT_EQ(GetPrivateProfileString("s", "j", "none", 80, file), "3") << name << batch;
            const char* const x = before.startsWith("[a]") ? "a" : "s";
            EXPECT_EQ(GetPrivateProfileString(x, "x", "none", 80, file), "1") << name << batch;
        }
    }
}

TEST_F(BatchWrite, ARefusedNameOrAnUnreadableFileWritesNothing)
{
    classIniFile ini;
    ini.INIFileName(path("r.ini"));
    const QByteArray before = "[s]\r\nk=1\r\n";
    put(path("r.ini"), before);
    const std::pair<const char*, Keys> cases[] = {
        {"bad section", {{"k", "2"}}},
        {"s", {{"k", "2"}, {"x=y", "3"}}},
        {"s", {{"k", "2"}, {"; comment", "3"}}},
        {"s", {{"k", "2"}, {"a]b", "3"}}},
    };
    for (const auto& [section, keys] : cases) {
        const QString s = std::string(section) == "bad section" ? QStringLiteral("a[b") : QString::fromUtf8(section);
        EXPECT_FALSE(ini.WriteIniKeys(s, keys)) << section;
        EXPECT_EQ(contents(path("r.ini")), before) << section;
    }
    // A file over the size limit is neither read nor replaced.
    const QByteArray huge(static_cast<qsizetype>(kMaxProfileFileBytes) + 1, 'x');
    put(path("r.ini"), huge);
    EXPECT_FALSE(ini.WriteIniKeys(QStringLiteral("s"), {{"k", "1"}}));
    EXPECT_EQ(contents(path("r.ini")).size(), huge.size());
}

TEST_F(BatchWrite, AWriteRemovesOnlyTheTempFilesItsOwnFileLeft)
{
    const char* const stale[] = {".info.varlo.0.tmp", ".info.varlo.1a2b3c4d.tmp", ".info.varlo.ffff.tmp"};
    const char* const others[] = {
        ".info.varlo.123456789.tmp",  // nine digits: not a name the writer makes
        ".info.varlo.ABCD.tmp",       // upper case
        ".info.varlo..tmp",
        ".info.varlo.12.tmp.keep",
        "info.varlo.12.tmp",
        ".chat.ini.12.tmp",           // another file's
        ".info.varlox.12.tmp",
    };
    for (const char* n : stale) put(path(n), "half");
    for (const char* n : others) put(path(n), "keep");
    // Names of the pattern that are no regular file of ours stay too.
    ASSERT_EQ(::mkdir(path(".info.varlo.dd.tmp").toLocal8Bit().constData(), 0700), 0);
    put(path("target"), "linked");
    ASSERT_EQ(::symlink("target", path(".info.varlo.ee.tmp").toLocal8Bit().constData()), 0);

    classIniFile ini;
    ini.INIFileName(path("info.varlo"));
    ASSERT_TRUE(ini.WriteIniKeys(QStringLiteral("juNum:1"), kHand));

    QStringList expected{QStringLiteral("info.varlo"), QStringLiteral(".info.varlo.dd.tmp"),
                         QStringLiteral(".info.varlo.ee.tmp"), QStringLiteral("target")};
    for (const char* n : others) expected << QString::fromUtf8(n);
    expected.sort();
    QStringList left = entries();
    left.sort();
    EXPECT_EQ(left, expected);
    EXPECT_EQ(contents(path("target")), QByteArray("linked"));

    // A single key's write cleans up the same way.
    put(path(".info.varlo.abc.tmp"), "half");
    ASSERT_TRUE(ini.WriteIniKey(QStringLiteral("juNum:2"), QStringLiteral("k"), QStringLiteral("v")));
    left = entries();
    left.sort();
    EXPECT_EQ(left, expected);
}

}  // namespace
}  // namespace pexadu
