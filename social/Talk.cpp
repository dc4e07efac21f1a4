#include "social/Talk.h"

#include <algorithm>
#include <vector>

#include "client/Client.h"
#include "core/TextHelpers.h"
#include "social/SocialState.h"
#include "table/Form.h"

namespace pexadu {
namespace {

void ShowOnTop(Client& client, TalkModel& t, float left, float top)
{
    t.Visible = true;
    t.Topmost = true;
    t.Left = left;
    t.Top = top;
    SideWindowChanged(client, t);
}

int RowsShown() { return static_cast<int>(talk::kText1.height / kTalkRowHeight); }

}  // namespace

TalkModel& TalkWindow(Client& client)
{
    auto& slot = client.social.Talk;
    if (!slot) {
        slot = std::make_shared<TalkModel>();
        const MainFormModel& f = Form(client);
        slot->Alpha = TranslucentOnNt5Or6(client.sys.screen.systemVersion()) ? kSideAlpha : 255;
        slot->Top = 0.66f * f.Height;
        slot->Left = 0.3f * f.Width;
        SideWindowChanged(client, *slot);
    }
    return *slot;
}

void ToggleTalk(Client& client)
{
    TalkModel& t = TalkWindow(client);
    if (t.Visible) {
        HideTalk(client);
        return;
    }
    const MainFormModel& f = Form(client);
    if (client.core.ScaleY < 1.0f)
        ShowOnTop(client, t, 0.22f * f.Width, 0.6f * f.Height);
    else
        ShowOnTop(client, t, f.Left + 0.3f * f.Width, f.Top + 0.66f * f.Height);
}

void ShowTalkByHotkey(Client& client)
{
    const MainFormModel& f = Form(client);
    ShowOnTop(client, TalkWindow(client), 0.3f * f.Width, 0.66f * f.Height);
}

void ShowTalkAt(Client& client, float left, float top) { ShowOnTop(client, TalkWindow(client), left, top); }

bool TalkVisible(const Client& client) { return client.social.Talk && client.social.Talk->Visible; }

void HideTalk(Client& client)
{
    TalkModel& t = TalkWindow(client);
    t.Visible = false;
    SideWindowChanged(client, t);
}

void TalkMouseDown(Client& client, float x, float y)
{
    if (talk::kLabel1.contains(x, y)) HideTalk(client);
}

void TalkKeyDown(Client& client, std::int16_t keyCode)
{
    auto& state = client.social.HotkeyState;
    if (keyCode == kKeyAlt)
        state[0] = 1;
    else if (keyCode == kKeyC)
        state[1] = 1;
    else
        state = {0, 0};
    if (state[0] == 1 && state[1] == 1) {
        state = {0, 0};
        HideTalk(client);
    }
}

void AddTalkText(Client& client, const QString& text)
{
    TalkModel& t = TalkWindow(client);
    std::vector<QString> lines;
    WrapTextIntoList(lines, text, kTalkColumns);
    for (const QString& line : lines) t.Text1.add(line);
    t.Text1.setTop(std::max(0, t.Text1.count() - RowsShown()));
    SideWindowChanged(client, t);
}

void ClearTalkList(Client& client)
{
    TalkModel& t = TalkWindow(client);
    t.Text1.clear();
    SideWindowChanged(client, t);
}

}  // namespace pexadu
