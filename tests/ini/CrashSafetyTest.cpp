// A write that fails or is cut short leaves the old file whole: the new text goes to a temp
// file that only a rename makes the real one.
#include "platform/Profile.h"

#include "IniTestFiles.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace pexadu {
namespace {

using CrashSafety = IniFolder;

int failingRename(const char*, const char*)
{
    errno = EIO;
    return -1;
}

int failingFsync(int)
{
    errno = EIO;
    return -1;
}

TEST_F(CrashSafety, AFailingStepLeavesTheOldFileAndNoTempFile)
{
    const QString file = path("old.ini");
    const QByteArray before = "[s]\r\nk=old\r\n";
    ProfileFileOps renameFails = realProfileFileOps();
    renameFails.rename = &failingRename;
    ProfileFileOps fsyncFails = realProfileFileOps();
    fsyncFails.fsync = &failingFsync;

    for (const ProfileFileOps& ops : {renameFails, fsyncFails}) {
        put(file, before);
        EXPECT_FALSE(WritePrivateProfileString("s", QStringLiteral("k"), QStringLiteral("new"), file, ops));
        EXPECT_EQ(contents(file), before);
        EXPECT_EQ(entries(), QStringList{QStringLiteral("old.ini")});
    }
    // A file that did not exist is not left behind half made either.
    EXPECT_FALSE(WritePrivateProfileString("s", QStringLiteral("k"), QStringLiteral("v"), path("new.ini"), renameFails));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("old.ini")});
}

// Stand-ins that end the process the way a crash or a power cut would: in the middle of
// writing the new text, and with the new text written but not yet renamed into place.
ssize_t writeHalfThenDie(int fd, const void* data, std::size_t length)
{
    if (::write(fd, data, length / 2) < 0) ::_exit(2);
    ::_exit(0);
}

int syncThenDie(int fd)
{
    ::fsync(fd);
    ::_exit(0);
}

// Runs one write in a child process that dies at the chosen step.
void writeInDyingChild(const QString& file, const QString& value, const ProfileFileOps& ops)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WritePrivateProfileString("s", QStringLiteral("k"), value, file, ops);
        ::_exit(1);  // the stand-in should have ended the process before this
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the write never reached the step that dies";
}

TEST_F(CrashSafety, AWriterThatDiesMidWriteLeavesTheOldFileWhole)
{
    const QString file = path("record.ini");
    ASSERT_TRUE(WritePrivateProfileString("s", QStringLiteral("k"), QString(5000, u'a'), file));
    const QByteArray before = contents(file);

    ProfileFileOps diesWriting = realProfileFileOps();
    diesWriting.write = &writeHalfThenDie;
    ProfileFileOps diesBeforeRename = realProfileFileOps();
    diesBeforeRename.fsync = &syncThenDie;

    for (const ProfileFileOps& ops : {diesWriting, diesBeforeRename}) {
        writeInDyingChild(file, QString(3000, u'b'), ops);
        EXPECT_EQ(contents(file), before);
        // What the crash leaves behind is a hidden temp file, which no read looks at.
        EXPECT_EQ(GetPrivateProfileString("s", "k", QString(), 8000, file), QString(5000, u'a'));
    }
    // The next write goes through and replaces the file whole.
    ASSERT_TRUE(WritePrivateProfileString("s", QStringLiteral("k"), QStringLiteral("c"), file));
    EXPECT_EQ(contents(file), QByteArray("[s]\r\nk=c\r\n"));
}

}  // namespace
}  // namespace pexadu
