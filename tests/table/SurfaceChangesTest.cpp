// What the table window repaints after a change of the control model: the old and the new place of
// a control that changed what the painter draws from it, nothing for a change the painter does not
// see, the whole surface for a new table picture; and a window that follows the model on a turn of
// the loop without a timer of its own.
#include <gtest/gtest.h>

#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

#include "TableTestSupport.h"
#include "table/Form.h"
#include "table/MainFormModel.h"
#include "table/MainFormWindow.h"
#include "table/TableSurfaceChanges.h"

namespace pexadu {
namespace {

QImage Filled(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// A small table: two overlapping pictures, a label, a hidden picture, a list box and an array.
struct Table {
    Surface surface;
    Control a, b, label, hidden, list;
    std::unique_ptr<ControlArray> marks;

    Table()
    {
        surface.Width = 200;
        surface.Height = 100;
        surface.Picture = Filled(200, 100, 0xff006030);
        a.setPicture(Filled(20, 20, 0xffff0000));
        a.Left = 10, a.Top = 10;
        b.setPicture(Filled(20, 20, 0xff00ff00));
        b.Left = 20, b.Top = 20;
        label.kind = ControlKind::Label;
        label.Left = 50, label.Top = 50, label.Width = 40, label.Height = 10;
        label.Caption = QStringLiteral("8");
        hidden.setPicture(Filled(5, 5, 0xff0000ff));
        hidden.Left = 150, hidden.Top = 5;
        hidden.Visible = false;
        list.kind = ControlKind::ListBox;
        list.Left = 100, list.Top = 60, list.Width = 50, list.Height = 20;
        for (Control* c : {&a, &b, &label, &hidden, &list}) surface.add(*c);
        Control design;
        design.setPicture(Filled(4, 4, 0xffffffff));
        design.Left = 180, design.Top = 80;
        marks = std::make_unique<ControlArray>(surface, design);
    }
};

struct Case {
    const char* what;
    std::function<void(Table&)> change;
    std::vector<QRect> expected;  // the region to repaint is exactly their union
};

// Makes the case's change and checks that the tracker reports exactly its region, once.
void ExpectSeenOnce(SurfaceChanges& changes, Table& t, const Case& c)
{
    c.change(t);
    QRegion expected;
    for (const QRect& r : c.expected) expected += r;
    EXPECT_EQ(changes.collect(t.surface), expected) << c.what;
    EXPECT_FALSE(changes.wholeChanged()) << c.what;
    EXPECT_TRUE(changes.collect(t.surface).isEmpty()) << c.what << ": seen once, reported once";
}

TEST(SurfaceChanges, RepaintsTheOldAndNewPlacesOfWhatChangedAndNothingElse)
{
    const QRect A(10, 10, 20, 20), B(20, 20, 20, 20), L(50, 50, 40, 10), H(150, 5, 5, 5), M(180, 80, 4, 4);
    const Case cases[] = {
        {"nothing", [](Table&) {}, {}},
        {"a picture moved", [](Table& t) { t.a.Left = 100; }, {A, QRect(100, 10, 20, 20)}},
        {"a move inside the same pixel", [](Table& t) { t.a.Left = 10.3f; }, {}},
        {"a move across a half pixel", [](Table& t) { t.a.Left = 10.6f; }, {A, QRect(11, 10, 20, 20)}},
        {"a new picture of the same size", [](Table& t) { t.a.setPicture(Filled(20, 20, 0xff00ffff)); }, {A}},
        {"the same picture assigned again", [](Table& t) { t.a.Picture = QImage(t.a.Picture); }, {}},
        {"a picture painted in place",
         [](Table& t) {
             QPainter p(&t.a.Picture.edit());
             p.fillRect(0, 0, 2, 2, Qt::black);
         },
         {A}},
        {"a picture that starts stretching", [](Table& t) { t.a.Stretch = true; }, {A}},
        {"a smaller picture", [](Table& t) { t.b.setPicture(Filled(10, 10, 0xff000000)); }, {B}},
        {"a caption", [](Table& t) { t.label.Caption = QStringLiteral("7"); }, {L}},
        {"the same caption in a new string", [](Table& t) { t.label.Caption = QString::number(8); }, {}},
        {"a colour", [](Table& t) { t.label.ForeColor = Qt::yellow; }, {L}},
        {"a font size", [](Table& t) { t.label.FontSize = 12; }, {L}},
        {"a label's background made opaque", [](Table& t) { t.label.BackTransparent = false; }, {L}},
        {"a hidden picture shown", [](Table& t) { t.hidden.Visible = true; }, {H}},
        {"a picture hidden", [](Table& t) { t.a.Visible = false; }, {A}},
        {"a hidden picture moved and changed",
         [](Table& t) {
             t.hidden.Left = 0;
             t.hidden.setPicture(Filled(6, 6, 0xff123456));
         },
         {}},
        {"a list box's lines (a real widget)", [](Table& t) { t.list.Items.push_back(QStringLiteral("x")); }, {}},
        {"enabled and tooltip (not painted)",
         [](Table& t) {
             t.a.Enabled = false;
             t.a.ToolTip = QStringLiteral("tip");
         },
         {}},
        {"brought to the front", [](Table& t) { t.surface.bringToFront(t.a); }, {A}},
        {"sent to the back", [](Table& t) { t.surface.sendToBack(t.b); }, {B}},
        {"two brought to the front in turn",
         [](Table& t) {
             t.surface.bringToFront(t.a);
             t.surface.bringToFront(t.label);
         },
         {A, L}},
        {"a new element, hidden as created", [](Table& t) { t.marks->create(); }, {}},
        {"a new element shown elsewhere",
         [](Table& t) {
             Control& m = t.marks->create();
             m.Left = 0, m.Top = 90;
             m.Visible = true;
         },
         {QRect(0, 90, 4, 4)}},
        {"an element moved", [](Table& t) { (*t.marks)[0].Top = 0; }, {M, QRect(180, 0, 4, 4)}},
        {"a picture taken away", [](Table& t) { t.a.Picture = QImage(); }, {A}},
        {"a label moved", [](Table& t) { t.label.Top = 60; }, {L, QRect(50, 60, 40, 10)}},
        {"a label hidden", [](Table& t) { t.label.Visible = false; }, {L}},
        {"a font name", [](Table& t) { t.label.FontName = QStringLiteral("黑体"); }, {L}},
        {"the same font name in a new string", [](Table& t) { t.label.FontName = QString::fromUtf8("宋体"); }, {}},
        {"a bold font", [](Table& t) { t.label.FontBold = true; }, {L}},
        {"an alignment", [](Table& t) { t.label.Alignment = TextAlign::Right; }, {L}},
        {"a caption as long as the last", [](Table& t) { t.label.Caption = QStringLiteral("9"); }, {L}},
        {"an empty caption", [](Table& t) { t.label.Caption.clear(); }, {L}},
        {"the background of a see-through label (not painted)", [](Table& t) { t.label.BackColor = Qt::red; }, {}},
        {"the background of an opaque label",
         [](Table& t) {
             t.label.BackTransparent = false;
             t.label.BackColor = Qt::red;
         },
         {L}},
        {"a picture shown then hidden again", [](Table& t) {
             t.hidden.Visible = true;
             t.hidden.Visible = false;
         }, {}},
    };
    for (const Case& c : cases) {
        Table t;
        SurfaceChanges changes;
        const QRegion first = changes.collect(t.surface);
        EXPECT_TRUE(changes.wholeChanged()) << c.what;
        EXPECT_EQ(first, QRegion(0, 0, 200, 100)) << c.what;
        ExpectSeenOnce(changes, t, c);
    }
}

// One tracker over a run of changes, each looked at before the next: what it keeps of a control
// after a change, after a change of the stacking order and after elements come and go must be
// what the control became, so that the next change of it is seen too.
TEST(SurfaceChanges, EveryChangeOfARunIsSeenOnce)
{
    const QRect A(10, 10, 20, 20), B(20, 20, 20, 20), L(50, 50, 40, 10), H(150, 5, 5, 5), M(180, 80, 4, 4);
    Table t;
    SurfaceChanges changes;
    changes.collect(t.surface);
    const Case steps[] = {
        {"a picture moved", [](Table& t) { t.a.Left = 100; }, {A, QRect(100, 10, 20, 20)}},
        {"moved back", [](Table& t) { t.a.Left = 10; }, {A, QRect(100, 10, 20, 20)}},
        {"a caption", [](Table& t) { t.label.Caption = QStringLiteral("7"); }, {L}},
        {"the same caption in a new string", [](Table& t) { t.label.Caption = QString::number(7); }, {}},
        {"the caption of before", [](Table& t) { t.label.Caption = QStringLiteral("8"); }, {L}},
        {"brought to the front", [](Table& t) { t.surface.bringToFront(t.a); }, {A}},
        {"then moved", [](Table& t) { t.a.Top = 0; }, {A, QRect(10, 0, 20, 20)}},
        {"a caption after the reorder", [](Table& t) { t.label.Caption = QStringLiteral("6"); }, {L}},
        {"a colour after the reorder", [](Table& t) { t.label.ForeColor = Qt::yellow; }, {L}},
        {"a hidden picture shown", [](Table& t) { t.hidden.Visible = true; }, {H}},
        {"and painted in place",
         [](Table& t) {
             QPainter p(&t.hidden.Picture.edit());
             p.fillRect(0, 0, 1, 1, Qt::black);
         },
         {H}},
        {"new elements shown",
         [](Table& t) {
             t.marks->createUpTo(2);
             for (int i = 1; i <= 2; ++i) {
                 (*t.marks)[i].Left = static_cast<float>(10 * i);
                 (*t.marks)[i].Top = 90;
                 (*t.marks)[i].Visible = true;
             }
         },
         {QRect(10, 90, 4, 4), QRect(20, 90, 4, 4)}},
        {"an element moved", [](Table& t) { (*t.marks)[2].Left = 30; }, {QRect(20, 90, 4, 4), QRect(30, 90, 4, 4)}},
        {"elements destroyed", [](Table& t) { t.marks->destroyFrom(1); }, {QRect(10, 90, 4, 4), QRect(30, 90, 4, 4)}},
        {"the first element moved", [](Table& t) { (*t.marks)[0].Left = 0; }, {M, QRect(0, 80, 4, 4)}},
        {"a picture sent to the back and changed",
         [](Table& t) {
             t.surface.sendToBack(t.b);
             t.b.setPicture(Filled(20, 20, 0xff0000ff));
         },
         {B}},
        {"then its stretch", [](Table& t) { t.b.Stretch = true; }, {B}},
        {"nothing", [](Table&) {}, {}},
    };
    for (const Case& step : steps) ExpectSeenOnce(changes, t, step);
}

// The look right after a change of the stacking order compares each control with what it was
// itself, not with what the control that stood at its place in the old order was: here the
// picture that now stands first takes the very values of the one that stood first before.
TEST(SurfaceChanges, AChangeRightAfterAReorderIsSeen)
{
    Table t;
    SurfaceChanges changes;
    changes.collect(t.surface);
    t.surface.bringToFront(t.a);
    EXPECT_EQ(changes.collect(t.surface), QRegion(10, 10, 20, 20));
    t.b.Picture = t.a.Picture;
    t.b.Left = t.a.Left;
    t.b.Top = t.a.Top;
    QRegion expected(20, 20, 20, 20);
    expected += QRect(10, 10, 20, 20);
    EXPECT_EQ(changes.collect(t.surface), expected);
}

// A tracker that looked at one surface and is then shown another of the same picture, size and
// number of stacking changes takes the other's controls as seen, not the first's: a later change
// of the other's stacking order repaints only what moved in it.
TEST(SurfaceChanges, AnotherSurfaceIsNotTakenForTheOneSeen)
{
    Table first;
    Table second;
    second.surface.Picture = first.surface.Picture;
    second.a.Left = 100;
    ASSERT_EQ(first.surface.stackingChanges(), second.surface.stackingChanges());
    SurfaceChanges changes;
    changes.collect(first.surface);
    const QRegion region = changes.collect(second.surface);
    EXPECT_FALSE(changes.wholeChanged());
    EXPECT_TRUE(region.contains(QRect(100, 10, 20, 20)));
    EXPECT_TRUE(changes.collect(second.surface).isEmpty());
    second.surface.bringToFront(second.a);
    EXPECT_EQ(changes.collect(second.surface), QRegion(100, 10, 20, 20));
    second.label.Caption = QStringLiteral("5");
    EXPECT_EQ(changes.collect(second.surface), QRegion(50, 50, 40, 10));
}

TEST(SurfaceChanges, ANewTablePictureOrSizeRepaintsEverything)
{
    const std::pair<const char*, std::function<void(Table&)>> cases[] = {
        {"new picture", [](Table& t) { t.surface.Picture = Filled(200, 100, 0xff000080); }},
        {"painted in place", [](Table& t) { QPainter(&t.surface.Picture.edit()).fillRect(0, 0, 1, 1, Qt::red); }},
        {"new size", [](Table& t) { t.surface.Width = 160; }},
    };
    for (const auto& [what, change] : cases) {
        Table t;
        SurfaceChanges changes;
        changes.collect(t.surface);
        change(t);
        const QRegion region = changes.collect(t.surface);
        EXPECT_TRUE(changes.wholeChanged()) << what;
        EXPECT_EQ(region.boundingRect().topLeft(), QPoint(0, 0)) << what;
        EXPECT_TRUE(changes.collect(t.surface).isEmpty()) << what;
    }
}

TEST(SurfaceChanges, AcceptTakesThePresentStateAsSeen)
{
    Table t;
    SurfaceChanges changes;
    changes.accept(t.surface);
    t.a.Left = 50;
    changes.accept(t.surface);
    EXPECT_TRUE(changes.collect(t.surface).isEmpty());
    EXPECT_FALSE(changes.wholeChanged());
}

// Runs the loop until it is about to wait, once.
void TurnTheLoop()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(MainFormWindow, FollowsTheModelOnATurnOfTheLoop)
{
    test::TableClient t;
    MainFormModel& f = Form(t.client);
    MainFormWindow& window = CreateMainFormWindow(t.client);
    f.Chat.Caption = QStringLiteral("你好");
    f.Chat.Enabled = false;
    f.Caption = QStringLiteral("table 5");
    TurnTheLoop();
    EXPECT_EQ(window.chat()->text(), QStringLiteral("你好"));
    EXPECT_FALSE(window.chat()->isEnabled());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("table 5"));
    // A model that did not change leaves the widgets alone.
    window.chat()->setEnabled(true);
    TurnTheLoop();
    EXPECT_TRUE(window.chat()->isEnabled());
    f.Chat.Caption.clear();
    TurnTheLoop();
    EXPECT_TRUE(window.chat()->text().isEmpty());
}

// What follows the table after the window (the page views) runs after each turn that brought a
// change on screen, whether of a child, the surface or the frame, and not on an idle turn.
TEST(MainFormWindow, RunsTheHookAfterEachFollowedChangeOnly)
{
    test::TableClient t;
    MainFormModel& f = Form(t.client);
    MainFormWindow& window = CreateMainFormWindow(t.client);
    int runs = 0;
    window.afterSync = [&runs] { ++runs; };
    TurnTheLoop();
    runs = 0;
    TurnTheLoop();
    EXPECT_EQ(runs, 0) << "an idle turn";
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"chat box text", [&] { f.Chat.Caption = QStringLiteral("hi"); }},
        {"list box line", [&] { f.Sysmsg[0].Items.push_back(QStringLiteral("line")); }},
        {"window place", [&] { f.Left += 7; }},
        {"frame painted", [&] { f.Frame.Painted = true; }},
        {"close button look", [&] { f.Frame.ImgClose.picture = CaptionPicture::Hover; }},
        {"minimise button place", [&] { f.Frame.ImgMin.rect.translate(3, 0); }},
    };
    for (const auto& [what, change] : changes) {
        change();
        TurnTheLoop();
        EXPECT_EQ(runs, 1) << what;
        TurnTheLoop();
        EXPECT_EQ(runs, 1) << what << ", then idle";
        runs = 0;
    }
    window.syncNow();
    EXPECT_EQ(runs, 1) << "a whole synchronisation";
}

// The window, the table surface, the list boxes and the chat box are placed at the pixels their
// model values round to: a move inside the same pixel sets nothing and runs nothing after it,
// and moves that add up past half a pixel place the widget anew.
TEST(MainFormWindow, ChildrenFollowTheirPlacesToThePixel)
{
    test::TableClient t;
    MainFormModel& f = Form(t.client);
    f.Width = 1040;
    f.Height = 796;
    f.Sysmsg[0].Visible = true;
    f.Chat.Visible = true;
    MainFormWindow& window = CreateMainFormWindow(t.client);
    int runs = 0;
    window.afterSync = [&runs] { ++runs; };
    TurnTheLoop();
    const QRect chat = window.chat()->geometry();
    const QRect list = window.sysmsg(0)->geometry();
    const QRect surface = window.surface()->geometry();
    const QSize size = window.size();
    struct Step {
        const char* what;
        std::function<void()> change;
        QPoint chatMoved, listMoved, surfaceMoved, grown;
        int runs;
    };
    const Step steps[] = {
        {"the chat box inside its pixel", [&] { f.Chat.Left += 0.3f; }, {}, {}, {}, {}, 0},
        {"and on past half a pixel", [&] { f.Chat.Left += 0.3f; }, {1, 0}, {}, {}, {}, 1},
        {"a list box down", [&] { f.Sysmsg[0].Top += 4; }, {1, 0}, {0, 4}, {}, {}, 1},
        {"a list box inside its pixel", [&] { f.Sysmsg[0].Height += 0.2f; }, {1, 0}, {0, 4}, {}, {}, 0},
        {"the surface", [&] { f.Pic1Left += 3; }, {1, 0}, {0, 4}, {3, 0}, {}, 1},
        {"the window inside its pixel", [&] { f.Width += 0.4f; }, {1, 0}, {0, 4}, {3, 0}, {}, 0},
        {"the window wider", [&] { f.Width += 2; }, {1, 0}, {0, 4}, {3, 0}, {2, 0}, 1},
    };
    for (const Step& step : steps) {
        runs = 0;
        step.change();
        TurnTheLoop();
        EXPECT_EQ(window.chat()->geometry(), chat.translated(step.chatMoved)) << step.what;
        EXPECT_EQ(window.sysmsg(0)->geometry(), list.translated(step.listMoved)) << step.what;
        EXPECT_EQ(window.surface()->geometry(), surface.translated(step.surfaceMoved)) << step.what;
        EXPECT_EQ(window.size(), size + QSize(step.grown.x(), step.grown.y())) << step.what;
        EXPECT_EQ(runs, step.runs) << step.what;
    }
}

// Counts the repolishes (a style sheet set) and the font changes of a widget.
struct StyleCount : QObject {
    int styles = 0, fonts = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange) ++styles;
        if (event->type() == QEvent::FontChange) ++fonts;
        return false;
    }
};

// A whole synchronisation (start-up makes two) sets the list boxes' and the chat box's fonts and
// colours only where the model changed them: an unchanged style sheet is not set again.
TEST(MainFormWindow, AWholeSynchronisationRestylesOnlyWhatChanged)
{
    test::TableClient t;
    MainFormModel& f = Form(t.client);
    MainFormWindow& window = CreateMainFormWindow(t.client);
    StyleCount list, chat;
    window.sysmsg(0)->installEventFilter(&list);
    window.chat()->installEventFilter(&chat);
    window.syncNow();
    EXPECT_EQ(list.styles + list.fonts + chat.styles + chat.fonts, 0);
    const QString sheet = window.sysmsg(0)->styleSheet();
    EXPECT_TRUE(sheet.contains(QStringLiteral("color: #000000"))) << sheet.toStdString();

    f.Sysmsg[0].ForeColor = QColor(255, 255, 0);
    f.Chat.FontSize = 15;
    window.syncNow();
    EXPECT_GE(list.styles, 1);
    EXPECT_EQ(chat.styles, 0);
    EXPECT_GE(chat.fonts, 1);
    EXPECT_TRUE(window.sysmsg(0)->styleSheet().contains(QStringLiteral("color: #ffff00")));
    EXPECT_EQ(window.chat()->font().pixelSize(), 20);
    EXPECT_EQ(window.sysmsg(1)->styleSheet(), sheet);
}

}  // namespace
}  // namespace pexadu
