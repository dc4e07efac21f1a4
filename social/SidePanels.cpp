/*
 * Shows the chat history, the illegal-play notice and the give confirmation as child widgets of
 * the table window. RefreshSidePanels carries model state to the widgets, while left clicks and
 * the chat panel's keys go the other way, to the model functions, in widget pixels. The widgets
 * keep no copy of the state: each paintEvent reads the model again.
 */
#include "social/SidePanels.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "client/Client.h"
#include "resources/Resources.h"
#include "social/ChuPai.h"
#include "social/GiveConfirm.h"
#include "social/PicturePanel.h"
#include "social/SocialState.h"
#include "social/Talk.h"
#include "table/Form.h"
#include "table/MainFormWindow.h"

namespace pexadu {
namespace {

QRectF Rect(const BoardRect& r) { return QRectF(r.left, r.top, r.width, r.height); }

QFont Song(int pixels, bool bold)
{
    QFont font(QStringLiteral("宋体"));
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

class TalkPanel : public PicturePanel {
public:
    TalkPanel(Client& client, QWidget* parent) : PicturePanel(client, parent, "chat-history")
    {
        // Key presses reach a widget only while it has the focus, and a click on the panel gives
        // it that.
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const TalkModel& t = TalkWindow(client_);
        QPainter p(this);
        paintBackground(p, t.Alpha);
        const QRectF list = Rect(talk::kText1);
        // The opacity set by paintBackground still applies, so the white field and the text are as
        // translucent as the picture.
        p.fillRect(list, Qt::white);
        p.setFont(Song(FontPixelSize(9.0f), false));
        p.setPen(Qt::black);
        // The division is cut to whole rows, so a row that would stick out at the bottom is not
        // drawn.
        const int rows = int(talk::kText1.height / kTalkRowHeight);
        // The second test ends the loop at the last item: with TopIndex 10 and 12 items, two rows
        // are drawn and the rest stays white.
        for (int i = 0; i < rows && t.Text1.TopIndex + i < t.Text1.count(); ++i) {
            const QRectF line(list.left() + 2, list.top() + i * kTalkRowHeight, list.width() - 2, kTalkRowHeight);
            p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                       t.Text1.Items[static_cast<std::size_t>(t.Text1.TopIndex + i)]);
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // The base class, which would ignore the event, is not called, so presses of the other
        // buttons also stop here and do not pass on to the table window.
        if (e->button() == Qt::LeftButton) TalkMouseDown(client_, float(e->position().x()), float(e->position().y()));
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // The game numbers keys as the desktop does: Alt 18, the letter c 67.
        if (e->key() == Qt::Key_Alt)
            TalkKeyDown(client_, kKeyAlt);
        else if (e->key() == Qt::Key_C)
            TalkKeyDown(client_, kKeyC);
        else
            TalkKeyDown(client_, 0);
    }
};

class ChuPaiPanel : public PicturePanel {
public:
    ChuPaiPanel(Client& client, QWidget* parent) : PicturePanel(client, parent, "illegal-play") {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ChuPaiModel& n = ChuPaiWindow(client_);
        QPainter p(this);
        paintBackground(p, n.Alpha);
        p.setFont(Song(FontPixelSize(13.5f), true));
        p.setPen(Qt::yellow);
        p.drawText(Rect(chupai::kLabel2), Qt::AlignLeft | Qt::AlignVCenter, n.Label2);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            ChuPaiMouseDown(client_, float(e->position().x()), float(e->position().y()));
    }
};

class GivePanel : public PicturePanel {
public:
    GivePanel(Client& client, QWidget* parent) : PicturePanel(client, parent, "give-confirm") {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const GiveConfirmModel* g = GiveConfirmation(client_);
        // The model exists only while the confirmation is open, so a repaint arriving after it
        // closed finds none.
        if (!g) return;
        QPainter p(this);
        paintBackground(p, g->Alpha);
        // A button without a picture is skipped; otherwise the picture is scaled to the control's
        // rectangle.
        for (const Control* c : {&g->ImgOK, &g->imgCancel})
            if (!c->Picture.isNull()) p.drawImage(QRectF(c->Left, c->Top, c->Width, c->Height), c->Picture);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // The click may close the confirmation; this panel stays and is only hidden.
        if (e->button() == Qt::LeftButton) GiveMouseDown(client_, float(e->position().x()), float(e->position().y()));
    }
};

void Place(QWidget* panel, const MainFormModel& f, const SideWindow& w, float width, float height)
{
    // Screen position minus the table's own position gives the place inside the parent, with
    // fractions cut off.
    panel->setGeometry(int(w.Left - f.Left), int(w.Top - f.Top), int(width), int(height));
    panel->setVisible(w.Visible);
    // Unlike a topmost window, an ordinary one keeps its place in the stack, so a refresh does not
    // lift it over its siblings.
    if (w.Visible && w.Topmost) panel->raise();
    panel->update();
}

}  // namespace

class SidePanels {
public:
    // These turn null by themselves when the table window deletes its children, and the next
    // refresh can then make new panels.
    QPointer<QWidget> talk;
    QPointer<QWidget> chuPai;
    QPointer<QWidget> give;
};

void RefreshSidePanels(Client& client)
{
    MainFormModel& f = Form(client);
    if (!f.window) return;
    auto& panels = client.social.sidePanels;
    if (!panels) panels = std::make_shared<SidePanels>();
    // The order below also decides the stacking: among visible topmost windows, the give
    // confirmation is raised last and ends up above the notice, and the notice above the chat
    // history.
    QWidget* parent = f.window.get();
    // A panel is made when its window is first shown, not when its model is first touched.
    if (client.social.Talk) {
        if (!panels->talk && client.social.Talk->Visible) panels->talk = new TalkPanel(client, parent);
        if (panels->talk) Place(panels->talk, f, *client.social.Talk, kTalkWidth, kTalkHeight);
    }
    if (client.social.ChuPai) {
        if (!panels->chuPai && client.social.ChuPai->Visible) panels->chuPai = new ChuPaiPanel(client, parent);
        if (panels->chuPai) Place(panels->chuPai, f, *client.social.ChuPai, kChuPaiWidth, kChuPaiHeight);
    } else if (panels->chuPai) {
        panels->chuPai->hide();
    }
    if (const GiveConfirmModel* g = client.social.frmGive.get()) {
        if (!panels->give && g->Visible) panels->give = new GivePanel(client, parent);
        if (panels->give) Place(panels->give, f, *g, kGiveWidth, kGiveHeight);
    } else if (panels->give) {
        panels->give->hide();
    }
}

}  // namespace pexadu
