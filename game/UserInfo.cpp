/*
 * Turns a seating frame into a seat's stored record and its display on the table. OnUserInfo
 * decodes into a local record and resolves the avatar first, so a refused frame throws before
 * shared state changes; after that it updates the seat, the plug-in, the ready mark, the portrait
 * and labels, and last the wealth multiple. Two counters carry state between frames: UserInfoCount
 * starts the window and table steps at the fourth frame, and VoiceDrawCount starts the voice draw
 * when it reaches 3.
 */
#include "game/UserInfo.h"

#include <QRandomGenerator>
#include <QTime>

#include "client/Client.h"
#include "core/Lobby.h"
#include "game/Dispatcher.h"
#include "core/FrameText.h"
#include "game/Seats.h"
#include "game/TablePieces.h"
#include "table/Form.h"
#include "table/Hand.h"
#include "table/Pictures.h"
#include "table/Resets.h"

namespace pexadu {
namespace {

constexpr std::size_t kOwnSeatByte = frame::SeatBit;
// Only the value 1 shows the ready mark; any other value leaves the mark's visibility as it was.
constexpr std::size_t kReadyByte = 208;
constexpr std::size_t kSeatByte = 226;
constexpr std::size_t kWealthByte = 234;
constexpr std::size_t kPluginOffByte = 255;

// A threshold belongs to the grade above it: 19999 gives 0, 20000 gives 1, 60000 gives 2. The
// result indexes OkMarkGifIds, so a further grade needs an entry there.
int MarkGrade(double gold)
{
    if (gold < 20000) return 0;
    if (gold < 60000) return 1;
    return 2;
}

// The throw keeps a stray character from becoming an index: without it, a letter would yield a
// number far outside 0 .. 9.
int Digit(QChar c)
{
    if (c < u'0' || c > u'9') throw BadFrame("face id with a character that is no digit");
    return c.unicode() - u'0';
}

// Four pools of voice slots; each seat with a known sex takes a random free one of its pool.
void DrawVoices(Client& client)
{
    GameState& game = client.game;
    // Moves the counter past 3: the next frame raises it to 5, so the test in OnUserInfo does not
    // draw the voices a second time.
    game.VoiceDrawCount = 4;
    client.table.AnNiuDisabled[5] = false;
    client.table.AnNiuDisabled[6] = false;
    // One row per sex, four flags per row, so a slot taken by one sex stays free for the other.
    bool taken[2][4] = {};
    QRandomGenerator random(static_cast<quint32>(QTime::currentTime().msecsSinceStartOfDay()));
    static const char* const kSlots[] = {"10", "20", "30", "40"};
    for (PlayerInfo& info : game.UserInfo) {
        if (info.Sex == 1 || info.Sex == 0) {
            bool* pool = taken[info.Sex == 1 ? 0 : 1];
            int k = static_cast<int>(random.bounded(4));
            // A taken slot is replaced by the lowest free one: with 0 and 2 taken, a draw of 2
            // ends at 1. The bound of 3 keeps k inside the row even when the first three are
            // taken.
            if (pool[k])
                for (k = 0; k < 3 && pool[k]; ++k) {
                }
            pool[k] = true;
            info.VoiceGroup = QStringLiteral("27");
            info.VoiceSlot = QString::fromLatin1(kSlots[k]);
        }
        info.VoiceKind = info.Sex == 0 ? 2 : 3;
    }
}

// Sets TablePrepared for both callers in OnUserInfo: when the ready marks have already led here,
// the fourth frame skips its own preparation and its start message.
void PrepareTable(Client& client)
{
    ResetTable(client);
    ResetHandStateFull(client);
    client.core.TablePrepared = true;
}

}  // namespace

// Values of 100 and more get the smaller font and a shifted position. With both scales 1 and
// offset 0, "50" stands at 56, 618 in size 18, and "100" at 52, 622 in size 13. A caption that is
// no number converts to 0 and is placed like a small one.
void PlaceWealthLabelFor(Client& client, const QString& caption)
{
    MainFormModel& f = Form(client);
    const double sx = client.core.ScaleX;
    const double sy = client.core.ScaleY;
    const double offset = client.table.WealthMarkOffset;
    f.lbwealth.setCaption(caption);
    const double v = caption.toDouble();
    double size = 18, left = 0, top = 0;
    if (sx >= 1.0) {
        if (v < 100) {
            left = 56 * sx;
            top = (618 - offset) * sy;
        } else {
            size = 13;
            left = 56 * sx - 4 * sx;
            top = (619 - offset) * sy + 3 * sy;
        }
    } else if (v < 100) {
        left = 56 * sx + 8;
        top = (620 - offset) * sy;
    } else {
        size = 13;
        left = 56 * sx - 4 * sx + 10;
        top = (616 - offset) * sy + 5 * sy;
    }
    f.lbwealth.setFontSize(static_cast<float>(size));
    f.lbwealth.Left = static_cast<float>(left);
    f.lbwealth.Top = static_cast<float>(top);
    f.Imgwealth.Visible = true;
    f.lbwealth.Visible = true;
}

int AvatarIndex(const QString& faceId)
{
    int a = 0;
    if (faceId.size() == 2) {
        // The first character is skipped here and the number is counted from 1: "m1" gives 0 and
        // "m10" gives 9. An id of any other length keeps index 0.
        a = Digit(faceId[1]) - 1;
    } else if (faceId.size() == 3) {
        a = 10 * Digit(faceId[1]) + Digit(faceId[2]) - 1;
    }
    // A face number of 0 would index below the avatar table.
    if (a < 0) throw BadFrame("face id with the number 0");
    // Numbers above 10 fall back to the first avatar before the offset for w is added, so the
    // result stays within 0 .. 19: "w3" gives 12, "w12" gives 10.
    if (a >= 10) a = 0;
    if (faceId.startsWith(u'w')) a += 10;
    return a;
}

void DecodeUserInfo(PlayerInfo& r, const GameFrame& f)
{
    r.Account = ReadSingleByteField(f, 168, 16);
    r.Nickname = ReadGbkMixedField(f, 16, 32);
    r.FaceId = ReadSingleByteField(f, 48, 16);
    // The default gives AvatarIndex a readable id, which resolves to avatar 0.
    if (r.FaceId.isEmpty()) r.FaceId = QStringLiteral("m1");
    r.Sex = f[64];
    r.HomePlace = ReadGbkPairsField(f, 72, 8);
    r.Points = ReadAmount(f, 80);
    r.Credit = ReadAmount(f, 88);
    r.Gold = ReadAmount(f, 96);
    r.Extra1 = ReadAmount(f, 104);
    r.Extra2 = ReadAmount(f, 128);
    r.Extra3 = ReadAmount(f, 136);
    r.Extra4 = ReadAmount(f, 144);
    r.LevelName = ReadGbkPairsField(f, 112, 16);
    r.Logins = ReadCount(f, 152);
    r.Drops = ReadCount(f, 156);
    r.Wins = ReadCount(f, 160);
    r.Losses = ReadCount(f, 164);
    r.Title = ReadGbkPairsField(f, 184, 24);
    r.VoiceGroup = ReadSingleByteField(f, 210, 8);
    r.VoiceSlot = ReadSingleByteField(f, 218, 8);
    r.Extra5 = ReadAmount(f, 226);
}

void PlaceWealthLabel(Client& client) { PlaceWealthLabelFor(client, QString::number(GetWealthMultiple(client))); }

void OnUserInfo(Client& client, const GameFrame& frame)
{
    GameState& game = client.game;
    TableState& table = client.table;
    MainFormModel& f = Form(client);

    // Every check that can refuse the frame comes before the first change. The seat bytes need
    // none: every value maps to a seat.
    PlayerInfo decoded;
    DecodeUserInfo(decoded, frame);
    const int avatar = AvatarIndex(decoded.FaceId);

    client.core.table.hideSeatChangeDisplay();
    game.SeatChangePending = false;
    client.core.LeftTable = false;
    const QString account = decoded.Account;
    ++game.VoiceDrawCount;
    // Filled once, while still 0, and before RelSeat is asked for the described seat. Later frames
    // leave the own seat alone.
    if (table.custom[0].ServerSeat == 0) table.custom[0].ServerSeat = frame[kOwnSeatByte] & 0x0F;
    const int r = RelSeat(client, frame[kSeatByte]);
    if (r == 0) table.AnNiuDisabled[2] = false;

    ++client.core.UserInfoCount;
    // Tested for equality, so a fifth frame does not bring the window up again; during a dealt
    // hand the window is left alone.
    if (client.core.UserInfoCount == 4 && !client.core.HandDealt) {
        f.State = WindowState::Normal;
        client.core.table.restore();
        MinimizeLobby(client);
    }
    if (r > 0 && client.items.loaded()) game.seams.pluginClearUser(r);
    PlayerState& seat = table.custom[static_cast<std::size_t>(r)];
    seat.name = account;
    if (r != 0) seat.ServerSeat = frame[kSeatByte] & 0x0F;

    PlayerInfo& info = game.UserInfo[static_cast<std::size_t>(r)];
    // The frame carries no VoiceKind, so the value set by DrawVoices is saved across the overwrite
    // of the whole record.
    const std::uint8_t voiceKind = info.VoiceKind;
    info = decoded;
    info.VoiceKind = voiceKind;
    const int grade = MarkGrade(info.Gold);

    // After -1 the branch for 0 no longer matches, so a later frame with a zero byte does not
    // start the plug-in from here.
    if (frame[kPluginOffByte] != 0 || client.core.launch.Prop_swicth != 1)
        client.items.Prop_GameDllState = -1;
    else if (client.items.Prop_GameDllState == 0)
        game.seams.pluginInitGameDll();
    // Runs after the record has been stored, so the seat's new data is in place when the plug-in
    // is told of it.
    if (info.Gold > 0) game.seams.pluginSetUserinfo(r);

    Control& mark = f.OK[r];
    LoadGifIntoImage(client, mark, table.gif.OkMarkGifIds[static_cast<std::size_t>(grade)]);
    if (frame[kReadyByte] == 1) {
        mark.Visible = true;
        f.Pic1.bringToFront(mark);
    }
    // Looks at the three other seats only; the player's own mark is not needed to prepare the
    // table.
    if (!client.core.HandDealt && f.OK[1].Visible && f.OK[2].Visible && f.OK[3].Visible) PrepareTable(client);

    const std::int16_t avatarGif = table.gif.AvatarGifIds[static_cast<std::size_t>(avatar)];
    LoadGifIntoImage(client, f.Tou[r], avatarGif);
    f.Nid[r].setCaption(QStringLiteral("[") + info.Title + QStringLiteral("] ") + info.Nickname);
    f.Cash[r].setCaption(GoldText(info.Gold));
    f.Level[r].setCaption(info.LevelName);
    f.Pic1.bringToFront(f.Nid[r]);
    f.Pic1.bringToFront(f.Cash[r]);
    f.Pic1.bringToFront(f.Level[r]);
    game.seams.setBoardSeat(r, info.Nickname, avatarGif);
    game.BoardSeats[static_cast<std::size_t>(r)] = {info.Nickname, QString::number(avatar)};

    if (client.core.UserInfoCount == 4 && !client.core.TablePrepared) {
        PrepareTable(client);
        client.core.table.clearSysmsg(0);
        client.core.table.addSysmsg(0, QStringLiteral("游戏将在15秒内开始"));
    }
    if (game.VoiceDrawCount == 3) DrawVoices(client);

    game.isWealthMutiple = static_cast<std::int32_t>(frame::readLittleEndian32(frame, kWealthByte));
    if (game.isWealthMutiple != 0) {
        f.lbfont[1].Visible = true;
        f.lbfont[2].Visible = true;
        // Stored before the label is placed, because PlaceWealthLabel takes its caption from the
        // per-seat multiples.
        table.SeatWealthMultiple[static_cast<std::size_t>(r)] = game.isWealthMutiple;
        PlaceWealthLabel(client);
    } else {
        f.Imgwealth.Visible = false;
        f.lbwealth.Visible = false;
    }
}

}  // namespace pexadu
