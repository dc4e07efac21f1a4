#include "social/VosSet.h"

#include <QPainter>

#include "client/Client.h"
#include "resources/Resources.h"
#include "social/SocialState.h"
#include "social/SoundPlayer.h"
#include "social/VosSetPanel.h"
#include "table/Form.h"
#include "table/Pictures.h"

namespace pexadu {
namespace {

constexpr float kOkTop = 264;
constexpr float kOkLeft = 28;
constexpr float kOptionGap = 20;

void Changed(Client& client, VosSetModel& w)
{
    ++w.revision;
    RefreshVosSetPanel(client);
}

bool OptionOn(const Client& client, int option)
{
    switch (option) {
    case kOptionMusic: return client.core.MusicOn;
    case kOptionSystemSound: return client.core.SystemSoundOn;
    case kOptionFunctionSound: return client.core.FunctionSoundOn;
    default: return client.core.BlueTable;
    }
}

std::size_t PictureFor(const Client& client, int option)
{
    const bool on = OptionOn(client, option);
    if (option == kOptionTableColour) return on ? kPictureGreenTable : kPictureBlueTable;
    return on ? kPictureSwitchOff : kPictureSwitchOn;
}

// A missing picture leaves the button's old one.
void ShowPicture(Client& client, VosSetModel& w, int option)
{
    const std::size_t entry = PictureFor(client, option);
    if (LoadGifIntoImage(client, w.Command2[option], client.table.gif.DialogGifIds[entry])) w.OptionPicture[option] = entry;
}

Control Sized(float left, float top, float width, float height)
{
    Control c;
    c.kind = ControlKind::Image;
    c.Stretch = true;
    c.Left = left;
    c.Top = top;
    c.Width = width;
    c.Height = height;
    return c;
}

// The table picture dropped and the green or blue background painted in from the top-left.
void PaintTable(Client& client, bool blue)
{
    MainFormModel& f = Form(client);
    const QImage& background = blue ? f.BlueTable.get() : f.GreenTable.image();
    QImage table;
    if (!background.isNull()) {
        table = QImage(background.size(), QImage::Format_ARGB32_Premultiplied);
        table.fill(Qt::transparent);
        QPainter painter(&table);
        painter.drawImage(QPoint(0, 0), background);
    }
    f.Pic1.Picture = table;
}

// Steps 2 to 5 of an option's click, which Cancel repeats for each option it undoes.
void Toggle(Client& client, VosSetModel& w, int option)
{
    switch (option) {
    case kOptionMusic:
        if (client.core.MusicOn) {
            client.core.MusicOn = false;
            StopSound(client);
        } else {
            client.core.MusicOn = true;
            PlaySoundFile(client, client.social.sound.SoundFiles[kMusicFile], 1);
            SetSoundVolume(client, kFullVolume);
        }
        break;
    case kOptionSystemSound:
        client.core.SystemSoundOn = !client.core.SystemSoundOn;
        break;
    case kOptionFunctionSound:
        client.core.FunctionSoundOn = !client.core.FunctionSoundOn;
        break;
    default:
        // The colour takes only at full scale.
        if (client.core.ScaleX != 1.0f) return;
        client.core.BlueTable = !client.core.BlueTable;
        PaintTable(client, client.core.BlueTable);
        break;
    }
    ShowPicture(client, w, option);
}

}  // namespace

VosSetModel& VosSetWindow(Client& client)
{
    auto& slot = client.social.VosSet;
    if (slot) return *slot;
    slot = std::make_shared<VosSetModel>();
    VosSetModel& w = *slot;
    w.Alpha = TranslucentOnNt5Or6(client.sys.screen.systemVersion()) ? kSideAlpha : 255;
    const auto& ids = client.table.gif.DialogGifIds;
    w.Command1[0] = Sized(kOkLeft, kOkTop, kVosSetButtonWidth, kVosSetButtonHeight);
    LoadGifIntoImage(client, w.Command1[0], ids[kPictureOk]);
    w.Command1[1] = Sized(kOkLeft + 1.4f * kVosSetButtonWidth, kOkTop, kVosSetButtonWidth, kVosSetButtonHeight);
    LoadGifIntoImage(client, w.Command1[1], ids[kPictureCancel]);
    for (int t = 0; t < 4; ++t) {
        const BoardRect& r = vosset::kImage1[t];
        w.Image1[t] = Sized(r.left, r.top, r.width, r.height);
        w.Image1[t].Picture = QImage(pictureResourcePath(QStringLiteral("sound-option-%1").arg(t)));
        w.OptionChanged[t] = false;
        const Control& name = w.Image1[t];
        w.Command2[t] = Sized(name.Left + name.Width + kOptionGap, name.Top + 3, kVosSetButtonWidth, kVosSetButtonHeight);
        ShowPicture(client, w, t);
    }
    Changed(client, w);
    return w;
}

bool VosSetLoaded(const Client& client) { return client.social.VosSet != nullptr; }
bool VosSetVisible(const Client& client) { return client.social.VosSet && client.social.VosSet->Visible; }

void ShowVosSet(Client& client)
{
    VosSetModel& w = VosSetWindow(client);
    w.Visible = true;
    Changed(client, w);
}

void ShowVosSetAt(Client& client, float left, float top)
{
    VosSetModel& w = VosSetWindow(client);
    w.Left = left;
    w.Top = top;
    w.Visible = true;
    Changed(client, w);
}

void HideVosSet(Client& client)
{
    VosSetModel& w = VosSetWindow(client);
    w.Visible = false;
    Changed(client, w);
}

void UnloadVosSet(Client& client)
{
    if (!client.social.VosSet) return;
    client.social.VosSet.reset();
    RefreshVosSetPanel(client);
}

void VosSetOptionClick(Client& client, std::int16_t index)
{
    if (index < 0 || index > 3) return;
    VosSetModel& w = VosSetWindow(client);
    w.OptionChanged[index] = !w.OptionChanged[index];
    Toggle(client, w, index);
    Changed(client, w);
}

void VosSetButtonClick(Client& client, std::int16_t index)
{
    if (index < 0 || index > 1) return;
    VosSetModel& w = VosSetWindow(client);
    w.Visible = false;
    if (index == 1)
        for (int t = 0; t < 4; ++t)
            if (w.OptionChanged[t]) Toggle(client, w, t);
    w.OptionChanged = {};
    Changed(client, w);
}

void VosSetMouseDown(Client& client, float x, float y)
{
    VosSetModel& w = VosSetWindow(client);
    for (std::int16_t t = 0; t < 4; ++t)
        if (w.Command2[t].contains(x, y)) return VosSetOptionClick(client, t);
    for (std::int16_t i = 0; i < 2; ++i)
        if (w.Command1[i].contains(x, y)) return VosSetButtonClick(client, i);
}

}  // namespace pexadu
