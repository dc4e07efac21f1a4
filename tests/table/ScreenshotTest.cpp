// Pictures of a dealt table at full and reduced scale, for a person to look at: written as PNG
// files into the build folder's screenshots/, never compared. And the pixels the surface paints
// of such a table, compared with a plain painter's.
#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QFile>
#include <QPainter>

#include "TableTestSupport.h"
#include "table/CardCode.h"
#include "table/Form.h"
#include "table/Hand.h"
#include "table/Layout.h"
#include "table/MainFormWindow.h"
#include "table/Pictures.h"
#include "table/Resets.h"
#include "table/TableSurface.h"
#include "table/TableSurfaceChanges.h"
#include "table/TableSurfacePictures.h"
#include "table/WindowFrame.h"

namespace pexadu {
namespace {

struct Shot {
    const char* file;
    float scale;
    int width, height;
};

void DealATable(Client& c)
{
    MainFormModel& f = Form(c);
    TableState& t = c.table;
    const double sx = c.core.ScaleX;
    const double sy = c.core.ScaleY;

    static const char* const kNames[] = {"小明", "山庄来客", "红桃七", "老张"};
    static const char* const kLevels[] = {"称号：书童", "称号：秀才", "称号：举人", "称号：进士"};
    for (int n = 0; n <= 3; ++n) {
        f.Nid[n].setCaption(QString::fromUtf8(kNames[n]));
        f.Cash[n].setCaption(QStringLiteral("金币：%1").arg(12000 + 3517 * n));
        f.Level[n].setCaption(QString::fromUtf8(kLevels[n]));
        LoadGifIntoImage(c, f.Tou[n], t.gif.AvatarGifIds[static_cast<std::size_t>(n * 5 + 1)]);
    }
    f.Location.setCaption(QStringLiteral("新手一区"));

    // The own hand of thirteen, one card raised, and the playable one framed.
    static const std::uint8_t kHand[][2] = {{8, 7}, {8, 12}, {8, 1}, {4, 9}, {4, 3}, {4, 13}, {2, 6},
                                            {2, 2}, {2, 10}, {1, 7}, {1, 11}, {1, 4}, {8, 5}};
    PlayerState& own = t.custom[0];
    own.CardCount = 13;
    own.Index = 13;
    for (int k = 0; k < 13; ++k) {
        own.Cards[static_cast<std::size_t>(k)] = {MakeCardCode(kHand[k][0], kHand[k][1], static_cast<std::uint8_t>(k)),
                                                  static_cast<std::int16_t>(k)};
        Control& card = f.cardImage0[k];
        card.Left = static_cast<float>((250 + 40 * k) * sx);
        card.Top = t.HandBaseline;
    }
    SortAndShowHand(c, 0, 13);
    f.cardImage0[3].Top = t.HandBaseline - f.cardImage0[3].Height / 5;
    // Two playable marks at their own 5 x 5: one over the felt, one over the raised card's face.
    for (const int k : {1, 4}) {
        Control& frame = f.imgVarlokuang[k == 1 ? 0 : 1];
        frame.Left = static_cast<float>(f.cardImage0[k].Left + 0.1 * f.cardImage0[0].Width);
        frame.Visible = true;
        f.Pic1.bringToFront(frame);
    }

    // The other seats' fans and counts, and the table after a few plays.
    const std::array<std::int16_t, 13>* fans[] = {&t.gif.FanGifIds1, &t.gif.FanGifIds2, &t.gif.FanGifIds3};
    static const int kLeft[] = {12, 11, 12};
    for (int k = 0; k <= 2; ++k) {
        LoadGifIntoImage(c, f.shanImage[k], (*fans[k])[static_cast<std::size_t>(kLeft[k] - 1)]);
        f.shanImage[k].Visible = true;
        f.Pic1.bringToFront(f.shanImage[k]);
    }
    Control* counts[] = {&f.Label2, &f.Label3, &f.Label4};
    for (int k = 0; k <= 2; ++k) {
        counts[k]->setCaption(QStringLiteral("张数：%1").arg(kLeft[k]));
        counts[k]->Visible = true;
    }
    for (int face : {7, 6, 8, 5}) {
        Control& spade = f.Dianpai0[face - 1];
        spade.Visible = true;
        face <= 7 ? f.Pic1.bringToFront(spade) : f.Pic1.sendToBack(spade);
    }
    f.Dianpai1[6].Visible = true;
    f.Pic1.bringToFront(f.Dianpai1[6]);
    f.Dianpai3[6].Visible = true;
    f.Pic1.bringToFront(f.Dianpai3[6]);
    // Seat 2's last play on its way to its column.
    Control& played = f.cardImage2[0];
    ShowCardImage(c, 2, 0, CardPicCode(MakeCardCode(4, 7, 40)));
    played.Left = static_cast<float>(470 * sx);
    played.Top = static_cast<float>(150 * sy);
    played.Visible = true;
    f.Pic1.bringToFront(played);

    // The player's turn: clock, play button, and the system messages.
    f.Time_Img.Left = static_cast<float>(120 * sx);
    f.Time_Img.Top = static_cast<float>(470 * sy);
    f.Number.Left = static_cast<float>(f.Time_Img.Left + 48 * sx);
    f.Number.Top = static_cast<float>(f.Time_Img.Top + 5 * sy);
    f.Number.setCaption("8");
    f.Time_Img.Visible = f.Number.Visible = true;
    f.Pic1.bringToFront(f.Time_Img);
    f.Pic1.bringToFront(f.Number);
    f.Operation[0].Visible = f.Operation[0].Enabled = true;
    f.Pic1.bringToFront(f.Operation[0]);
    AddSysmsg(c, 0, QStringLiteral("连接服务器成功！"));
    AddSysmsg(c, 1, QStringLiteral("欢迎来到Varlo山庄"));
}

// The bars, the cards and the table laid out on the placed window, a dealt hand on it, and the
// window made and caught up with the model.
MainFormWindow& ShowDealtTable(Client& c)
{
    PlaceBars(c);
    LayOutCardsAndTable(c);
    ResetTable(c);
    ResetHandState(c);
    DealATable(c);
    Form(c).State = WindowState::Normal;
    MainFormWindow& window = CreateMainFormWindow(c);
    window.syncNow();
    return window;
}

// The seats and buttons laid out for the shot's window size and scale, then the dealt table.
MainFormWindow& ShowDealtTableAt(Client& c, const Shot& s)
{
    InitResourceTables(c);
    LayOutSeatsAndButtons(c);
    PlaceMainForm(c, 0, 0, static_cast<float>(s.width), static_cast<float>(s.height), 0, 0,
                  static_cast<float>(s.width), static_cast<float>(s.height));
    if (s.scale < 1.0f) UseReducedLayout(c);
    return ShowDealtTable(c);
}

TEST(Screenshot, DealtTableAtBothScales)
{
    const Shot shots[] = {{"table-full.png", 1.0f, 1024, 768}, {"table-reduced.png", test::kReduced, 800, 600}};
    const QString dir = QStringLiteral(PEXADU_BUILD_DIR "/screenshots");
    ASSERT_TRUE(QDir().mkpath(dir));
    const bool artwork = QFile::exists(":/gif/3.gif");
    for (const Shot& s : shots) {
        test::TableClient t(s.scale, s.width, s.height);
        if (artwork) t.client.table.readResource = nullptr;
        Client& c = t.client;
        MainFormWindow& window = ShowDealtTableAt(c, s);
        const QImage shot = window.grab().toImage();
        EXPECT_EQ(shot.size(), QSize(s.width, s.height));
        EXPECT_TRUE(shot.save(dir + "/" + s.file)) << s.file;
    }
}

// The table and the frame are painted in bands of rows to keep Qt's helper threads asleep: every
// band height gives the pixels of one paint of the whole, for the whole window and for a changed
// rectangle that starts and ends inside pictures, labels and the frame's stretched edges.
TEST(Screenshot, PaintingInBandsGivesThePixelsOfOnePaint)
{
    if (!QFile::exists(":/gif/3.gif")) GTEST_SKIP() << "built without the artwork";
    test::TableClient t(1.0f, 1280, 1024);
    t.client.table.readResource = nullptr;
    Client& c = t.client;
    InitResourceTables(c);
    LayOutSeatsAndButtons(c);
    PlaceMainForm(c, 0, 0, 1040, 796, 8, 20, 1024, 768);
    PaintWindowFrame(c);
    MainFormWindow& window = ShowDealtTable(c);
    ASSERT_TRUE(Form(c).Frame.Painted);

    const auto paint = [&](const QRect& area, int rows) {
        QImage image(1040, 796, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        window.paintFrame(painter, area, rows);
        painter.translate(8, 20);
        window.surface()->paintArea(painter, area.translated(-8, -20).intersected(QRect(0, 0, 1024, 768)), rows);
        return image;
    };
    const QRect areas[] = {QRect(0, 0, 1040, 796), QRect(3, 11, 700, 501), QRect(0, 590, 1040, 206)};
    const auto check = [&](const char* table) {
        for (const QRect& area : areas) {
            const QImage whole = paint(area, 1 << 20);
            for (int rows : {kPaintBandRows, 7, 1})
                EXPECT_EQ(paint(area, rows), whole) << table << ": bands of " << rows << " rows in " << area.x() << ","
                                                    << area.y() << " " << area.width() << "x" << area.height();
        }
    };
    check("the green table");
    // A table picture smaller than the surface (the small background on a wide screen).
    Form(c).Pic1.Picture = Form(c).Pic1.Picture.copy(0, 0, 800, 600);
    check("a smaller table picture");
}


// The table as a plain painter draws it over `base`, clipped to `area`: the table's colour and
// picture, then every control in its stacking order, a stretched picture scaled straight to its
// rectangle, a label's background and its caption.
QImage PlainPaint(const MainFormModel& f, const QRegion& area, QImage base)
{
    QPainter p(&base);
    p.setClipRegion(area);
    p.fillRect(area.boundingRect(), QColor(0, 96, 48));
    if (!f.Pic1.Picture.isNull()) p.drawImage(0, 0, f.Pic1.Picture.image());
    for (const Control* c : f.Pic1.stacking()) {
        if (!c->Visible) continue;
        const QRect rect = ControlPixelRect(*c);
        if (c->kind == ControlKind::Image && !c->Picture.isNull()) {
            p.setClipRegion(area.intersected(rect));
            if (c->Stretch)
                p.drawImage(rect, c->Picture.image());
            else
                p.drawImage(rect.topLeft(), c->Picture.image());
        } else if (c->kind == ControlKind::Label) {
            p.setClipRegion(area.intersected(rect));
            if (!c->BackTransparent) p.fillRect(rect, c->BackColor);
            if (c->Caption.isEmpty()) continue;
            p.setClipRegion(area);
            QFont font(c->FontName);
            font.setFamilies({c->FontName, QStringLiteral("WenQuanYi Micro Hei")});
            font.setPixelSize(FontPixelSize(c->FontSize));
            font.setBold(c->FontBold);
            p.setFont(font);
            p.setPen(c->ForeColor);
            const int align = c->Alignment == TextAlign::Center ? Qt::AlignHCenter
                              : c->Alignment == TextAlign::Right ? Qt::AlignRight
                                                                 : Qt::AlignLeft;
            p.drawText(rect, Qt::TextWordWrap | Qt::AlignTop | align, c->Caption);
        }
        p.setClipRegion(area);
    }
    return base;
}

// What the surface widget paints over `base` when asked to repaint `area`, through its paint event.
QImage SurfacePaint(MainFormWindow& window, const QRegion& area, QImage base)
{
    // The region's corner goes to the same place of the image, so that the image is the surface.
    window.surface()->render(&base, area.boundingRect().topLeft(), area, {});
    return base;
}

// How many pixels of two images of the same size and format differ.
int DifferingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format()) return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// The region a move of `card` to (left, top) repaints: its old and its new place.
QRegion MoveTo(Control& card, float left, float top)
{
    QRegion region(ControlPixelRect(card));
    card.Left = left;
    card.Top = top;
    return region + ControlPixelRect(card);
}

// A dealt table painted as the window repaints it (the changed rectangles of a region, each picture
// as it is the first time and from a copy made ready after) has the pixels a plain painter gives,
// at both scales: the whole table twice,
// the eleven steps of a card sliding over the table and of one sliding out of the overlapping own
// hand (each step repainting the old and the new place, the cards under it cut at every edge),
// and the labels of the seats and the clock.
TEST(Screenshot, RepaintsGiveThePixelsOfAPlainPainter)
{
    if (!QFile::exists(":/gif/3.gif")) GTEST_SKIP() << "built without the artwork";
    const Shot shots[] = {{"full", 1.0f, 1024, 768}, {"reduced", test::kReduced, 800, 600}};
    for (const Shot& s : shots) {
        test::TableClient t(s.scale, s.width, s.height);
        t.client.table.readResource = nullptr;
        Client& c = t.client;
        MainFormWindow& window = ShowDealtTableAt(c, s);
        MainFormModel& f = Form(c);
        QImage base(s.width, s.height, QImage::Format_ARGB32_Premultiplied);
        base.fill(Qt::magenta);
        const auto expectSame = [&](const QRegion& area, const QString& what) {
            const QImage painted = SurfacePaint(window, area, base);
            const QImage plain = PlainPaint(f, area, base);
            EXPECT_EQ(DifferingPixels(painted, plain), 0) << s.file << ": " << what.toStdString();
            base = painted;
        };
        expectSame(QRect(0, 0, s.width, s.height), QStringLiteral("the whole table"));
        expectSame(QRect(0, 0, s.width, s.height), QStringLiteral("the whole table again"));

        // Seat 2's card on its way to the hearts column, and the own hand's sixth card to the
        // spades column, at the places the move gives them, fractions included.
        struct Slide {
            Control* card;
            Control* target;
        };
        const Slide slides[] = {{&f.cardImage2[0], &f.Dianpai1[7]}, {&f.cardImage0[5], &f.Dianpai0[8]}};
        for (const Slide& slide : slides) {
            const float x0 = std::round(slide.card->Left), y0 = std::round(slide.card->Top);
            const float x1 = std::round(slide.target->Left), y1 = std::round(slide.target->Top);
            for (int k = 0; k <= 10; ++k) {
                const QRegion step = MoveTo(*slide.card, static_cast<float>((x1 - x0) * k / 10.0 + x0),
                                            static_cast<float>((y1 - y0) * k / 10.0 + y0));
                expectSame(step, QStringLiteral("%1, step %2").arg(slide.card->name).arg(k));
            }
        }
        // A stretched card one pixel narrower and shorter than its picture's usual place.
        Control& narrow = f.cardImage1[0];
        ShowCardImage(c, 1, 0, CardPicCode(MakeCardCode(2, 9, 20)));
        narrow.Visible = true;
        f.Pic1.bringToFront(narrow);
        const QRegion before(ControlPixelRect(narrow));
        narrow.Width -= 1;
        narrow.Height -= 1;
        expectSame(before + ControlPixelRect(narrow), QStringLiteral("a narrower stretched card"));

        QRegion labels;
        for (int n = 0; n <= 3; ++n)
            for (const Control* label : {&f.Nid[n], &f.Cash[n], &f.Level[n]}) labels += ControlPixelRect(*label);
        labels += ControlPixelRect(f.Number);
        labels += ControlPixelRect(f.Location);
        f.Number.setCaption("7");
        expectSame(labels, QStringLiteral("the labels"));
    }
}

TEST(ReadyPictures, CopiesWhatIsDrawnASecondTimeOncePerPictureAndSizeAndNeverWhatIsDrawnAsItIs)
{
    ReadyPictures ready;
    QImage opaque(30, 20, QImage::Format_RGB32);
    opaque.fill(0xff336699);
    QImage premultiplied(30, 20, QImage::Format_ARGB32_Premultiplied);
    premultiplied.fill(0x80400000);
    for (int time = 1; time <= 2; ++time) {
        EXPECT_EQ(ready.get(opaque, QSize(30, 20)), &opaque) << time;
        EXPECT_EQ(ready.get(premultiplied, QSize(30, 20)), &premultiplied) << time;
        EXPECT_EQ(ready.get(QImage(), QSize(30, 20)), nullptr) << time;
        EXPECT_EQ(ready.get(opaque, QSize(0, 20)), nullptr) << time;
    }
    EXPECT_EQ(ready.kept(), 0u);

    // A picture with a transparent colour, as a GIF decodes: drawn as it is the first time, then
    // a premultiplied copy, found again.
    QImage gif(30, 20, QImage::Format_ARGB32);
    gif.fill(0x00ff0000);
    for (int x = 0; x < 30; ++x) gif.setPixel(x, 5, 0xff00ff00);
    EXPECT_EQ(ready.get(gif, QSize(30, 20)), nullptr);
    EXPECT_EQ(ready.kept(), 0u);
    const QImage* copy = ready.get(gif, QSize(30, 20));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(copy->pixel(3, 5), 0xff00ff00u);
    EXPECT_EQ(copy->pixel(3, 6), 0x00000000u);
    EXPECT_EQ(ready.get(gif, QSize(30, 20)), copy);
    EXPECT_EQ(ready.kept(), 1u);

    // Scaled to another size: a copy of its own, the pixels of a scaled draw.
    EXPECT_EQ(ready.get(opaque, QSize(60, 10)), nullptr);
    const QImage* scaled = ready.get(opaque, QSize(60, 10));
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->size(), QSize(60, 10));
    EXPECT_EQ(scaled->pixel(59, 9), 0xff336699u);
    EXPECT_EQ(ready.kept(), 2u);

    // Changed pixels are another picture.
    gif.setPixel(0, 0, 0xff0000ff);
    EXPECT_EQ(ready.get(gif, QSize(30, 20)), nullptr);
    const QImage* changed = ready.get(gif, QSize(30, 20));
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->pixel(0, 0), 0xff0000ffu);
    EXPECT_EQ(ready.kept(), 3u);
}

}  // namespace
}  // namespace pexadu
