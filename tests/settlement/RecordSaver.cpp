// Saves the hands of the made-up run (RecordSequence.h) one after another into the record file
// of a folder, printing "saving N" before and "saved N" after step N is saved, until it is
// killed or has saved the last step. Arguments: FOLDER FIRST_STEP LAST_STEP [HOLD_STEP POINT].
// With HOLD_STEP and POINT the saver stops inside the save of that step, prints "held POINT"
// and waits to be killed there. POINT is one of:
//   write    half of the save's first write is on the disk, in the temp file
//   fsync    the temp file is written whole, not yet synced
//   rename   the temp file is synced, not yet renamed over the record file
//   renamed  the rename is done; the save has not returned
#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../table/TableTestSupport.h"
#include "RecordSequence.h"
#include "game/HandRecord.h"

namespace {

enum class Point { None, Write, Fsync, Rename, Renamed };

// The write, fsync and rename below stand in for the C library's in this process; only they
// learn from here where to stop, so the hold point is the one piece of state they share.
struct Hold {
    Point point = Point::None;
    bool armed = false;  // inside the save of the held step
};

Hold& TheHold()
{
    static Hold hold;
    return hold;
}

[[noreturn]] void HoldHere(const char* where)
{
    std::printf("held %s\n", where);
    std::fflush(stdout);
    for (;;) ::pause();
}

bool HoldsAt(Point point) { return TheHold().armed && TheHold().point == point; }

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t length)
{
    // The standard streams are never the save's.
    if (fd > 2 && length > 0 && HoldsAt(Point::Write)) {
        ::syscall(SYS_write, fd, data, length > 1 ? length / 2 : length);
        HoldHere("write");
    }
    return ::syscall(SYS_write, fd, data, length);
}

extern "C" int fsync(int fd)
{
    if (HoldsAt(Point::Fsync)) HoldHere("fsync");
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    if (HoldsAt(Point::Rename)) HoldHere("rename");
    const int result = ::renameat(AT_FDCWD, from, AT_FDCWD, to);
    if (result == 0 && HoldsAt(Point::Renamed)) HoldHere("renamed");
    return result;
}

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: record_saver FOLDER FIRST_STEP LAST_STEP [HOLD_STEP write|fsync|rename|renamed]\n");
        return 2;
    }
    int holdStep = -1;
    if (argc == 6) {
        holdStep = std::atoi(argv[4]);
        const char* p = argv[5];
        Point& point = TheHold().point;
        if (std::strcmp(p, "write") == 0) point = Point::Write;
        else if (std::strcmp(p, "fsync") == 0) point = Point::Fsync;
        else if (std::strcmp(p, "rename") == 0) point = Point::Rename;
        else if (std::strcmp(p, "renamed") == 0) point = Point::Renamed;
        else {
            std::fprintf(stderr, "record_saver: no hold point '%s'\n", p);
            return 2;
        }
    }
    pexadu::test::TableClient t;
    t.fake.services.programDir = argv[1];
    const int first = std::atoi(argv[2]);
    const int last = std::atoi(argv[3]);
    std::printf("ready\n");
    std::fflush(stdout);
    for (int step = first; step <= last; ++step) {
        const std::int16_t hand = pexadu::test::FillBoardForStep(t.client, step);
        std::printf("saving %d\n", step);
        std::fflush(stdout);
        TheHold().armed = step == holdStep;
        pexadu::SaveHandRecord(t.client, hand);
        TheHold().armed = false;
        std::printf("saved %d\n", step);
        std::fflush(stdout);
    }
    return 0;
}
