/*
 * Copies the Score board's model into one INI section per hand and back again. Both directions
 * build their key names with the same small helpers, so what HandRecordSection writes is found
 * again by LoadHandRecord. Saving gathers the whole list of pairs first and passes it on in a
 * single write. Loading takes one snapshot of the file, fills names and portraits, then the lists,
 * then the colours, and ends with ScoreChanged. Numbers read back go through NumberIn before they
 * index or size anything.
 */
#include "game/HandRecord.h"

#include <cmath>
#include <limits>
#include <optional>

#include "client/Client.h"
#include "core/IniFile.h"
#include "social/ScoreBoard.h"
#include "table/Pictures.h"

namespace pexadu {
namespace {

constexpr int kLists = 8;
constexpr int kTallLists = 4;
constexpr int kAvatars = 20;

QString Section(std::int16_t hand) { return QStringLiteral("juNum:") + QString::number(hand); }
QString NameKey(int i) { return QStringLiteral("name( %1 )").arg(i); }
QString PicKey(int i) { return QStringLiteral("PicIndex( %1 )").arg(i); }
QString CountKey(int i) { return QStringLiteral("count( %1 )").arg(i); }
QString LineKey(int i, int j) { return CountKey(i) + QStringLiteral("( %1 )").arg(j); }
QString ColourKey(int i) { return CountKey(i) + QStringLiteral(" ForeColor"); }

classIniFile RecordFile(const Client& client)
{
    classIniFile ini;
    ini.INIFileName(HandRecordPath(client));
    return ini;
}

// The integer part of a number written in the file, within [low, high]; nothing otherwise.
std::optional<double> NumberIn(const QString& text, double low, double high)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < low || v > high) return std::nullopt;
    return v;
}

}  // namespace

QString HandRecordPath(const Client& client)
{
    return QString::fromStdString((client.sys.programDir / kHandRecordFile).string());
}

HandRecordKeys HandRecordSection(Client& client)
{
    HandRecordKeys keys;
    const ScoreBoardModel& score = ScoreBoard(client);
    for (int i = 0; i < 4; ++i) {
        const BoardSeat& seat = client.game.BoardSeats[static_cast<std::size_t>(i)];
        keys.emplace_back(NameKey(i), seat.BoardName);
        keys.emplace_back(PicKey(i), seat.BoardPic);
    }
    for (int i = 0; i < kLists; ++i) {
        const BoardList& list = score.State[static_cast<std::size_t>(i)];
        // The count is the loader's only guide to how many line keys it has to ask for.
        keys.emplace_back(CountKey(i), QString::number(list.count()));
        for (int j = 0; j < list.count(); ++j) keys.emplace_back(LineKey(i, j), list.Items[static_cast<std::size_t>(j)]);
    }
    for (int i = 0; i < kTallLists; ++i)
        keys.emplace_back(ColourKey(i), QString::number(score.State[static_cast<std::size_t>(i)].ForeColor));
    return keys;
}

void SaveHandRecord(Client& client, std::int16_t hand)
{
    // One replacement of the file: the hand's section is there whole or not at all.
    RecordFile(client).WriteIniKeys(Section(hand), HandRecordSection(client));
}

void LoadHandRecord(Client& client, std::int16_t hand)
{
    if (hand == 0) return;
    // Read once for the whole board: every key answers as a read of its own would, and a file
    // that is refused (too large, not a regular file) is logged once per load, not once per key.
    const IniFileSnapshot ini(HandRecordPath(client));
    const QString section = Section(hand);
    ScoreBoardModel& score = ScoreBoard(client);

    for (int i = 0; i < 4; ++i) {
        const auto s = static_cast<std::size_t>(i);
        // The name is replaced by whatever the key yields, while an empty picture key keeps the
        // portrait already shown.
        score.ID[s] = ini.GetIniKey(section, NameKey(i));
        const QString pic = ini.GetIniKey(section, PicKey(i));
        if (pic.isEmpty()) continue;
        // An index outside the twenty avatars names no picture; the portrait stays.
        if (const auto x = NumberIn(pic, 0, kAvatars - 1))
            LoadGifIntoImage(client, score.Tou[s], client.table.gif.AvatarGifIds[static_cast<std::size_t>(*x)]);
    }

    // Cleared only by a missing count, after which the remaining lists and all colours stay as
    // they were. A list whose count is unreadable does not clear it, so the colours are still
    // read.
    bool complete = true;
    for (int i = 0; i < kLists; ++i) {
        BoardList& list = score.State[static_cast<std::size_t>(i)];
        const QString c = ini.GetIniKey(section, CountKey(i));
        if (c.isEmpty()) {
            complete = false;
            break;
        }
        const auto n = NumberIn(c, 0, kRecordLinesMax);
        if (!n) {
            list.Items.assign(1, kUnreadableRecordLine);
            continue;
        }
        list.Items.resize(static_cast<std::size_t>(*n), QStringLiteral(" "));
        for (int j = 0; j < list.count(); ++j) {
            const QString line = ini.GetIniKey(section, LineKey(i, j));
            list.Items[static_cast<std::size_t>(j)] = line.isEmpty() ? QStringLiteral(" ") : line;
        }
        list.select(list.ListIndex);
        list.setTop(list.TopIndex);
    }
    if (complete) {
        for (int i = 0; i < kTallLists; ++i) {
            // The limits keep the cast to a 32-bit integer in range. A colour that is missing or
            // outside them leaves the list's present one.
            const auto colour = NumberIn(ini.GetIniKey(section, ColourKey(i)), std::numeric_limits<std::int32_t>::min(),
                                         std::numeric_limits<std::int32_t>::max());
            if (colour)
                score.State[static_cast<std::size_t>(i)].ForeColor = static_cast<std::int32_t>(std::nearbyint(*colour));
        }
    }
    ScoreChanged(client);
}

}  // namespace pexadu
