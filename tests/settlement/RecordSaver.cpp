// Saves the hands of the made-up run (RecordSequence.h) one after another into the record file
// of a folder, printing "saving N" before and "saved N" after step N is saved, until it is
// killed or has saved the last step. Arguments: FOLDER FIRST_STEP LAST_STEP.
#include <cstdio>
#include <cstdlib>

#include "../table/TableTestSupport.h"
#include "RecordSequence.h"
#include "game/HandRecord.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: record_saver FOLDER FIRST_STEP LAST_STEP\n");
        return 2;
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
        pexadu::SaveHandRecord(t.client, hand);
        std::printf("saved %d\n", step);
        std::fflush(stdout);
    }
    return 0;
}
