#include "social/VosSetPanel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "client/Client.h"
#include "resources/Resources.h"
#include "social/SocialState.h"
#include "social/VosSet.h"
#include "table/Form.h"
#include "table/MainFormWindow.h"

namespace pexadu {
namespace {

class VosSetPanel : public QWidget {
public:
    VosSetPanel(Client& client, QWidget* parent) : QWidget(parent), client_(client)
    {
        background_ = QImage(pictureResourcePath(QStringLiteral("sound-settings")));
        setObjectName(QStringLiteral("VosSet"));
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const VosSetModel* w = client_.social.VosSet.get();
        if (!w) return;
        QPainter p(this);
        p.setOpacity(w->Alpha / 255.0);
        p.drawImage(QPoint(0, 0), background_);
        auto draw = [&p](const Control& c) {
            if (!c.Picture.isNull()) p.drawImage(QRectF(c.Left, c.Top, c.Width, c.Height), c.Picture);
        };
        for (const Control& c : w->Image1) draw(c);
        for (const Control& c : w->Command2) draw(c);
        for (const Control& c : w->Command1) draw(c);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton) VosSetMouseDown(client_, float(e->position().x()), float(e->position().y()));
    }

private:
    Client& client_;
    QImage background_;
};

}  // namespace

class VosSetPanelHolder {
public:
    QPointer<QWidget> panel;
};

void RefreshVosSetPanel(Client& client)
{
    MainFormModel& f = Form(client);
    if (!f.window) return;
    auto& holder = client.social.vosSetPanel;
    if (!holder) holder = std::make_shared<VosSetPanelHolder>();
    const VosSetModel* w = client.social.VosSet.get();
    if (!w) {
        if (holder->panel) holder->panel->hide();
        return;
    }
    if (!holder->panel) holder->panel = new VosSetPanel(client, f.window.get());
    QWidget* panel = holder->panel;
    panel->setGeometry(int(w->Left - f.Left), int(w->Top - f.Top), int(kVosSetWidth), int(kVosSetHeight));
    panel->setVisible(w->Visible);
    if (w->Visible) panel->raise();
    // The table colour changes with the options, and the table repaints itself from its model.
    f.window->update();
    panel->update();
}

}  // namespace pexadu
