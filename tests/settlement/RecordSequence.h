// A made-up run of settled hands for the record file: step n gives a hand number and a Score
// board whose names, pictures, line counts and colours change from step to step, and whose hand
// numbers come round again after kRecordSequenceHands steps, so later saves rewrite sections
// that hold more or fewer lines than they bring.
#pragma once

#include <QString>
#include <cstdint>

#include "client/Client.h"
#include "social/ScoreBoard.h"

namespace pexadu::test {

inline constexpr int kRecordSequenceHands = 120;

inline std::int16_t FillBoardForStep(Client& client, int step, int hands = kRecordSequenceHands)
{
    static const char* const nicks[] = {"我", "西家", "北家", "东家"};
    ScoreBoardModel& score = ScoreBoard(client);
    for (int s = 0; s < 4; ++s) {
        client.game.BoardSeats[static_cast<std::size_t>(s)] = {
            QString::fromUtf8(nicks[s]) + QString::number(step % 7), QString::number((step + s) % 20)};
    }
    for (int i = 0; i < 8; ++i) {
        BoardList& list = score.State[static_cast<std::size_t>(i)];
        list.clear();
        const int lines = i < 4 ? 4 + (step * 7 + i * 3) % 19 : 1 + (step + i) % 2;
        for (int j = 0; j < lines; ++j)
            list.add(j == 0 ? QStringLiteral("初始：%1金币").arg(1000 + step * 10 + i)
                            : QStringLiteral("第%1张：红桃%2").arg(j).arg((step + j) % 13 + 1));
        if (i < 4) list.ForeColor = (step * 0x10101 + i) & 0xFFFFFF;
    }
    return static_cast<std::int16_t>((step - 1) % hands + 1);
}

}  // namespace pexadu::test
