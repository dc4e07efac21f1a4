/*
 * Builds the list of pictures to generate, pairing an output path and required size with a
 * description and a callable that paints the image. catalogue() hands one vector to four helpers
 * in turn, and each appends its own group; they share nothing else, so their order sets only the
 * order of the entries. Nothing is painted while the list is built: the callables hold copies of
 * their values and run when draw is invoked. Numbered paths come from arithmetic whose ranges sit
 * close together without overlapping, so lengthening one series can run into the next.
 */
#include "Catalogue.h"
#include "Buttons.h"
#include "Cards.h"
#include "Portraits.h"
#include "TableArt.h"

#include <array>

namespace pexadu::art {
namespace {

QString gif(int number) { return QStringLiteral("gif/%1.gif").arg(number); }
// The name is read as Latin-1, so it has to stay plain ASCII; the Chinese labels go through
// fromUtf8 instead.
QString named(const char *name) { return QStringLiteral("pictures/%1.gif").arg(QLatin1String(name)); }

// Adding steps before dividing by 2 * steps adds one half, so the integer division rounds instead
// of truncating. Step 1 of 19 from 103 to 169 gives (132 + 19) / 38 = 3, hence 106. Step 0 yields
// from and step == steps yields to. steps must not be zero, and the rounding relies on to >= from,
// because C++ division truncates toward zero.
int interpolate(int from, int to, int step, int steps)
{
    return from + (2 * (to - from) * step + steps) / (2 * steps); // rounded to nearest
}

// Indexed by the same number that addCards casts to Suit, so this order has to match the
// enumerators.
const char *const kSuitNames[4] = {"diamonds", "clubs", "hearts", "spades"};

// Only the ace and the court cards have words; 2 to 10 come out as digits, and so would a face
// outside 1..13.
QString faceName(int face)
{
    switch (face) {
    case 1: return QStringLiteral("ace");
    case 11: return QStringLiteral("jack");
    case 12: return QStringLiteral("queen");
    case 13: return QStringLiteral("king");
    default: return QString::number(face);
    }
}

struct Labelled {
    const char *label;
    ButtonTheme theme;
};

// Uses two consecutive numbers, the normal state on number and the hover state on number + 1, so
// callers must step by two. The label is decoded once here and both closures keep their own copy
// of it.
void addPair(std::vector<Picture> &out, int number, QSize size, const Labelled &b)
{
    const QString label = QString::fromUtf8(b.label);
    const ButtonTheme theme = b.theme;
    out.push_back({gif(number), size, label + QStringLiteral(", normal"),
                   [=] { return drawButton(size, label, theme, ButtonState::Normal); }});
    out.push_back({gif(number + 1), size, label + QStringLiteral(", hover"),
                   [=] { return drawButton(size, label, theme, ButtonState::Hover); }});
}

void addCards(std::vector<Picture> &out)
{
    for (int s = 0; s < 4; ++s) {
        const Suit suit = static_cast<Suit>(s);
        for (int face = 1; face <= 13; ++face) {
            // The full-size numbers follow a ranking in which the ace (14) and the two (15) stand
            // above the king (13), so ranks run from 3 to 15.
            const int rank = face == 1 ? 14 : face == 2 ? 15 : face;
            const QString what = faceName(face) + QStringLiteral(" of ") + QLatin1String(kSuitNames[s]);
            // Sixteen numbers per suit: diamonds fill 3..15, clubs 19..31, hearts 35..47 and
            // spades 51..63. The king of clubs is 16 * 1 + 13 = 29, the two of clubs 31.
            out.push_back({gif(16 * s + rank), kCardSize, what, [=] { return drawCardFace(suit, face, kCardSize); }});
            // The reduced set is numbered in plain face order instead, ace first and 13 to a suit
            // with no gaps: 301..313 for diamonds up to 340..352 for spades. The two of hearts is
            // 302 + 26 = 328.
            const int reduced = face == 1 ? 301 + 13 * s : face == 2 ? 302 + 13 * s : 300 + 13 * s + face;
            out.push_back({gif(reduced), kReducedCardSize, what + QStringLiteral(", reduced"),
                           [=] { return drawCardFace(suit, face, kReducedCardSize); }});
        }
    }
    // The jokers and the back take 16, 17 and 18, the gap between the two of diamonds (15) and the
    // three of clubs (19).
    out.push_back({gif(16), kCardSize, QStringLiteral("small joker"), [] { return drawJoker(false, kCardSize); }});
    out.push_back({gif(17), kCardSize, QStringLiteral("big joker"), [] { return drawJoker(true, kCardSize); }});
    // The reduced jokers follow directly on the last reduced spade, 352.
    out.push_back({gif(353), kReducedCardSize, QStringLiteral("small joker, reduced"),
                   [] { return drawJoker(false, kReducedCardSize); }});
    out.push_back({gif(354), kReducedCardSize, QStringLiteral("big joker, reduced"),
                   [] { return drawJoker(true, kReducedCardSize); }});
    // drawCardBack takes no size, so kBackSize here has to agree with what it paints.
    out.push_back({gif(18), kBackSize, QStringLiteral("card back"), [] { return drawCardBack(BackDesign::Blue); }});
    // Numbers 130..135. The declared size and the size passed to drawFan come from the same
    // function, so the two cannot drift apart.
    for (int n = 1; n <= 6; ++n)
        out.push_back({gif(129 + n), smallFanSize(n), QStringLiteral("fan of %1 red backs").arg(n),
                       [=] { return drawFan(BackDesign::Red, n, smallFanSize(n)); }});
    // Numbers 260..279, directly after the last portrait (259) and before the first ready mark
    // (280), so the series has no room to grow.
    for (int n = 1; n <= 20; ++n)
        out.push_back({gif(259 + n), fanSize(n), QStringLiteral("fan of %1 backs").arg(n),
                       [=] { return drawFan(BackDesign::Blue, n, fanSize(n)); }});
}

void addButtons(std::vector<Picture> &out)
{
    using namespace themes;
    addPair(out, 150, QSize(48, 30), {"发送", kSend});
    // The position in this array fixes the file numbers in both sizes, so reordering the entries
    // changes which picture each number shows.
    const std::array<Labelled, 9> function{{{"聊天", kFunction}, {"开始", kSend}, {"继续", kSend}, {"设置", kFunction},
                                            {"隐藏", kFunction}, {"战绩", kFunction}, {"历史", kFunction},
                                            {"规则", kFunction}, {"退出", kExit}}};
    // Each label is made twice, at 152..169 in the larger size and 283..300 in the smaller. Index
    // 8, the last, gives 168/169 and 299/300; a tenth entry would collide with 170 below and with
    // the reduced ace of diamonds at 301.
    for (std::size_t i = 0; i < function.size(); ++i) {
        addPair(out, 152 + 2 * int(i), QSize(55, 31), function[i]);
        addPair(out, 283 + 2 * int(i), QSize(43, 24), function[i]);
    }
    addPair(out, 170, QSize(70, 29), {"确定", kOk});
    addPair(out, 172, QSize(70, 29), {"取消", kCancel});
    // These have a single state and so one number each, 174..177, which is why they bypass
    // addPair.
    const std::array<Labelled, 4> settings{{{"关闭", kOff}, {"开启", kOn}, {"蓝底", kBlueTable}, {"绿底", kGreenTable}}};
    for (std::size_t i = 0; i < settings.size(); ++i) {
        const QString label = QString::fromUtf8(settings[i].label);
        const ButtonTheme theme = settings[i].theme;
        out.push_back({gif(174 + int(i)), QSize(64, 26), label,
                       [=] { return drawButton(QSize(64, 26), label, theme, ButtonState::Normal); }});
    }
    // Three states per button need three numbers each: 178..180, 181..183 and 184..186. The next
    // pair starts at 187.
    const std::array<Labelled, 3> play{{{"出牌", kPlay}, {"提示", kHint}, {"给一张", kGive}}};
    for (std::size_t i = 0; i < play.size(); ++i) {
        const QString label = QString::fromUtf8(play[i].label);
        const ButtonTheme theme = play[i].theme;
        const QSize size(66, 38);
        const int base = 178 + 3 * int(i);
        out.push_back({gif(base), size, label + QStringLiteral(", normal"),
                       [=] { return drawButton(size, label, theme, ButtonState::Normal, 18); }});
        out.push_back({gif(base + 1), size, label + QStringLiteral(", hover"),
                       [=] { return drawButton(size, label, theme, ButtonState::Hover, 18); }});
        out.push_back({gif(base + 2), size, label + QStringLiteral(", grey"),
                       [=] { return drawButton(size, label, theme, ButtonState::Grey, 18); }});
    }
    addPair(out, 187, QSize(62, 25), {"排序", kSmallTool});
    addPair(out, 189, QSize(62, 25), {"上一轮", kSmallTool});
    addPair(out, 191, QSize(62, 25), {"恢复", kSmallTool});
    addPair(out, 450, QSize(55, 31), {"仓库", kStore});
    // Here both normal pictures come first (516, 517) and both hover pictures after them (518,
    // 519), unlike the alternating order of addPair. Phrases are numbered from 1 while k starts at
    // 0.
    for (int k = 0; k < 2; ++k) {
        out.push_back({gif(516 + k), QSize(57, 13), QStringLiteral("短语%1").arg(k + 1),
                       [=] { return drawPhraseButton(k + 1, false); }});
        out.push_back({gif(518 + k), QSize(57, 13), QStringLiteral("短语%1, hover").arg(k + 1),
                       [=] { return drawPhraseButton(k + 1, true); }});
    }
}

void addMarksAndFaces(std::vector<Picture> &out)
{
    // Numbers go up in threes, 232, 235 and 238; those between them get no entry here. The index
    // passed to drawAskBubble selects the tail side in the order the description names.
    for (int i = 0; i < 3; ++i)
        out.push_back({gif(232 + 3 * i), QSize(91, 116),
                       QStringLiteral("要一张 bubble, tail %1").arg(i == 0 ? "left" : i == 1 ? "up" : "right"),
                       [=] { return drawAskBubble(i); }});
    for (int i = 0; i < 20; ++i) {
        // Portrait 1 is two pixels larger each way than the others. The same size goes into the
        // entry and the closure, so the exception is made only once.
        const QSize size = i == 1 ? QSize(87, 92) : QSize(85, 90);
        out.push_back({gif(240 + i), size, QStringLiteral("portrait %1").arg(i), [=] { return drawPortrait(i, size); }});
    }
    // The three numbers 280..282 all hold the same image; the closure captures nothing because
    // drawReadyMark does not depend on i.
    for (int i = 0; i < 3; ++i)
        out.push_back({gif(280 + i), QSize(70, 29), QStringLiteral("ready mark"), [] { return drawReadyMark(); }});
    for (int i = 0; i < 3; ++i)
        out.push_back({gif(360 + i), QSize(70, 29), QStringLiteral("place mark %1").arg(i + 1),
                       [=] { return drawPlaceMark(i + 1); }});
}

void addDesignPictures(std::vector<Picture> &out)
{
    out.push_back({named("table-green"), QSize(1024, 768), QStringLiteral("green table (pic3, Pic1's own picture)"),
                   [] { return drawTable(Felt::Green, QSize(1024, 768)); }});
    out.push_back({named("table-blue"), QSize(1024, 768), QStringLiteral("blue table (pic4)"),
                   [] { return drawTable(Felt::Blue, QSize(1024, 768)); }});
    out.push_back({named("table-small"), QSize(800, 600), QStringLiteral("green table at the reduced scale (Pic2)"),
                   [] { return drawTable(Felt::Green, QSize(800, 600)); }});
    out.push_back({named("top-bar"), QSize(1024, 90), QStringLiteral("top bar imgDinglan"), [] { return drawTopBar(); }});
    out.push_back({named("bottom-bar"), QSize(1024, 117), QStringLiteral("bottom bar imgDilan"),
                   [] { return drawBottomBar(); }});
    out.push_back({named("location-strip"), QSize(394, 39), QStringLiteral("strip imgLocation"),
                   [] { return drawLocationStrip(); }});
    out.push_back({named("skin"), QSize(46, 220), QStringLiteral("window skin"), [] { return drawSkin(); }});
    // The order must follow the CaptionState enumerators, because the index is both cast to the
    // state and used to choose the file name.
    const char *const captionStates[3] = {"normal", "hover", "pressed"};
    for (int s = 0; s < 3; ++s) {
        const auto state = static_cast<CaptionState>(s);
        out.push_back({QStringLiteral("pictures/close-%1.gif").arg(QLatin1String(captionStates[s])), QSize(16, 16),
                       QStringLiteral("close caption button"), [=] { return drawCaptionButton(CaptionButton::Close, state); }});
        out.push_back({QStringLiteral("pictures/minimise-%1.gif").arg(QLatin1String(captionStates[s])), QSize(16, 16),
                       QStringLiteral("minimise caption button"),
                       [=] { return drawCaptionButton(CaptionButton::Minimise, state); }});
    }
    out.push_back({named("window-icon"), QSize(32, 32), QStringLiteral("window icon"), [] { return drawWindowIcon(32); }});
    out.push_back({named("window-icon-16"), QSize(16, 16), QStringLiteral("window icon, caption size"),
                   [] { return drawWindowIcon(16); }});
    out.push_back({named("clock"), QSize(81, 38), QStringLiteral("turn clock Time_Img"), [] { return drawClock(); }});
    out.push_back({named("playable-mark"), QSize(5, 5), QStringLiteral("mark over a playable card imgVarlokuang"),
                   [] { return drawPlayableMark(); }});
    out.push_back({named("bird"), QSize(82, 80), QStringLiteral("corner picture Bird"), [] { return drawBird(); }});
    out.push_back({named("details-icon"), QSize(91, 35), QStringLiteral("hand-details icon imgJishu"),
                   [] { return drawDetailsIcon(); }});
    out.push_back({named("wealth-mark"), QSize(80, 29), QStringLiteral("wealth multiple Imgwealth"),
                   [] { return drawWealthMark(); }});
    out.push_back({named("shuffle-banner"), QSize(185, 35), QStringLiteral("seat-change picture ImgShuffle"),
                   [] { return drawShuffleBanner(); }});

    // The pointers refer to string literals, which outlive the function, so the table itself can
    // be local.
    struct PanelDesign {
        const char *name;
        QSize size;
        bool title;
        const char *text;
        const char *what;
    };
    const PanelDesign panels[] = {
        {"exit-dialog", {320, 180}, true, "", "exit dialog frmExit"},
        {"other-exit-dialog", {319, 180}, true, "", "message dialog frmOtherExit"},
        {"reconnect-dialog", {278, 200}, true, "", "reconnect window frmReconnect"},
        {"information-card", {220, 330}, false, "", "player-information card Information"},
        {"details-board", {318, 184}, true, "", "hand details frmMingXi"},
        {"chat-history", {320, 180}, true, "", "chat history Talk"},
        {"phrase-list", {320, 180}, true, "", "quick-phrase list huifu"},
        {"illegal-play", {180, 64}, false, "", "illegal-play notice ChuPai"},
        {"give-confirm", {217, 110}, false, "确定把这张牌给他吗？", "give confirmation frmGive"},
    };
    // The boards' close spots (Image1(1)), in pixels of the picture: Score's 9240, 120, 375 x 375
    // twips, Hero's 9360, 120, 375 x 255.
    out.push_back({named("score-board"), QSize(640, 480), QStringLiteral("hand-result board Score"),
                   [] { return drawBoard(QSize(640, 480), QRect(616, 8, 25, 25)); }});
    // The twips convert at 15 to a pixel: 9360 / 15 = 624, 120 / 15 = 8, 375 / 15 = 25 and 255 /
    // 15 = 17. The rectangle is relative to the board's own top left corner.
    out.push_back({named("hero-board"), QSize(655, 454), QStringLiteral("history board Hero"),
                   [] { return drawBoard(QSize(655, 454), QRect(624, 8, 25, 17)); }});
    for (const PanelDesign &panel : panels) {
        // Local copies let each closure carry just the values it needs; the panels array is gone
        // by the time draw runs.
        const QSize size = panel.size;
        const bool title = panel.title;
        const QString text = QString::fromUtf8(panel.text);
        out.push_back({named(panel.name), size, QString::fromUtf8(panel.what), [=] { return drawPanel(size, title, text); }});
    }
    out.push_back({named("sound-settings"), QSize(220, 310), QStringLiteral("sound settings VosSet"),
                   [] { return drawSoundSettings(QSize(220, 310)); }});
    // The index becomes part of the file name, so reordering these names changes what each file
    // shows.
    const char *const optionNames[4] = {"背景音乐", "系统音效", "功能音效", "桌面颜色"};
    for (int t = 0; t < 4; ++t) {
        const QString name = QString::fromUtf8(optionNames[t]);
        out.push_back({QStringLiteral("pictures/sound-option-%1.gif").arg(t), QSize(100, 36),
                       QStringLiteral("VosSet option name Image1(%1), %2").arg(t).arg(name),
                       [=] { return drawOptionName(name, QSize(100, 36)); }});
    }
    // Indexed by seat: seats 0 and 1 have widths of their own, while seats 2 and 3 share the
    // largest box.
    const QSize boxes[4] = {{174, 92}, {198, 92}, {208, 104}, {208, 104}};
    for (int seat = 0; seat < 4; ++seat) {
        const QSize size = boxes[seat];
        out.push_back({QStringLiteral("pictures/speech-box-%1.gif").arg(seat), size,
                       QStringLiteral("chat bubble of seat %1").arg(seat), [=] { return drawSpeechBox(seat, size); }});
    }
}

} // namespace

// Counts outside 1..20 are clamped, so 0 gives the single back and 25 the full fan. Twenty backs
// span 19 gaps, hence step = count - 1 out of 19; a count of 2 gives 78 + 8 by 103 + 3, that is 86
// x 106.
QSize fanSize(int count)
{
    const int step = std::clamp(count, 1, 20) - 1;
    return {interpolate(78, 230, step, 19), interpolate(103, 169, step, 19)};
}

// Works like fanSize over five gaps: a count of 2 gives 91 x 107, as 64 / 5 = 12.8 rounds up to
// 13. Both series start at kBackSize, so a fan of one is as large as a plain back.
QSize smallFanSize(int count)
{
    const int step = std::clamp(count, 1, 6) - 1;
    return {interpolate(78, 142, step, 5), interpolate(103, 123, step, 5)};
}

std::vector<Picture> catalogue()
{
    std::vector<Picture> out;
    addCards(out);
    addButtons(out);
    addMarksAndFaces(out);
    addDesignPictures(out);
    return out;
}

} // namespace pexadu::art
