#include "table/MainFormWindow.h"

#include <QAbstractEventDispatcher>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTimer>

#include "core/Client.h"
#include "table/Form.h"
#include "table/MainFormModel.h"
#include "table/Rounding.h"
#include "table/TableSurface.h"

namespace pexadu {
namespace {

// Without an event dispatcher to follow (no loop on this thread yet), the window looks at the
// model on a timer instead.
constexpr int kFallbackRefreshMs = 30;

QRect PixelRect(float left, float top, float width, float height)
{
    const int l = RoundToPixel(left);
    const int t = RoundToPixel(top);
    return QRect(l, t, RoundToPixel(left + width) - l, RoundToPixel(top + height) - t);
}

QFont WidgetFont(const Control& c)
{
    QFont font(c.FontName);
    font.setFamilies({c.FontName, QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(FontPixelSize(c.FontSize));
    return font;
}

QString Colours(const Control& c)
{
    return QStringLiteral("background-color: %1; color: %2; border: none;").arg(c.BackColor.name(), c.ForeColor.name());
}

bool SameText(const QString& a, const QString& b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

bool SameItems(const std::vector<QString>& a, const std::vector<QString>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!SameText(a[i], b[i])) return false;
    return true;
}

}  // namespace

MainFormWindow::MainFormWindow(MainFormModel& model)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), model_(model)
{
    setWindowTitle(model.Caption);
    surface_ = new TableSurface(model.Pic1, this);
    for (std::size_t i = 0; i < sysmsg_.size(); ++i) {
        auto* list = new QListWidget(surface_);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setFrameShape(QFrame::NoFrame);
        list->setFocusPolicy(Qt::NoFocus);
        sysmsg_[i] = list;
    }
    chat_ = new QLineEdit(surface_);
    chat_->setFrame(false);
    connect(chat_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.Chat.Caption = text; });
    // The box's text as it stands, whoever changed it, so that following the model does not ask
    // the widget for it on every turn of the loop.
    connect(chat_, &QLineEdit::textChanged, this, [this](const QString& text) { chatText_ = text; });
    // Whatever changes the model runs inside the loop; just before the loop waits again the window
    // catches up with it, so a change is on screen by the next wait and an idle table costs nothing.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { follow(false); });
    } else {
        fallback_ = new QTimer(this);
        connect(fallback_, &QTimer::timeout, this, [this] { follow(false); });
        fallback_->start(kFallbackRefreshMs);
    }
    syncNow();
}

MainFormWindow::~MainFormWindow() = default;

void MainFormWindow::syncWindow(bool everything)
{
    if (everything || !SameText(shownCaption_, model_.Caption)) {
        setWindowTitle(model_.Caption);
        shownCaption_ = model_.Caption;
    }
    const QRect windowRect = PixelRect(model_.Left, model_.Top, model_.Width, model_.Height);
    if (everything || !windowKnown_ || windowRect != shownWindow_) {
        if (size() != windowRect.size()) resize(windowRect.size());
        if (pos() != windowRect.topLeft()) move(windowRect.topLeft());
        shownWindow_ = windowRect;
    }
    const QRect surfaceRect = PixelRect(model_.Pic1Left, model_.Pic1Top, model_.Pic1.Width, model_.Pic1.Height);
    if (everything || !windowKnown_ || surfaceRect != shownSurface_) {
        surface_->setGeometry(surfaceRect);
        shownSurface_ = surfaceRect;
    }
    windowKnown_ = true;
}

bool MainFormWindow::setFontAndColours(QWidget& widget, const Control& c, ChildShown& shown, bool everything)
{
    const QRgb fore = c.ForeColor.rgba();
    const QRgb back = c.BackColor.rgba();
    if (!everything && shown.known && shown.fontSize == c.FontSize && SameText(shown.fontName, c.FontName) &&
        shown.fore == fore && shown.back == back)
        return false;
    widget.setFont(WidgetFont(c));
    const QString sheet = Colours(c);
    // Setting a style sheet repolishes the widget; an unchanged one is not set again.
    if (everything || !shown.known || sheet != shown.styleSheet) widget.setStyleSheet(sheet);
    shown.fontName = c.FontName;
    shown.fontSize = c.FontSize;
    shown.fore = fore;
    shown.back = back;
    shown.styleSheet = sheet;
    return true;
}

void MainFormWindow::syncList(std::size_t index, bool everything)
{
    const Control& c = model_.Sysmsg[static_cast<int>(index)];
    QListWidget* list = sysmsg_[index];
    ChildShown& shown = shownLists_[index];
    const QRect rect = PixelRect(c.Left, c.Top, c.Width, c.Height);
    if (everything || !shown.known || rect != shown.rect) list->setGeometry(rect);
    setFontAndColours(*list, c, shown, everything);
    if (everything || !shown.known || !SameItems(shown.items, c.Items)) {
        QStringList lines;
        for (const QString& item : c.Items) lines << item;
        QStringList rows;
        for (int row = 0; row < list->count(); ++row) rows << list->item(row)->text();
        if (rows != lines) {
            list->clear();
            list->addItems(lines);
            if (list->count() > 0) list->scrollToBottom();
        }
        shown.items = c.Items;
    }
    if (everything || !shown.known || shown.visible != c.Visible) list->setVisible(c.Visible);
    shown.rect = rect;
    shown.visible = c.Visible;
    shown.known = true;
}

void MainFormWindow::syncChat(bool everything)
{
    const Control& chat = model_.Chat;
    ChildShown& shown = shownChat_;
    const QRect rect = PixelRect(chat.Left, chat.Top, chat.Width, chat.Height);
    if (everything || !shown.known || rect != shown.rect) chat_->setGeometry(rect);
    if (setFontAndColours(*chat_, chat, shown, everything)) {
        // The style sheet fills the box with its background: an opaque one needs nothing of the
        // table painted under it, so the caret's blinking repaints the box alone.
        chat_->setAttribute(Qt::WA_OpaquePaintEvent, chat.BackColor.alpha() == 255);
    }
    const int maxLength = chat.MaxLength > 0 ? chat.MaxLength : 32767;
    if (everything || !shown.known || maxLength != shown.maxLength) chat_->setMaxLength(maxLength);
    // The player edits the widget's text; it is compared with the widget itself.
    if (!SameText(chatText_, chat.Caption)) chat_->setText(chat.Caption);
    if (everything || !shown.known || shown.enabled != chat.Enabled) chat_->setEnabled(chat.Enabled);
    if (everything || !shown.known || shown.visible != chat.Visible) chat_->setVisible(chat.Visible);
    shown.rect = rect;
    shown.maxLength = maxLength;
    shown.enabled = chat.Enabled;
    shown.visible = chat.Visible;
    shown.known = true;
}

void MainFormWindow::follow(bool everything)
{
    syncWindow(everything);
    for (std::size_t i = 0; i < sysmsg_.size(); ++i) syncList(i, everything);
    syncChat(everything);
    if (everything) {
        changes_.accept(model_.Pic1);
        surface_->update();
        return;
    }
    const QRegion dirty = changes_.collect(model_.Pic1);
    if (changes_.wholeChanged())
        surface_->update();
    else if (!dirty.isEmpty())
        surface_->update(dirty);
}

void MainFormWindow::syncNow() { follow(true); }

void MainFormWindow::applyWindowState()
{
    if (!model_.Shown) return;
    if (model_.State == WindowState::Minimised)
        showMinimized();
    else
        showNormal();
}

MainFormWindow& CreateMainFormWindow(Client& client)
{
    MainFormModel& form = Form(client);
    if (!form.window) form.window = std::make_unique<MainFormWindow>(form);
    return *form.window;
}

void ShowMainForm(Client& client)
{
    MainFormWindow& window = CreateMainFormWindow(client);
    Form(client).Shown = true;
    window.syncNow();
    window.applyWindowState();
}

void PlaceMainForm(Client& client, float left, float top, float width, float height, float picLeft, float picTop,
                   float picWidth, float picHeight)
{
    MainFormModel& f = Form(client);
    f.Left = left;
    f.Top = top;
    f.Width = width;
    f.Height = height;
    f.Pic1Left = picLeft;
    f.Pic1Top = picTop;
    f.Pic1.Width = picWidth;
    f.Pic1.Height = picHeight;
}

void UseReducedLayout(Client& client)
{
    MainFormModel& f = Form(client);
    // Pic1's own picture goes; the small background is copied into it at its own size.
    QImage table;
    if (!f.Pic2.isNull()) {
        table = QImage(f.Pic2.size(), QImage::Format_ARGB32_Premultiplied);
        table.fill(Qt::transparent);
        QPainter painter(&table);
        painter.drawImage(QPoint(0, 0), f.Pic2);
    }
    f.Pic1.Picture = table;
    f.Sysmsg[0].FontSize = 8;
    f.Sysmsg[1].FontSize = 8;
    const double sy = client.core.ScaleY;
    f.imgDilan.Stretch = true;
    f.imgDilan.Width = 800;
    f.imgDilan.Height = static_cast<float>(sy * 117);
    f.imgDinglan.Stretch = true;
    f.imgDinglan.Width = 800;
    f.imgDinglan.Height = static_cast<float>(sy * 96);
}

void PlaceBars(Client& client)
{
    MainFormModel& f = Form(client);
    f.imgDilan.Left = 0;
    f.imgDilan.Top = f.Pic1.Height - f.imgDilan.Height;
    f.imgDinglan.Left = 0;
    f.imgDinglan.Top = 0;
}

void ClearSysmsg(Client& client, int index)
{
    if (Control* list = Form(client).Sysmsg.get(index)) list->Items.clear();
}

void AddSysmsg(Client& client, int index, const QString& line)
{
    if (Control* list = Form(client).Sysmsg.get(index)) list->Items.push_back(line);
}

}  // namespace pexadu
