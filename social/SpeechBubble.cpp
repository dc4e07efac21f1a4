#include "social/SpeechBubble.h"

#include <cstdio>

#include "client/Client.h"
#include "resources/Resources.h"
#include "social/ChatPanels.h"
#include "table/Form.h"

namespace pexadu {
namespace {

struct SeatPlace {
    float left, top;            // where the bubble shows, twips from the table window's corner
    float labelLeft, labelTop;  // the label inside the bubble, twips
    bool parkedLeft;            // parked left of the screen (else above it)
};

constexpr SeatPlace kPlaces[4] = {
    {1500, 8550, 260, 180, true},
    {1050, 3000, 570, 350, true},
    {6150, 1050, 450, 620, false},
    {11400, 3000, 270, 470, false},
};


QString TagOf(int s) { return QString::number(s) + QStringLiteral("speak"); }

float ShownLeft(Client& client, int s) { return Form(client).Left + kPlaces[s].left / kTwipsPerPixel * client.core.ScaleX; }
float ShownTop(Client& client, int s) { return Form(client).Top + kPlaces[s].top / kTwipsPerPixel * client.core.ScaleY; }

int TickInterval(std::int64_t n)
{
    return static_cast<int>(((n + 1) * kFadeTickTenthsMs) / 10 - (n * kFadeTickTenthsMs) / 10);
}

void StartFade(SpeechBubble& b)
{
    b.cadence = 0;
    b.tmrFadeIn->setInterval(TickInterval(0));
    b.tmrFadeIn->setEnabled(false);
    b.tmrFadeIn->setEnabled(true);
}

}  // namespace

std::vector<QRect> BubbleRegion(const QImage& picture, QRgb key)
{
    std::vector<QRect> rects;
    const int H = picture.height() - 1;
    const int W = picture.width() - 1;
    for (int y = 0; y <= H; ++y) {
        int start = -1;
        for (int x = 0; x <= W; ++x) {
            const bool isKey = picture.pixel(x, y) == key;
            if (!isKey && start < 0) start = x;
            if (start >= 0 && (isKey || x == W)) {
                if (x > start) rects.emplace_back(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    return rects;
}

SpeechBubble* FindSpeechBubble(Client& client, int s)
{
    const QString tag = TagOf(s);
    for (const auto& b : client.social.bubbles)
        if (b->Tag == tag) return b.get();
    return nullptr;
}

bool ShapeSpeechBubble(Client& client, SpeechBubble& bubble, int s, std::int64_t& key)
{
    if (s < 0 || s > 3 || FindSpeechBubble(client, s)) return false;
    bubble.Tag = TagOf(s);
    bubble.picture = QImage(pictureResourcePath(QStringLiteral("speech-box-%1").arg(s)));
    bubble.Visible = false;
    bubble.Width = static_cast<float>(bubble.picture.width());
    bubble.Height = static_cast<float>(bubble.picture.height());
    if (bubble.picture.isNull()) return true;  // shown without a region, as a half-shaped window
    if (key < 1) key = bubble.picture.pixel(0, 0);
    bubble.region = BubbleRegion(bubble.picture, static_cast<QRgb>(key));
    return true;
}

void CreateSpeechBubble(Client& client, int s)
{
    auto bubble = std::make_shared<SpeechBubble>();
    std::int64_t key = 0;
    if (!ShapeSpeechBubble(client, *bubble, s, key)) return;
    bubble->labPhrase = QStringLiteral("  ");
    const SeatPlace& place = kPlaces[s];
    if (place.parkedLeft) {
        bubble->Left = -bubble->Width;
        bubble->Top = ShownTop(client, s);
    } else {
        bubble->Left = ShownLeft(client, s);
        bubble->Top = -bubble->Height;
    }
    bubble->labelLeft = place.labelLeft / kTwipsPerPixel;
    bubble->labelTop = place.labelTop / kTwipsPerPixel;
    bubble->tmrFadeIn = client.sys.loop.createTimer();
    SpeechBubble* raw = bubble.get();
    Client* c = &client;
    bubble->tmrFadeIn->onTick = [c, raw] { FadeTick(*c, *raw); };
    client.social.bubbles.push_back(bubble);
    SetTopmost(client, *raw, -1);
    raw->Visible = true;
    StartFade(*raw);
    SpeechBubbleChanged(client, *raw);
}

void ShowMe(Client& client, SpeechBubble& bubble, int seat, const QString& phrase, int perc, int fadeIn,
            int fadeOut, int showTime)
{
    if (seat >= 0 && seat <= 3) {
        bubble.Left = ShownLeft(client, seat);
        bubble.Top = ShownTop(client, seat);
    }
    bubble.perc = perc;
    bubble.fadeIn = fadeIn;
    bubble.fadeOut = fadeOut;
    bubble.showTime = showTime;
    bubble.labPhrase = phrase;
    if (bubble.tmrFadeIn) StartFade(bubble);
    bubble.fadeLevel = 0;
    std::fprintf(stderr, "bubble %d shown\n", seat);
    std::fflush(stderr);
    SpeechBubbleChanged(client, bubble);
}

void FadeTick(Client& client, SpeechBubble& b)
{
    b.fadeLevel += b.fadeIn;
    if (b.fadeLevel < b.perc) SetWindowAlpha(client, b, b.fadeLevel);
    if (b.fadeLevel >= b.perc && b.fadeLevel - b.fadeIn < b.perc) {
        std::fprintf(stderr, "bubble %s held\n", b.Tag.left(1).toLatin1().constData());
        std::fflush(stderr);
    }
    if (b.fadeLevel > b.perc + b.showTime) {
        b.perc -= b.fadeOut;
        SetWindowAlpha(client, b, b.perc);
        if (b.perc <= 1) {
            b.tmrFadeIn->setEnabled(false);
            b.labPhrase.clear();
            b.Left = -2 * b.Width;
            std::fprintf(stderr, "bubble %s parked\n", b.Tag.left(1).toLatin1().constData());
            std::fflush(stderr);
            SpeechBubbleChanged(client, b);
            return;
        }
    }
    if (b.tmrFadeIn->enabled()) b.tmrFadeIn->setInterval(TickInterval(++b.cadence));
}

bool SetWindowAlpha(Client& client, SpeechBubble& bubble, int alpha)
{
    // A value that is no byte cannot be set; the window keeps its alpha.
    if (alpha < 0 || alpha > 255) return true;
    const bool changed = !bubble.Layered || bubble.Alpha != alpha;
    bubble.Layered = true;
    bubble.Alpha = alpha;
    if (changed) SpeechBubbleChanged(client, bubble);
    return true;
}

void SetTopmost(Client& client, SpeechBubble& bubble, int flag)
{
    bubble.Topmost = flag == -1;
    SpeechBubbleChanged(client, bubble);
}

void CloseSpeechBubbles(Client& client)
{
    if (client.social.bubbles.empty()) return;
    client.social.bubbles.clear();
    RefreshChatPanels(client);
}

void HideSpeechBubbles(Client& client)
{
    for (const auto& b : client.social.bubbles) {
        b->Visible = false;
        SpeechBubbleChanged(client, *b);
    }
}

void ReshowSpeechBubbles(Client& client)
{
    for (const auto& b : client.social.bubbles) {
        b->tmrFadeIn->setEnabled(false);
        SetWindowAlpha(client, *b, 0);
        b->Visible = true;
        SetTopmost(client, *b, -1);
    }
}

void SpeechBubbleChanged(Client& client, SpeechBubble& bubble)
{
    ++bubble.revision;
    RefreshChatPanels(client);
}

}  // namespace pexadu
