// What a refused file and a failed write leave behind: the old file as it was, nothing for the
// player, and one line on stderr with the file and the reason, for each read that is refused and
// for each write that is skipped or fails. The failures are real where the system allows: files
// over the cap (filled and sparse), a file-size limit, a folder that is not there, a full tmpfs.
#include "core/IniFile.h"
#include "platform/Profile.h"

#include "FailingFiles.h"
#include "IniTestFiles.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

namespace pexadu {
namespace {

using RefusalLog = IniFolder;
using test::StderrOf;

std::string Native(const QString& file) { return QFile::encodeName(file).toStdString(); }

std::string NotRead(const QString& file, const std::string& why)
{
    return "profile: " + Native(file) + " not read: " + why + "; taken as missing\n";
}

std::string NotWritten(const char* section, const QString& file, const std::string& why)
{
    return "profile: [" + std::string(section) + "] not written to " + Native(file) + ": " + why +
           "; the file stays as it was\n";
}

off_t SizeOf(const QString& file)
{
    struct stat st {};
    return ::stat(Native(file).c_str(), &st) == 0 ? st.st_size : -1;
}

TEST_F(RefusalLog, AFileOver4MiBIsNeitherReadNorWrittenAndEachCallSaysSoInOneLine)
{
    const struct {
        const char* name;
        off_t size;
        bool sparse;
    } cases[] = {
        {"one byte over 4 MiB", 4194305, false},
        {"a sparse file of 2 GiB", off_t(2) * 1024 * 1024 * 1024, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("info.varlo");
        test::MakeFileOfSize(Native(file), "[s]\r\nk=v\r\n", c.size, c.sparse);
        const std::string notRead = NotRead(file, "larger than 4 MiB");
        const std::string notWritten = NotWritten("s", file, "larger than 4 MiB");

        QString value;
        EXPECT_EQ(StderrOf([&] { value = GetPrivateProfileString("s", "k", QStringLiteral("d"), 1024, file); }), notRead);
        EXPECT_EQ(value, QStringLiteral("d"));
        // The snapshot says it once, however many keys are asked of it.
        EXPECT_EQ(StderrOf([&] {
                      const ProfileSnapshot snapshot(file);
                      EXPECT_FALSE(snapshot.exists());
                      for (int i = 0; i < 50; ++i) EXPECT_EQ(snapshot.get("s", "k", QStringLiteral("d"), 1024), QStringLiteral("d"));
                  }),
                  notRead);

        // Every save says it again: the file is refused at each one, and each one's keys are lost.
        bool one = true, batch = true;
        EXPECT_EQ(StderrOf([&] {
                      one = WritePrivateProfileString("s", QStringLiteral("k"), QStringLiteral("w"), file);
                      batch = WritePrivateProfileKeys("s", {{"k", "w"}}, file);
                  }),
                  notWritten + notWritten);
        EXPECT_FALSE(one);
        EXPECT_FALSE(batch);
        EXPECT_EQ(SizeOf(file), c.size);
        EXPECT_EQ(entries(), QStringList{QStringLiteral("info.varlo")});
    }
}

TEST_F(RefusalLog, AFileOfExactly4MiBIsReadQuietlyButNotGrownPastIt)
{
    const QString file = path("info.varlo");
    test::MakeFileOfSize(Native(file), "[s]\r\nk=v\r\n", 4194304, false);
    QString value;
    EXPECT_EQ(StderrOf([&] { value = GetPrivateProfileString("s", "k", QString(), 1024, file); }), "");
    EXPECT_EQ(value, QStringLiteral("v"));
    bool written = true;
    EXPECT_EQ(StderrOf([&] { written = WritePrivateProfileKeys("s", {{"k", "longer"}}, file); }),
              NotWritten("s", file, "would grow past 4 MiB"));
    EXPECT_FALSE(written);
    EXPECT_EQ(SizeOf(file), 4194304);
}

TEST_F(RefusalLog, AMissingFileIsReadQuietly)
{
    const QString file = path("chat.ini");
    EXPECT_EQ(StderrOf([&] {
                  EXPECT_EQ(GetPrivateProfileString("s", "k", QStringLiteral("d"), 1024, file), QStringLiteral("d"));
                  EXPECT_FALSE(ProfileSnapshot(file).exists());
              }),
              "");
}

int renameFails(const char*, const char*)
{
    errno = EIO;
    return -1;
}

int fsyncFails(int)
{
    errno = EIO;
    return -1;
}

TEST_F(RefusalLog, AWriteThatFailsKeepsTheOldFileAndSaysWhichStepFailedAndWhy)
{
    ProfileFileOps renameFailing = realProfileFileOps();
    renameFailing.rename = &renameFails;
    ProfileFileOps fsyncFailing = realProfileFileOps();
    fsyncFailing.fsync = &fsyncFails;
    const struct {
        const char* name;
        ProfileFileOps ops;
        bool sizeLimit;  // no file of the process may grow past 1024 bytes: the write fails for real
        bool absentFolder;
        const char* key;
        const char* why;
    } cases[] = {
        {"the disk takes no more", realProfileFileOps(), true, false, "k", "write failed (File too large)"},
        {"the fsync fails", fsyncFailing, false, false, "k", "fsync failed (Input/output error)"},
        {"the rename fails", renameFailing, false, false, "k", "rename failed (Input/output error)"},
        {"the folder is not there", realProfileFileOps(), false, true, "k",
         "the temp file cannot be made (No such file or directory)"},
        {"a key the file cannot hold", realProfileFileOps(), false, false, "a=b",
         "a section or key name holds CR, LF, NUL, [, ] or =, or a key starts with ;"},
    };
    const QByteArray before = "[s]\r\nk=old\r\n";
    const QString value(5000, u'x');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.absentFolder ? "absent/info.varlo" : "info.varlo");
        if (!c.absentFolder) put(file, before);
        bool one = true, batch = true;
        const std::string log = StderrOf([&] {
            std::optional<test::FileSizeLimit> limit;
            if (c.sizeLimit) limit.emplace(1024);
            one = WritePrivateProfileString("s", QString::fromUtf8(c.key), value, file, c.ops);
            batch = WritePrivateProfileKeys("s", {{QString::fromUtf8(c.key), value}}, file, c.ops);
        });
        EXPECT_EQ(log, NotWritten("s", file, c.why) + NotWritten("s", file, c.why));
        EXPECT_FALSE(one);
        EXPECT_FALSE(batch);
        EXPECT_EQ(contents(file), c.absentFolder ? QByteArray("<missing>") : before);
        // No temp file is left, and no folder made.
        EXPECT_EQ(entries(), QStringList{QStringLiteral("info.varlo")});
    }
}

// Runs `run` in a child process with a tmpfs of 64 KiB mounted at `folder` in a mount namespace
// of its own (as root, or as the mapped root of a user namespace): the child's exit code, or 77
// when the system allows neither.
int WithSmallDiskAt(const std::string& folder, int (*run)(const std::string&))
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
            const auto put = [](const char* file, const std::string& text) {
                FILE* f = std::fopen(file, "w");
                if (!f) return false;
                const bool ok = std::fputs(text.c_str(), f) >= 0;
                return std::fclose(f) == 0 && ok;
            };
            if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
                !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
                ::_exit(77);
        }
        // Nothing mounted here reaches the namespace of the tests.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
        if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) ::_exit(77);
        ::_exit(run(folder));
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// On the small disk: the old record stays whole when a write of 200 000 bytes cannot fit.
int WriteTooMuch(const std::string& folder)
{
    const QString file = QString::fromStdString(folder + "/info.varlo");
    const QByteArray before = "[s]\r\nk=old\r\n";
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(before) != before.size()) return 10;
    }
    const QString value(200000, u'x');
    if (WritePrivateProfileString("s", QStringLiteral("k"), value, file)) return 11;
    if (WritePrivateProfileKeys("s", {{"k", value}}, file)) return 12;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.readAll() != before) return 13;
    if (QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size() != 1)
        return 14;
    return 0;
}

TEST_F(RefusalLog, AFullDiskKeepsTheOldFileAndSaysSo)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("disk")));
    const QString folder = path("disk");
    int code = -1;
    const std::string log = StderrOf([&] { code = WithSmallDiskAt(Native(folder), &WriteTooMuch); });
    if (code == 77) GTEST_SKIP() << "no mount namespace for a small tmpfs here";
    ASSERT_EQ(code, 0);
    const QString file = folder + QStringLiteral("/info.varlo");
    const std::string line = NotWritten("s", file, "write failed (No space left on device)");
    EXPECT_EQ(log, line + line);
}

}  // namespace
}  // namespace pexadu
