// The record file "info.varlo" beside the program: one INI section "juNum:<hand>" per settled
// hand with the Score board as it was written — the four names and avatar indexes, the eight
// lists line by line and the text colours of the four tall lists — so any earlier hand can be
// shown again. Keys: "name( i )", "PicIndex( i )", "count( i )", "count( i )( j )" and
// "count( i ) ForeColor".
#pragma once

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace pexadu {

struct Client;

inline constexpr const char* kHandRecordFile = "info.varlo";
// A list of the board never comes near this many lines; a record claiming more is damaged.
inline constexpr int kRecordLinesMax = 500;
// What a list shows in place of lines that cannot be read back.
inline const QString kUnreadableRecordLine = QStringLiteral("（此局记录无法读取）");

QString HandRecordPath(const Client& client);

using HandRecordKeys = std::vector<std::pair<QString, QString>>;

// The keys and values of a hand's section for the Score board as it stands, in the order they
// are written.
HandRecordKeys HandRecordSection(Client& client);

// Writes the Score board into the section of the hand, in one replacement of the file: a crash
// leaves the section as it was or whole. Failures are not reported to the player: a file that
// cannot be written (refused for its size, a full disk) leaves the record unwritten, the profile
// functions log one line with the reason, and the settlement goes on.
void SaveHandRecord(Client& client, std::int16_t hand);

// Fills the Score board with the hand's section, read from the file once; hand 0 changes nothing. A missing count ends
// the reading, as the file's own hands only ever lack whole sections; a count that is no number,
// negative or too large leaves its list with the one line kUnreadableRecordLine.
void LoadHandRecord(Client& client, std::int16_t hand);

}  // namespace pexadu
