// Speech bubbles: a shaped window per relative seat, tagged "<seat>speak", that shows a quick
// phrase beside the speaking seat. It fades in, holds and fades out on its own timer, and is
// parked off the screen between phrases until the table is reset.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/EventLoop.h"

namespace pexadu {

struct Client;

inline constexpr const char* kBubbleCaption = "speakbox";
// The label that shows the phrase, in bubble pixels.
inline constexpr float kBubbleLabelWidth = 140;
inline constexpr float kBubbleLabelHeight = 50;
inline constexpr float kBubbleFontPoints = 10.5f;
// The fade's timer ticks at the desktop's timer resolution, 15.6 ms, kept here in tenths of a
// millisecond: the ticks alternate between 15 and 16 ms so that they average it exactly.
inline constexpr int kFadeTickTenthsMs = 156;

struct SpeechBubble {
    QString Tag;
    QString Caption = QString::fromLatin1(kBubbleCaption);
    QImage picture;
    // The window region: every pixel that differs from the key colour, in one rectangle per run.
    std::vector<QRect> region;
    float Left = 0;  // screen pixels, like the table window's own Left and Top
    float Top = 0;
    float Width = 0;
    float Height = 0;
    bool Visible = false;
    bool Topmost = false;
    // Drawn opaque until the first SetWindowAlpha makes it layered.
    bool Layered = false;
    int Alpha = 255;
    QString labPhrase;
    float labelLeft = 0;
    float labelTop = 0;

    std::unique_ptr<Timer> tmrFadeIn;
    int fadeLevel = 0;
    int perc = 0;
    int fadeIn = 0;
    int fadeOut = 0;
    int showTime = 0;
    // Ticks since the fade timer started, for the 15.6 ms cadence.
    std::int64_t cadence = 0;
    std::uint64_t revision = 0;
};

// The region of a bubble picture: per row, each run of pixels that differ from the key colour,
// but never the last column.
std::vector<QRect> BubbleRegion(const QImage& picture, QRgb key);

// Makes sure seat s (0 to 3) has its bubble: created, shaped, parked off the screen, shown there
// on the topmost band with its timer running.
void CreateSpeechBubble(Client& client, int s);
// Gives a new bubble its tag, picture and region; false, doing nothing, when seat s already has
// one. A key below 1 is taken from the picture's corner and handed back.
bool ShapeSpeechBubble(Client& client, SpeechBubble& bubble, int s, std::int64_t& key);
// The first bubble tagged for seat s, or nullptr.
SpeechBubble* FindSpeechBubble(Client& client, int s);

// Places the bubble for the seat, shows the phrase and starts the fade from the beginning.
void ShowMe(Client& client, SpeechBubble& bubble, int seat, const QString& phrase, int perc, int fadeIn,
            int fadeOut, int showTime);
// One step of the fade.
void FadeTick(Client& client, SpeechBubble& bubble);

// Layered at that alpha; an alpha outside 0 to 255 leaves it as it was. Always true.
bool SetWindowAlpha(Client& client, SpeechBubble& bubble, int alpha);
// -1 puts the bubble on the topmost band, anything else takes it off.
void SetTopmost(Client& client, SpeechBubble& bubble, int flag);

// Every bubble unloaded (each table reset and the program's end).
void CloseSpeechBubbles(Client& client);
// The table window minimised: every bubble hidden.
void HideSpeechBubbles(Client& client);
// The table window restored: each bubble's fade stops and it is shown at alpha 0, topmost.
void ReshowSpeechBubbles(Client& client);

// Tells the panels that a bubble changed.
void SpeechBubbleChanged(Client& client, SpeechBubble& bubble);

}  // namespace pexadu
