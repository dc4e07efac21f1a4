// The two advertisement views and the seat-change display. WebBrowser1 stands over the Bird
// picture in the corner and shows the page the login reply names; WebBrowser2 stands under the
// seat-change picture ImgShuffle while the display is up. The caption LblShuffle cycles through
// ShuffleTexts on TimerShuffle. A view whose navigation failed keeps its failure flag for the
// rest of the run, and Bird shows in the corner instead.
#pragma once

#include <QString>

namespace pexadu {

struct Client;

inline constexpr int kShuffleStepMs = 300;

// The timer, the texts, the view events and the seams that the core and the game flow call.
void ConnectBrowsers(Client& client);

// Navigates WebBrowser1 to the address and makes it visible.
void ShowAdvertisement(Client& client, const QString& address);

void ShowSeatChangeDisplay(Client& client);
void HideSeatChangeDisplay(Client& client);
// One tick of TimerShuffle.
void ShuffleStep(Client& client);

// The views' events, as the view reports them.
void Browser1DocumentComplete(Client& client);
void Browser1NavigateError(Client& client);
void Browser2DocumentComplete(Client& client);
void Browser2NavigateError(Client& client);

// The real views follow the model's place and visibility of WebBrowser1 and WebBrowser2.
void SyncBrowserViews(Client& client);

}  // namespace pexadu
