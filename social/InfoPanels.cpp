/*
 * Shows the information card and the details board as child widgets of the table window, drawn
 * from models held in client.social. RefreshInfoPanels is the way in: it makes a widget once its
 * model is visible, then moves, shows or hides it and asks for a repaint. Painting comes later
 * from the Qt event loop, so each paintEvent fetches its model afresh and draws nothing when the
 * model is gone.
 */
#include "social/InfoPanels.h"

#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "client/Client.h"
#include "resources/Resources.h"
#include "social/InfoBoards.h"
#include "social/PicturePanel.h"
#include "table/Form.h"
#include "table/MainFormWindow.h"

namespace pexadu {
namespace {

// Layout numbers in twips are divided by this to get pixels: 330 becomes 22 and 1920 becomes 128.
constexpr float kTwips = 15.0f;

QFont Song(float points, bool bold)
{
    QFont font(QStringLiteral("宋体"));
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(FontPixelSize(points));
    font.setBold(bold);
    return font;
}

// Server text goes through drawText, which never reads markup.
void Text(QPainter& p, float left, float top, const QString& text)
{
    // QPainter places text by its baseline, so the ascent is added to make top the upper edge of
    // the letters.
    const QFontMetricsF metrics(p.font());
    p.drawText(QPointF(left, top + metrics.ascent()), text);
}

class InformationPanel : public PicturePanel {
public:
    InformationPanel(Client& client, QWidget* parent) : PicturePanel(client, parent, "information-card") {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const InformationModel* card = client_.social.Information.get();
        if (!card) return;
        static const char* const kTitles[9] = {"玩家昵称", "性    别", "所 在 地", "积    分", "信 用 度",
                                               "登录次数", "掉线次数", "胜场次数", "败场次数"};
        // Titles, tops and the entries of Inf are matched by index, so a new row must be added to
        // all three. Rows lie 480 twips, or 32 pixels, apart, from 40 down to 296.
        static constexpr float kTops[9] = {600, 1080, 1560, 2040, 2520, 3000, 3480, 3960, 4440};
        QPainter p(this);
        // This leaves the opacity set on the painter, so the texts drawn after it fade with the
        // picture.
        paintBackground(p, card->Alpha);
        p.setPen(QColor(255, 214, 120));
        p.setFont(Song(14.25f, true));
        for (int i = 0; i < 9; ++i) Text(p, (i == 0 ? 330 : 360) / kTwips, kTops[i] / kTwips, QString::fromUtf8(kTitles[i]));
        p.setPen(Qt::white);
        p.setFont(Song(12.0f, false));
        for (int i = 0; i < 9; ++i) Text(p, 1920 / kTwips, kTops[i] / kTwips, card->Inf[static_cast<std::size_t>(i)]);
    }
};

class MingXiPanel : public PicturePanel {
public:
    MingXiPanel(Client& client, QWidget* parent) : PicturePanel(client, parent, "details-board") {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const MingXiModel* board = client_.social.frmMingXi.get();
        if (!board) return;
        QPainter p(this);
        paintBackground(p, board->Alpha);
        p.setFont(Song(12.0f, false));
        p.setPen(Qt::white);
        Text(p, 152, 16, QStringLiteral("剩余张数"));
        Text(p, 232, 16, QStringLiteral("输赢总张数"));
        for (std::size_t r = 0; r < 4; ++r) {
            const float top = 48 + 36 * static_cast<float>(r);
            p.setPen(QColor(0, 192, 0));
            Text(p, 8, top, board->ID[r]);
            p.setPen(QColor(255, 0, 0));
            Text(p, 160, top, board->isleft[r]);
            Text(p, 248, top, board->Num[r]);
        }
    }
};

void Place(QWidget* panel, const MainFormModel& f, const SideWindow& w, float width, float height)
{
    // The model keeps screen pixels while a child widget is placed relative to its parent: Left
    // 500 with the table at 300 gives 200.
    panel->setGeometry(int(w.Left - f.Left), int(w.Top - f.Top), int(width), int(height));
    panel->setVisible(w.Visible);
    if (w.Visible) panel->raise();
    panel->update();
}

}  // namespace

class InfoPanels {
public:
    // A QPointer turns null when Qt deletes the panel along with its parent window, so the next
    // refresh makes a new panel instead of touching a dead one.
    QPointer<QWidget> information;
    QPointer<QWidget> mingXi;
};

void RefreshInfoPanels(Client& client)
{
    MainFormModel& f = Form(client);
    if (!f.window) return;
    auto& panels = client.social.infoPanels;
    if (!panels) panels = std::make_shared<InfoPanels>();
    QWidget* parent = f.window.get();
    // A panel is made when its window is first shown, not when its model is first touched.
    if (const InformationModel* card = client.social.Information.get()) {
        if (!panels->information && card->Visible) panels->information = new InformationPanel(client, parent);
        if (panels->information) Place(panels->information, f, *card, kInformationWidth, kInformationHeight);
    } else if (panels->information) {
        // The panel outlives its model and is used again if a new model appears.
        panels->information->hide();
    }
    if (const MingXiModel* board = client.social.frmMingXi.get()) {
        if (!panels->mingXi && board->Visible) panels->mingXi = new MingXiPanel(client, parent);
        if (panels->mingXi) Place(panels->mingXi, f, *board, kMingXiWidth, kMingXiHeight);
    } else if (panels->mingXi) {
        panels->mingXi->hide();
    }
}

}  // namespace pexadu
