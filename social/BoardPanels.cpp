/*
 * Shows the score board and the hero board as child widgets of the main form's window and hands
 * their mouse events to the boards' own handlers. The widgets keep no board state: each paint
 * reads text, pictures, selection and opacity afresh from the models reached through the client.
 * RefreshBoardPanels carries a model's position, visibility and front order over to its widget and
 * asks for a repaint. Painting and hit-testing share the same rectangles and row height, so a
 * click finds the line drawn under it.
 */
#include "social/BoardPanels.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "client/Client.h"
#include "gifcontrol/StillGif.h"
#include "resources/Resources.h"
#include "social/HeroBoard.h"
#include "social/ScoreBoard.h"
#include "social/SocialState.h"
#include "table/Form.h"
#include "table/MainFormWindow.h"

namespace pexadu {
namespace {

const QColor kListBack(255, 192, 128);
const QColor kNameColour(255, 255, 128);

// The game's colour values keep red in the low byte.
QColor FromColourValue(std::int32_t value)
{
    // Unsigned, so that the shifts bring in no sign bits. 0x0080FF gives red 255, green 128, blue
    // 0; the top byte is ignored.
    const auto v = static_cast<std::uint32_t>(value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QFont BoldSong(float points)
{
    QFont font(QStringLiteral("宋体"));
    // Qt takes the second family where the first is not installed.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(FontPixelSize(points));
    font.setBold(true);
    return font;
}

QRectF Rect(const BoardRect& r) { return QRectF(r.left, r.top, r.width, r.height); }

// PaintList and RowAt both step by this height, so a list must be given the same point size in
// both or clicks land on the wrong row.
int RowHeight(float points) { return FontPixelSize(points) + 3; }

void PaintList(QPainter& p, const BoardRect& r, const BoardList& list, float points)
{
    p.fillRect(Rect(r), kListBack);
    p.setFont(BoldSong(points));
    const int h = RowHeight(points);
    // Whole rows only: a list 100 pixels high with rows of 17 shows 5, and the 15 pixels left over
    // stay plain background.
    const int rows = int(r.height) / h;
    for (int i = 0; i < rows && list.TopIndex + i < list.count(); ++i) {
        const int row = list.TopIndex + i;
        const QRectF line(r.left, r.top + i * h, r.width, h);
        if (row == list.ListIndex) p.fillRect(line, QColor(0, 0, 128));
        p.setPen(row == list.ListIndex ? QColor(Qt::white) : FromColourValue(list.ForeColor));
        p.drawText(line.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   list.Items[static_cast<std::size_t>(row)]);
    }
}

void PaintLabel(QPainter& p, const BoardRect& r, const QString& text, const QColor& colour, float points)
{
    p.setFont(BoldSong(points));
    p.setPen(colour);
    p.drawText(Rect(r), Qt::AlignLeft | Qt::AlignVCenter, text);
}

// The caller has checked that the point lies inside r, so the offset is not negative. With rows of
// 17 pixels and TopIndex 3, a click 40 pixels below the top gives 3 + 2 = row 5, or -1 if the list
// holds only five lines.
int RowAt(const BoardRect& r, const BoardList& list, float points, float y)
{
    const int row = list.TopIndex + int((y - r.top) / float(RowHeight(points)));
    return row < list.count() ? row : -1;
}

class ScorePanel : public QWidget {
public:
    ScorePanel(Client& client, QWidget* parent) : QWidget(parent), client_(client)
    {
        // Read once here, so that a repaint does not decode the file again.
        background_ = gif::readStillGifFile(pictureResourcePath(QStringLiteral("score-board")));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        ScoreBoardModel& b = ScoreBoard(client_);
        QPainter p(this);
        // Alpha runs to 255 for opaque; 51 would give 0.2. Set before the first drawing call, it
        // fades the background, pictures and text alike.
        p.setOpacity(b.Alpha / 255.0);
        p.drawImage(QPoint(0, 0), background_);
        for (std::size_t s = 0; s < 4; ++s) {
            if (!b.Tou[s].Picture.isNull()) p.drawImage(Rect(score::kTou[s]), b.Tou[s].Picture);
            PaintLabel(p, score::kId[s], b.ID[s], kNameColour, 10.5f);
        }
        for (std::size_t i = 0; i < 8; ++i) PaintList(p, score::kState[i], b.State[i], 9.0f);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // Any button but the left is reported as the right one.
        ScoreMouseDown(client_, e->button() == Qt::LeftButton ? kLeftButton : kRightButton, float(e->position().x()),
                       float(e->position().y()));
    }
    // Mouse tracking is left at Qt's default, off, so moves arrive only while a button is held:
    // this is the drag between press and release.
    void mouseMoveEvent(QMouseEvent* e) override
    {
        ScoreMouseMove(client_, float(e->position().x()), float(e->position().y()));
    }
    void mouseReleaseEvent(QMouseEvent*) override { ScoreMouseUp(client_); }

private:
    Client& client_;
    QImage background_;
};

class HeroPanel : public QWidget {
public:
    HeroPanel(Client& client, QWidget* parent) : QWidget(parent), client_(client)
    {
        background_ = gif::readStillGifFile(pictureResourcePath(QStringLiteral("hero-board")));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        HeroBoardModel& b = HeroBoard(client_);
        QPainter p(this);
        p.setOpacity(b.Alpha / 255.0);
        p.drawImage(QPoint(0, 0), background_);
        PaintLabel(p, hero::kLabel1, QStringLiteral("局 数"), kNameColour, 10.5f);
        PaintList(p, hero::kNum, b.Num, 10.5f);
        for (std::size_t s = 0; s < 4; ++s) {
            // A seat without a picture leaves the background showing, but its name, grades and
            // score are still drawn.
            if (!b.Tou[s].Picture.isNull()) p.drawImage(Rect(hero::kTou[s]), b.Tou[s].Picture);
            PaintLabel(p, hero::kId[s], b.ID[s], kNameColour, 10.5f);
            PaintList(p, hero::kGrade[s], b.Grade[s], 10.5f);
            PaintLabel(p, hero::kSunScore[s], b.sunScore[s], Qt::red, 12.0f);
        }
        PaintLabel(p, hero::kLabel2, QStringLiteral("输赢总分："), Qt::red, 12.0f);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        const auto x = float(e->position().x());
        const auto y = float(e->position().y());
        if (e->button() != Qt::LeftButton) return;
        // Tested first and left at once, so a click that closes the board never reaches the lists
        // as well.
        if (hero::kClose.contains(x, y)) {
            HeroCloseClick(client_);
            return;
        }
        HeroBoardModel& b = HeroBoard(client_);
        // A click below the last line still goes to the handler, with row -1.
        if (hero::kNum.contains(x, y)) HeroNumClick(client_, RowAt(hero::kNum, b.Num, 10.5f, y));
        for (int k = 0; k < 4; ++k) {
            const BoardRect& r = hero::kGrade[static_cast<std::size_t>(k)];
            if (r.contains(x, y)) HeroGradeClick(client_, k, RowAt(r, b.Grade[static_cast<std::size_t>(k)], 10.5f, y));
        }
    }
    // Qt sends this in place of the second press, so the first press has already gone through
    // mousePressEvent as a single click. The handler gets -1 for the Num list and 0 to 3 for a
    // Grade column.
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        const auto x = float(e->position().x());
        const auto y = float(e->position().y());
        if (hero::kNum.contains(x, y)) HeroDoubleClick(client_, -1);
        for (int k = 0; k < 4; ++k)
            if (hero::kGrade[static_cast<std::size_t>(k)].contains(x, y)) HeroDoubleClick(client_, k);
    }

private:
    Client& client_;
    QImage background_;
};

}  // namespace

// The main window owns the panels as their parent. These pointers turn null when it deletes them,
// so a later refresh makes new panels instead of touching dead ones.
class BoardPanels {
public:
    QPointer<QWidget> score;
    QPointer<QWidget> hero;
};

namespace {

// Board and form positions share one coordinate system, while a child widget is placed relative to
// its parent: a board at 300 on a form at 120 goes to 180. The update is needed even when nothing
// moved, since the model's text or selection may have changed.
void Place(QWidget* panel, const MainFormModel& f, float left, float top, float w, float h, bool visible)
{
    panel->setGeometry(int(left - f.Left), int(top - f.Top), int(w), int(h));
    panel->setVisible(visible);
    panel->update();
}

}  // namespace

void RefreshBoardPanels(Client& client)
{
    MainFormModel& f = Form(client);
    // Without a window there is no parent for the panels, so nothing is made.
    if (!f.window) return;
    auto& panels = client.social.panels;
    if (!panels) panels = std::make_shared<BoardPanels>();
    // A panel is made when its board is first shown: the boards change at every login and seat
    // long before anyone looks at them.
    if (client.social.Score) {
        const ScoreBoardModel& b = *client.social.Score;
        if (!panels->score && b.Visible) panels->score = new ScorePanel(client, f.window.get());
        // A panel once made is placed even when its board is not visible, since this call is also
        // what hides it.
        if (panels->score) Place(panels->score, f, b.Left, b.Top, kScoreWidth, kScoreHeight, b.Visible);
    }
    if (client.social.Hero) {
        const HeroBoardModel& b = *client.social.Hero;
        if (!panels->hero && b.Visible) panels->hero = new HeroPanel(client, f.window.get());
        if (panels->hero) Place(panels->hero, f, b.Left, b.Top, kHeroWidth, kHeroHeight, b.Visible);
    }
    // The board brought to the front last lies on top.
    const bool scoreOnTop = !client.social.Hero ||
                            (client.social.Score && client.social.Score->FrontOrder > client.social.Hero->FrontOrder);
    // With FrontOrder 4 for the score board and 7 for the hero board, the score panel is the lower
    // one. Either pointer may be null while its panel has not been made.
    QWidget* lower = scoreOnTop ? panels->hero.data() : panels->score.data();
    QWidget* upper = scoreOnTop ? panels->score.data() : panels->hero.data();
    // Each raise lifts a widget above all its siblings, so the upper one has to come second.
    if (lower) lower->raise();
    if (upper) upper->raise();
}

}  // namespace pexadu
