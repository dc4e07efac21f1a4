/*
 * Sets the captions, pictures, positions and sounds that different stages of a hand share. Seats
 * are relative, and positions are worked out on a 1024-wide layout multiplied by ScaleX and
 * ScaleY. Each call acts on the form at once and keeps no state of its own.
 */
#include "game/TablePieces.h"

#include <cmath>

#include "client/Client.h"
#include "table/Form.h"
#include "table/Pictures.h"

namespace pexadu {

Control& CountLabel(Client& client, int seat)
{
    MainFormModel& f = Form(client);
    switch (seat) {
    case 1: return f.Label2;
    case 2: return f.Label3;
    // Any seat other than 1 or 2 lands here, so callers must not pass the player's seat 0.
    default: return f.Label4;
    }
}

void ShowCount(Client& client, int seat)
{
    Control& label = CountLabel(client, seat);
    label.setCaption(QStringLiteral("张数：") + QString::number(client.table.custom[static_cast<std::size_t>(seat)].CardCount));
    Form(client).Pic1.bringToFront(label);
}

void ShowFan(Client& client, int seat, int n)
{
    // The tables hold one picture per count, with n backs at index n - 1; a hand of 0 leaves the
    // fan as it is.
    if (seat < 1 || seat > 3 || n < 1 || n > 13) return;
    MainFormModel& f = Form(client);
    const GifIdTables& gif = client.table.gif;
    const auto& ids = seat == 1 ? gif.FanGifIds1 : seat == 2 ? gif.FanGifIds2 : gif.FanGifIds3;
    Control& fan = f.shanImage[seat - 1];
    LoadGifIntoImage(client, fan, ids[static_cast<std::size_t>(n - 1)]);
    // The picture is loaded first, then shrunk: a width of 100 becomes 90.
    if (client.core.ScaleX < 1.0f && n < 5) {
        fan.Width = static_cast<float>(fan.Width * 0.9);
        fan.Height = static_cast<float>(fan.Height * 0.9);
    }
    f.Pic1.bringToFront(fan);
    fan.Visible = true;
    if (client.core.ScaleX == 1.0f)
        for (int k = 0; k <= 2; ++k) f.shanImage[k].setStretch(false);
}

void PlaceTurnClock(Client& client, int seat)
{
    MainFormModel& f = Form(client);
    const double sx = client.core.ScaleX;
    const double sy = client.core.ScaleY;
    const double w = f.Time_Img.Width;
    double left = 800 * sx;
    double top = 550 * sy;
    switch (seat) {
    // At full scale with a clock 100 wide, seat 1 starts at 20 and seat 3 at 1024 - 120 = 904,
    // leaving 20 to either edge.
    case 1: left = 0.2 * w; top = 210 * sy; break;
    case 2: left = 600 * sx; top = 100 * sy; break;
    case 3: left = 1024 * sx - 1.2 * w; top = 210 * sy; break;
    default: break;
    }
    f.Time_Img.Left = static_cast<float>(left);
    f.Time_Img.Top = static_cast<float>(top);
    // Taken from the clock's new position, so it must follow the two lines above.
    f.Number.Left = static_cast<float>(f.Time_Img.Left + 48 * sx);
    f.Number.Top = static_cast<float>(f.Time_Img.Top + 5 * sy);
    f.Pic1.bringToFront(f.Time_Img);
    f.Pic1.bringToFront(f.Number);
}

void ShowSeconds(Client& client, std::int16_t seconds, const QColor& colour)
{
    Control& number = Form(client).Number;
    number.setCaption(QString::number(seconds));
    number.ForeColor = colour;
}

void PlaySystemSound(Client& client, const char* folder, const char* file)
{
    if (!client.core.SystemSoundOn) return;
    const std::filesystem::path path = client.sys.programDir / ".." / "common" / folder / file;
    client.table.seams.playSound(QString::fromStdString(path.string()));
}

QString GoldText(double gold)
{
    // 1500 gives "1500金币" and 12.5 gives "12.50金币".
    const QString digits = gold == std::floor(gold) ? QString::number(gold, 'f', 0) : QString::number(gold, 'f', 2);
    return digits + QStringLiteral("金币");
}

}  // namespace pexadu
