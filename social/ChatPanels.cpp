/*
 * Draws the chat's models as child widgets of the table window and hands the player's input back
 * to the chat and phrase handlers. Control runs in a circle: an event calls a handler, the handler
 * changes a model, and a refresh or the box's own follow-up brings the widgets in line with it.
 * The widgets keep no chat state of their own, so a refresh can rebuild them from the models. The
 * table window owns the panels, while the bubbles belong to the client's social state and are only
 * watched from here.
 */
#include "social/ChatPanels.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <memory>
#include <vector>

#include "client/Client.h"
#include "resources/Resources.h"
#include "social/Chat.h"
#include "social/Huifu.h"
#include "social/SpeechBubble.h"
#include "table/Form.h"
#include "table/MainFormWindow.h"

namespace pexadu {
namespace {

QFont Song(float points)
{
    QFont font(QStringLiteral("宋体"));
    // The second family is the fallback where the first is not installed.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(FontPixelSize(points));
    return font;
}

constexpr float kListFontPoints = 14.25f;
const QColor kListBack(192, 255, 255);
const char* const kList2Tip = "双击后发送你想说的话";

// The panel holds a plain reference to the client, which must therefore outlive it.
class HuifuPanel : public QWidget {
public:
    HuifuPanel(Client& client, QWidget* parent) : QWidget(parent), client_(client)
    {
        background_ = QImage(pictureResourcePath(QStringLiteral("phrase-list")));
        setObjectName(QStringLiteral("huifu"));
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HuifuModel& h = HuifuWindow(client_);
        QPainter p(this);
        p.setOpacity(h.Alpha / 255.0);
        p.drawImage(QPoint(0, 0), background_);
        // With no list chosen only the background shows.
        if (h.shownList == 0) return;
        const BoardList& list = h.shownList == 2 ? h.List2 : h.List1;
        const QRectF area(huifu::kList.left, huifu::kList.top, huifu::kList.width, huifu::kList.height);
        p.fillRect(area, kListBack);
        p.setFont(Song(kListFontPoints));
        p.setClipRect(area);
        // The extra row fills the strip left when the height is no whole number of rows; the clip
        // set above cuts off what hangs over. With TopIndex 5 the first line drawn is item 5, and
        // the loop ends early when the list runs out.
        const int rows = int(huifu::kList.height / kHuifuRowHeight) + 1;
        for (int i = 0; i < rows && list.TopIndex + i < list.count(); ++i) {
            const int row = list.TopIndex + i;
            const QRectF line(area.left(), area.top() + i * kHuifuRowHeight, area.width(), kHuifuRowHeight);
            if (row == list.ListIndex) p.fillRect(line, QColor(0, 0, 128));
            p.setPen(row == list.ListIndex ? Qt::white : Qt::black);
            p.drawText(line.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       list.Items[static_cast<std::size_t>(row)]);
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton) HuifuMouseDown(client_, float(e->position().x()), float(e->position().y()));
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            HuifuDoubleClick(client_, float(e->position().x()), float(e->position().y()));
    }
    void wheelEvent(QWheelEvent* e) override
    {
        HuifuModel& h = HuifuWindow(client_);
        BoardList& list = h.shownList == 2 ? h.List2 : h.List1;
        // Each wheel event moves the list one row, however large its delta: 120 and 240 both go up
        // by one.
        list.setTop(list.TopIndex + (e->angleDelta().y() > 0 ? -1 : 1));
        update();
    }

private:
    Client& client_;
    QImage background_;
};

class BubblePanel : public QWidget {
public:
    BubblePanel(std::weak_ptr<SpeechBubble> bubble, QWidget* parent) : QWidget(parent), bubble_(std::move(bubble))
    {
        // Clicks go through a bubble to whatever lies beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }
    // A weak pointer, so that a panel never keeps an unloaded bubble alive; its expiry tells
    // RefreshChatPanels to remove the panel.
    std::weak_ptr<SpeechBubble> bubble_;
    // One more than the number of region rectangles at the last shaping, 0 before the first. A
    // region of 40 rectangles stores 41, and an empty one stores 1 and sets no mask.
    std::uint64_t shaped_ = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const std::shared_ptr<SpeechBubble> b = bubble_.lock();
        // The bubble can be gone while its panel still waits for deletion.
        if (!b) return;
        QPainter p(this);
        p.setOpacity(b->Layered ? b->Alpha / 255.0 : 1.0);
        p.drawImage(QPoint(0, 0), b->picture);
        p.setFont(Song(kBubbleFontPoints));
        p.setPen(Qt::black);
        p.drawText(QRectF(b->labelLeft, b->labelTop, kBubbleLabelWidth, kBubbleLabelHeight),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, b->labPhrase);
    }
};

// The chat box's events in the chat's own terms, as the desktop's text box raised them.
class ChatBoxEvents : public QObject {
public:
    // The box is the parent, so this object goes when the box does.
    ChatBoxEvents(Client& client, QLineEdit& box) : QObject(&box), client_(client), box_(box)
    {
        QObject::connect(&box, &QLineEdit::textChanged, this, [this](const QString& text) {
            // The model must hold the new text before ChatChange runs, since that may replace it.
            // For a prefix cut with "ab" typed behind it, the box first loses one character, then
            // ChatChange sets "ab" and follow shows it.
            Form(client_).Chat.Caption = text;
            ChatChange(client_);
            follow();
        });
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            int code = 0;
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                code = kKeyEnter;
            else if (key->key() == Qt::Key_Backspace)
                code = kKeyBackspace;
            else if (!key->text().isEmpty())
                code = key->text().at(0).unicode();
            // Keys without a character, such as the arrows, go straight to the box.
            if (code == 0) return false;
            const int pressed = code;
            // This runs before the box acts on the key, so for a backspace the handler still sees
            // the old text and caret.
            ChatKeyPress(client_, code, box_.cursorPosition());
            follow();
            // True keeps the key from the box. ChatKeyPress zeroes the code for Enter; a backspace
            // goes on, and the box's deletion then triggers textChanged.
            return code == 0 && pressed != 0;
        }
        case QEvent::FocusIn: ChatGotFocus(client_); return false;
        case QEvent::FocusOut: ChatLostFocus(client_); return false;
        default: return false;
        }
    }

private:
    // The box shows the model's text at once, the caret at its end when the program set it.
    void follow()
    {
        const QString& caption = Form(client_).Chat.Caption;
        // setText raises textChanged, which calls follow again; the comparison ends that recursion
        // once both texts agree.
        if (box_.text() != caption) box_.setText(caption);
    }
    Client& client_;
    QLineEdit& box_;
};

void PlaceBubble(QWidget* panel, const MainFormModel& f, const SpeechBubble& b)
{
    // Models and form share one coordinate system, while a child widget counts from its parent: a
    // bubble at 500 over a form at 300 lands at 200.
    const QRect geometry(int(b.Left - f.Left), int(b.Top - f.Top), int(b.Width), int(b.Height));
    if (panel->geometry() != geometry) panel->setGeometry(geometry);
    panel->setVisible(b.Visible);
    if (b.Visible && b.Topmost) panel->raise();
}

}  // namespace

class ChatPanels {
public:
    // These pointers turn null when the table window destroys its children, so a later refresh can
    // create the panels anew.
    QPointer<HuifuPanel> huifu;
    std::vector<QPointer<BubblePanel>> bubbles;
    std::uint64_t huifuRevision = 0;
};

void RefreshChatPanels(Client& client)
{
    MainFormModel& f = Form(client);
    if (!f.window) return;
    auto& panels = client.social.chatPanels;
    if (!panels) panels = std::make_shared<ChatPanels>();
    QWidget* parent = f.window.get();
    if (const HuifuModel* h = client.social.huifu.get()) {
        if (!panels->huifu) panels->huifu = new HuifuPanel(client, parent);
        HuifuPanel* panel = panels->huifu;
        panel->setGeometry(int(h->Left - f.Left), int(h->Top - f.Top), int(kHuifuWidth), int(kHuifuHeight));
        panel->setToolTip(h->shownList == 2 ? QString::fromUtf8(kList2Tip) : QString());
        panel->setVisible(h->Visible);
        // Raised before the bubbles are placed, so visible topmost bubbles end up above the phrase
        // window.
        if (h->Visible && h->Topmost) panel->raise();
        if (panels->huifuRevision != h->revision) {
            panels->huifuRevision = h->revision;
            panel->update();
        }
    }

    // Panels of bubbles that were unloaded go; each bubble has one panel.
    std::vector<QPointer<BubblePanel>> kept;
    for (const QPointer<BubblePanel>& panel : panels->bubbles) {
        if (!panel) continue;
        if (panel->bubble_.expired()) {
            panel->hide();
            // Deletion waits for the event loop, so a refresh started from a panel's own event
            // does not destroy it midway; hiding takes effect at once.
            panel->deleteLater();
        } else {
            kept.push_back(panel);
        }
    }
    panels->bubbles = std::move(kept);
    for (const std::shared_ptr<SpeechBubble>& b : client.social.bubbles) {
        BubblePanel* panel = nullptr;
        // The pointers are used unchecked here because the loop above has already dropped the null
        // ones.
        for (const QPointer<BubblePanel>& p : panels->bubbles)
            if (p->bubble_.lock() == b) panel = p;
        if (!panel) {
            panel = new BubblePanel(b, parent);
            panel->setObjectName(b->Tag);
            panels->bubbles.emplace_back(panel);
        }
        if (panel->shaped_ != 1 + b->region.size()) {
            QRegion region;
            for (const QRect& r : b->region) region += r;
            if (!region.isEmpty()) panel->setMask(region);
            panel->shaped_ = 1 + b->region.size();
        }
        PlaceBubble(panel, f, *b);
        panel->update();
    }
}

void ConnectChatBox(Client& client, QLineEdit& box)
{
    // Call this once per box: a second filter would handle every key twice.
    box.installEventFilter(new ChatBoxEvents(client, box));
}

}  // namespace pexadu
