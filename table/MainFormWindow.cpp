#include "table/MainFormWindow.h"

#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>
#include <cstring>

#include "resources/Resources.h"

#include "core/Client.h"
#include "table/Form.h"
#include "table/MainFormModel.h"
#include "table/Rounding.h"
#include "table/TableSurface.h"

namespace pexadu {
namespace {

constexpr int kRefreshMs = 30;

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

void Mix(std::uint64_t& h, std::uint64_t v)
{
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
}

std::uint64_t FloatBits(float v)
{
    std::uint32_t bits;
    static_assert(sizeof bits == sizeof v);
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

QImage WindowPicture(const char* name) { return QImage(pictureResourcePath(QString::fromLatin1(name))); }

const QImage* CaptionImage(const std::array<QImage, 3>& looks, CaptionPicture picture)
{
    switch (picture) {
    case CaptionPicture::Normal:
        return &looks[0];
    case CaptionPicture::Hover:
        return &looks[1];
    case CaptionPicture::Pressed:
        return &looks[2];
    case CaptionPicture::None:
        break;
    }
    return nullptr;
}

}  // namespace

MainFormWindow::MainFormWindow(MainFormModel& model)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), model_(model)
{
    setWindowTitle(model.Caption);
    skin_ = WindowPicture("skin");
    close_ = {WindowPicture("close-normal"), WindowPicture("close-hover"), WindowPicture("close-pressed")};
    minimise_ = {WindowPicture("minimise-normal"), WindowPicture("minimise-hover"), WindowPicture("minimise-pressed")};
    icon_ = WindowPicture("window-icon-16");
    const QImage bigIcon = WindowPicture("window-icon");
    if (!bigIcon.isNull()) setWindowIcon(QIcon(QPixmap::fromImage(bigIcon)));
    model.Frame.HasIcon = !icon_.isNull();
    setMouseTracking(true);
    surface_ = new TableSurface(model.Pic1, this);
    surface_->setFocusPolicy(Qt::ClickFocus);
    surface_->installEventFilter(this);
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
    chat_->installEventFilter(this);
    refresh_ = new QTimer(this);
    connect(refresh_, &QTimer::timeout, this, [this] {
        const std::uint64_t now = fingerprint();
        if (now == lastFingerprint_) return;
        syncNow();
    });
    refresh_->start(kRefreshMs);
    syncNow();
}

MainFormWindow::~MainFormWindow() = default;

std::uint64_t MainFormWindow::fingerprint() const
{
    std::uint64_t h = 1469598103934665603ull;
    Mix(h, FloatBits(model_.Left));
    Mix(h, FloatBits(model_.Top));
    Mix(h, FloatBits(model_.Width));
    Mix(h, FloatBits(model_.Height));
    Mix(h, FloatBits(model_.Pic1Left));
    Mix(h, FloatBits(model_.Pic1Top));
    Mix(h, FloatBits(model_.Pic1.Width));
    Mix(h, FloatBits(model_.Pic1.Height));
    Mix(h, static_cast<std::uint64_t>(model_.Pic1.Picture.cacheKey()));
    Mix(h, qHash(model_.Caption));
    const WindowFrameModel& frame = model_.Frame;
    Mix(h, (frame.Painted ? 1u : 0u) | (frame.StripMoveCursor ? 2u : 0u));
    Mix(h, static_cast<std::uint64_t>(frame.ImgClose.picture) << 8 | static_cast<std::uint64_t>(frame.ImgMin.picture));
    Mix(h, FloatBits(static_cast<float>(frame.ImgClose.rect.left())));
    for (const Control* c : model_.Pic1.stacking()) {
        Mix(h, reinterpret_cast<std::uintptr_t>(c));
        Mix(h, FloatBits(c->Left));
        Mix(h, FloatBits(c->Top));
        Mix(h, FloatBits(c->Width));
        Mix(h, FloatBits(c->Height));
        Mix(h, (c->Visible ? 1u : 0u) | (c->Enabled ? 2u : 0u) | (c->Stretch ? 4u : 0u));
        Mix(h, static_cast<std::uint64_t>(c->Picture.cacheKey()));
        Mix(h, qHash(c->Caption));
        Mix(h, FloatBits(c->FontSize));
        Mix(h, c->ForeColor.rgba());
        Mix(h, c->Items.size());
        for (const QString& item : c->Items) Mix(h, qHash(item));
    }
    return h;
}

void MainFormWindow::syncChildren()
{
    setWindowTitle(model_.Caption);
    const QRect windowRect = PixelRect(model_.Left, model_.Top, model_.Width, model_.Height);
    if (size() != windowRect.size()) resize(windowRect.size());
    if (pos() != windowRect.topLeft()) move(windowRect.topLeft());
    surface_->setGeometry(PixelRect(model_.Pic1Left, model_.Pic1Top, model_.Pic1.Width, model_.Pic1.Height));

    for (std::size_t i = 0; i < sysmsg_.size(); ++i) {
        const Control& c = model_.Sysmsg[static_cast<int>(i)];
        QListWidget* list = sysmsg_[i];
        list->setGeometry(PixelRect(c.Left, c.Top, c.Width, c.Height));
        list->setFont(WidgetFont(c));
        list->setStyleSheet(Colours(c));
        QStringList lines;
        for (const QString& item : c.Items) lines << item;
        QStringList shown;
        for (int row = 0; row < list->count(); ++row) shown << list->item(row)->text();
        if (shown != lines) {
            list->clear();
            list->addItems(lines);
            if (list->count() > 0) list->scrollToBottom();
        }
        list->setVisible(c.Visible);
    }

    const Control& chat = model_.Chat;
    chat_->setGeometry(PixelRect(chat.Left, chat.Top, chat.Width, chat.Height));
    chat_->setFont(WidgetFont(chat));
    chat_->setStyleSheet(Colours(chat));
    chat_->setMaxLength(chat.MaxLength > 0 ? chat.MaxLength : 32767);
    if (chat_->text() != chat.Caption) chat_->setText(chat.Caption);
    chat_->setEnabled(chat.Enabled);
    chat_->setVisible(chat.Visible);
    if (afterSync) afterSync();
}

void MainFormWindow::syncNow()
{
    syncChildren();
    lastFingerprint_ = fingerprint();
    surface_->update();
    update();
}

void MainFormWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const WindowFrameModel& frame = model_.Frame;
    if (!frame.Painted) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (!skin_.isNull())
        for (const FramePiece& piece : frame.pieces) p.drawImage(piece.destination, skin_, piece.source);
    if (frame.HasIcon && !icon_.isNull()) p.drawImage(frame.ImgIcon, icon_);
    if (const QImage* close = CaptionImage(close_, frame.ImgClose.picture)) p.drawImage(frame.ImgClose.rect, *close);
    if (const QImage* min = CaptionImage(minimise_, frame.ImgMin.picture)) p.drawImage(frame.ImgMin.rect, *min);
    QFont font(QStringLiteral("宋体"));
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(FontPixelSize(10.5f));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(frame.lcaption.topLeft() + QPointF(0, QFontMetricsF(font).ascent()), QStringLiteral("Pexadu"));
}

void MainFormWindow::frameEvent(int event, int part, std::int16_t button)
{
    if (model_.onFrameMouse) model_.onFrameMouse(static_cast<FrameEvent>(event), static_cast<FramePart>(part), button);
}

void MainFormWindow::mousePressEvent(QMouseEvent* event)
{
    const QPointF at = event->position();
    const FramePart part = FrameHitTest(model_.Frame, float(at.x()), float(at.y()));
    pressedPart_ = static_cast<int>(part);
    frameEvent(static_cast<int>(FrameEvent::Down), pressedPart_, ButtonNumber(event->button()));
    WindowFrameModel& frame = model_.Frame;
    if (frame.StripMoveCursor) setCursor(Qt::SizeAllCursor);
    if (frame.DragRequested) {
        frame.DragRequested = false;
        // The window manager moves the window while the button is held; without one (or where
        // it refuses) the window follows the pointer itself.
        QWindow* handle = windowHandle();
        if (!handle || !handle->startSystemMove()) {
            manualDrag_ = true;
            dragOffset_ = event->globalPosition().toPoint() - pos();
        }
    }
    syncNow();
}

void MainFormWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (manualDrag_) {
        move(event->globalPosition().toPoint() - dragOffset_);
        return;
    }
    const QPointF at = event->position();
    int part = static_cast<int>(FrameHitTest(model_.Frame, float(at.x()), float(at.y())));
    // A held button keeps the events with the control it pressed.
    if (event->buttons() != Qt::NoButton) part = pressedPart_;
    frameEvent(static_cast<int>(FrameEvent::Move), part, ButtonsNumber(event->buttons()));
    const bool overStrip = static_cast<FramePart>(part) == FramePart::Strip;
    setCursor(overStrip && model_.Frame.StripMoveCursor ? Qt::SizeAllCursor : Qt::ArrowCursor);
    if (fingerprint() != lastFingerprint_) syncNow();
}

void MainFormWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (manualDrag_) manualDrag_ = false;
    const std::int16_t button = ButtonNumber(event->button());
    frameEvent(static_cast<int>(FrameEvent::Up), pressedPart_, button);
    const QPointF at = event->position();
    const auto over = static_cast<int>(FrameHitTest(model_.Frame, float(at.x()), float(at.y())));
    const auto pressed = static_cast<FramePart>(pressedPart_);
    pressedPart_ = 0;
    if (button == kLeftButton && over == static_cast<int>(pressed) &&
        (pressed == FramePart::Close || pressed == FramePart::Minimise))
        frameEvent(static_cast<int>(FrameEvent::Click), static_cast<int>(pressed), button);
    if (fingerprint() != lastFingerprint_) syncNow();
}

void MainFormWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Dragged by the strip or by the window manager: the model follows, so that the next
    // synchronisation does not put the window back and side windows open beside it.
    if (isMinimized()) return;
    model_.Left = static_cast<float>(pos().x());
    model_.Top = static_cast<float>(pos().y());
}

void MainFormWindow::keyDown(int target, QKeyEvent* event)
{
    if (!model_.onKeyDown) return;
    const std::int16_t key = GameKeyCode(event->key());
    if (key == 0) return;
    model_.onKeyDown(static_cast<KeyTarget>(target), key, ShiftNumber(event->modifiers()));
}

void MainFormWindow::keyPressEvent(QKeyEvent* event)
{
    keyDown(static_cast<int>(KeyTarget::None), event);
}

bool MainFormWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key the chat box did not use travels on to its parent, the table: it was handled.
        if (watched == surface_ && !surface_->hasFocus()) return true;
        keyDown(static_cast<int>(watched == chat_ ? KeyTarget::Chat : KeyTarget::Pic1), key);
        // The window follows what the handlers did (a minimised window, a dialog shown).
        if (fingerprint() != lastFingerprint_) syncNow();
        // The table has no use for a key beyond its handler; the chat box goes on editing.
        return watched != chat_;
    }
    return QWidget::eventFilter(watched, event);
}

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
