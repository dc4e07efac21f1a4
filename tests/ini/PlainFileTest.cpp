// INI files that are not plain files: a FIFO, a folder or a device in place of the file (or a
// link to one) is read at once as a missing file and never written; a link to a regular file is
// read and written as that file.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <optional>

#include "SpecialFiles.h"
#include "core/IniFile.h"
#include "platform/Profile.h"

namespace pexadu {
namespace {

namespace fs = std::filesystem;

// One known value, so that a read which gets through gives 5 and one that is turned away gives its
// default.
const char* const kRecord = "[juNum:1]\r\nscore=5\r\n";

// For each kind of file the three ways of reading run before the writes, because the last write
// deletes the section that the reads look for. The flag c.plain decides which outcome is expected
// throughout.
TEST(PlainFiles, EachReadReturnsAtOnceAndEachWriteRefusesUnlessTheNameLeadsToARegularFile)
{
    for (const test::SpecialCase& c : test::SpecialCases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const fs::path path = fs::path(dir.path().toStdString()) / "info.varlo";
        // The fifo path is handed to each ReturnsAtOnce call below, because opening a FIFO can
        // block until another process opens its other end.
        const fs::path fifo = test::MakeSpecial(path, c.kind, kRecord);
        const QString name = QString::fromStdString(path.string());
        const QString expected = c.plain ? QStringLiteral("5") : QStringLiteral("none");

        QString read, snapshot, viaClass;
        // Starts as true so that a special file passes only if the snapshot really reports it as
        // absent.
        bool exists = true;
        EXPECT_TRUE(test::ReturnsAtOnce([&] { read = GetPrivateProfileString("juNum:1", "score", "none", 1024, name); }, fifo));
        EXPECT_EQ(read, expected);
        EXPECT_TRUE(test::ReturnsAtOnce(
            [&] {
                const ProfileSnapshot s(name);
                exists = s.exists();
                snapshot = s.get("juNum:1", "score", "none", 1024);
            },
            fifo));
        EXPECT_EQ(snapshot, expected);
        EXPECT_EQ(exists, c.plain);
        EXPECT_TRUE(test::ReturnsAtOnce(
            [&] {
                classIniFile ini;
                ini.INIFileName(name);
                viaClass = ini.GetIniKey("juNum:1", "score");
            },
            fifo));
        // GetIniKey takes no default, so a refused file gives empty text here where the calls
        // above give "none".
        EXPECT_EQ(viaClass, c.plain ? QStringLiteral("5") : QString());

        // Each result starts as the opposite of what is expected, so a call that never ran or
        // never returned can't pass by chance.
        bool one = !c.plain, batch = !c.plain, deleted = !c.plain;
        EXPECT_TRUE(test::ReturnsAtOnce([&] { one = WritePrivateProfileString("juNum:2", QString("score"), QString("7"), name); }, fifo));
        EXPECT_TRUE(test::ReturnsAtOnce([&] { batch = WritePrivateProfileKeys("juNum:3", {{"score", "8"}}, name); }, fifo));
        // No key at all means the whole section is deleted. On a special file even this must be
        // refused, although deleting from a missing file succeeds.
        EXPECT_TRUE(test::ReturnsAtOnce([&] { deleted = WritePrivateProfileString("juNum:1", std::nullopt, QString(), name); }, fifo));
        EXPECT_EQ(one, c.plain);
        EXPECT_EQ(batch, c.plain);
        EXPECT_EQ(deleted, c.plain);

        // What stood there still stands, and no temp file is left beside it.
        const fs::file_status link = fs::symlink_status(path);
        // symlink_status looks at the name itself without following it, so a link that was
        // replaced by a regular file would show here. The default branch expects a link for the
        // remaining kinds, including those that lead to a regular file.
        switch (c.kind) {
        case test::Special::Fifo: EXPECT_TRUE(fs::is_fifo(link)); break;
        case test::Special::Folder: EXPECT_TRUE(fs::is_directory(link)); break;
        default: EXPECT_TRUE(fs::is_symlink(link)); break;
        }
        // Hidden names are counted as well, since directory_iterator leaves out only the dot and
        // dot-dot entries.
        int others = 0;
        for (const auto& e : fs::directory_iterator(path.parent_path()))
            if (e.path().filename().string().find(".tmp") != std::string::npos) ++others;
        EXPECT_EQ(others, 0);
        // Reading all three sections back shows that the single write and the batch both landed,
        // and that the later delete took juNum:1 without losing them.
        if (c.plain) {
            EXPECT_EQ(GetPrivateProfileString("juNum:2", "score", "", 1024, name), QStringLiteral("7"));
            EXPECT_EQ(GetPrivateProfileString("juNum:3", "score", "", 1024, name), QStringLiteral("8"));
            EXPECT_EQ(GetPrivateProfileString("juNum:1", "score", "gone", 1024, name), QStringLiteral("gone"));
        }
    }
}

// /dev/zero has no end, so reading it to the end would never finish. /dev/null would read as an
// empty file and give the default anyway, so there only exists() shows that it was turned away.
TEST(PlainFiles, TheDevicesThemselvesReadAsMissingFiles)
{
    for (const char* device : {"/dev/null", "/dev/zero"}) {
        SCOPED_TRACE(device);
        EXPECT_EQ(GetPrivateProfileString("a", "b", "none", 1024, device), QStringLiteral("none"));
        EXPECT_FALSE(ProfileSnapshot(device).exists());
    }
}

}  // namespace
}  // namespace pexadu
