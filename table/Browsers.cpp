#include "table/Browsers.h"

#include "client/Client.h"
#include "table/Form.h"
#include "table/Rounding.h"

namespace pexadu {
namespace {

constexpr int kShuffleDesignMs = 1000;

WebView* View(Client& client, int number) { return client.sys.web ? client.sys.web->view(number) : nullptr; }

void Sync(Client& client, Control& control, int number)
{
    WebView* view = View(client, number);
    if (!view) return;
    const int left = RoundToPixel(control.Left);
    const int top = RoundToPixel(control.Top);
    view->place(left, top, RoundToPixel(control.Left + control.Width) - left,
                RoundToPixel(control.Top + control.Height) - top);
    view->setVisible(control.Visible);
}

void Front(Client& client, Control& control, int number)
{
    Form(client).Pic1.bringToFront(control);
    Sync(client, control, number);
    if (WebView* view = View(client, number)) view->raise();
}

}  // namespace

void ConnectBrowsers(Client& client)
{
    auto& table = client.table;
    table.ShuffleTexts = {QStringLiteral("正在随机换座中.."), QStringLiteral("正在随机换座中..."),
                          QStringLiteral("正在随机换座中...."), QStringLiteral("正在随机换座中.....")};
    table.ShuffleFrame = 0;
    table.Browser1Failed = false;
    table.Browser2Failed = false;
    table.TimerShuffle = client.sys.loop.createTimer();
    table.TimerShuffle->setInterval(kShuffleDesignMs);
    Client* c = &client;
    table.TimerShuffle->onTick = [c] { ShuffleStep(*c); };

    if (WebView* one = View(client, 1)) {
        one->onDocumentComplete = [c] { Browser1DocumentComplete(*c); };
        one->onNavigateError = [c] { Browser1NavigateError(*c); };
    }
    if (WebView* two = View(client, 2)) {
        two->onDocumentComplete = [c] { Browser2DocumentComplete(*c); };
        two->onNavigateError = [c] { Browser2NavigateError(*c); };
    }

    client.core.table.showAdvertisement = [c](const QString& address) { ShowAdvertisement(*c, address); };
    client.core.table.hideSeatChangeDisplay = [c] { HideSeatChangeDisplay(*c); };
    client.game.seams.showSeatChangeDisplay = [c] { ShowSeatChangeDisplay(*c); };
}

void ShowAdvertisement(Client& client, const QString& address)
{
    auto& f = Form(client);
    if (WebView* view = View(client, 1)) view->navigate(address);
    f.WebBrowser1.Visible = true;
    Sync(client, f.WebBrowser1, 1);
}

void ShowSeatChangeDisplay(Client& client)
{
    auto& f = Form(client);
    auto& table = client.table;
    f.ImgShuffle.Visible = true;
    f.Pic1.bringToFront(f.ImgShuffle);
    f.LblShuffle.Visible = true;
    f.Pic1.bringToFront(f.LblShuffle);
    table.TimerShuffle->setInterval(kShuffleStepMs);
    table.TimerShuffle->setEnabled(true);
    table.ShuffleFrame = 0;
    f.LblShuffle.setCaption(table.ShuffleTexts[0]);
    if (WebView* view = View(client, 2)) view->navigate(client.game.GameAdUrl);
    f.WebBrowser2.Visible = true;
    Front(client, f.WebBrowser2, 2);
}

void HideSeatChangeDisplay(Client& client)
{
    auto& f = Form(client);
    f.LblShuffle.Visible = false;
    f.ImgShuffle.Visible = false;
    if (client.table.TimerShuffle) client.table.TimerShuffle->setEnabled(false);
    client.game.SeatChangePending = false;
    f.WebBrowser2.Visible = false;
    Sync(client, f.WebBrowser2, 2);
}

void ShuffleStep(Client& client)
{
    auto& table = client.table;
    // The frame only ever holds 0 .. 3; the check keeps a stray value from indexing past the texts.
    if (table.ShuffleFrame < 0 || table.ShuffleFrame > 3) table.ShuffleFrame = 0;
    Form(client).LblShuffle.setCaption(table.ShuffleTexts[std::size_t(table.ShuffleFrame)]);
    ++table.ShuffleFrame;
    if (table.ShuffleFrame > 3) table.ShuffleFrame = 0;
}

void Browser1DocumentComplete(Client& client)
{
    if (client.table.Browser1Failed) return;
    auto& f = Form(client);
    f.WebBrowser1.Top = f.Bird.Top + 2;
    f.WebBrowser1.Left = f.Bird.Left + 2;
    f.WebBrowser1.Visible = true;
    Front(client, f.WebBrowser1, 1);
}

void Browser1NavigateError(Client& client)
{
    auto& f = Form(client);
    f.WebBrowser1.Visible = false;
    client.table.Browser1Failed = true;
    Sync(client, f.WebBrowser1, 1);
}

void Browser2DocumentComplete(Client& client)
{
    auto& f = Form(client);
    // A page that completes after the display was taken down stays hidden: the view belongs
    // under the seat-change picture and nowhere else.
    if (client.table.Browser2Failed || !f.ImgShuffle.Visible) {
        f.WebBrowser2.Visible = false;
        Sync(client, f.WebBrowser2, 2);
        return;
    }
    f.WebBrowser2.Visible = true;
    Front(client, f.WebBrowser2, 2);
}

void Browser2NavigateError(Client& client)
{
    auto& f = Form(client);
    f.WebBrowser2.Visible = false;
    client.table.Browser2Failed = true;
    Sync(client, f.WebBrowser2, 2);
}

void SyncBrowserViews(Client& client)
{
    auto& f = Form(client);
    Sync(client, f.WebBrowser1, 1);
    Sync(client, f.WebBrowser2, 2);
}

}  // namespace pexadu
