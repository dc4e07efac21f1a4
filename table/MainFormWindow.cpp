#include "table/MainFormWindow.h"

#include <QAbstractEventDispatcher>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include "resources/Resources.h"

#include "gifcontrol/StillGif.h"

#include "client/Client.h"
#include "table/Form.h"
#include "table/LoopActivity.h"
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

// The frame's pictures in the painter's own format, so that drawing a piece converts nothing (a
// conversion of a large picture at each paint also wakes a pool of helper threads).
QImage WindowPicture(const char* name)
{
    const QImage picture = gif::readStillGifFile(pictureResourcePath(QString::fromLatin1(name)));
    return picture.isNull() ? picture : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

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

// Exactly the same rectangle (QRectF's own comparison is fuzzy and costs more than the rest of
// the frame's comparison together).
bool SameRect(const QRectF& a, const QRectF& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

bool SamePlace(const CaptionButton& a, const CaptionButton& b) { return SameRect(a.rect, b.rect) && a.picture == b.picture; }

// Whether the frame paints the same from both: its pieces, its icon, its caption buttons' places
// and looks, and the caption's place.
bool SameFrame(const WindowFrameModel& a, const WindowFrameModel& b)
{
    if (a.Painted != b.Painted) return false;
    if (!a.Painted) return true;
    for (std::size_t i = 0; i < a.pieces.size(); ++i)
        if (!SameRect(a.pieces[i].destination, b.pieces[i].destination) || !SameRect(a.pieces[i].source, b.pieces[i].source))
            return false;
    return a.HasIcon == b.HasIcon && SameRect(a.ImgIcon, b.ImgIcon) && SamePlace(a.ImgClose, b.ImgClose) &&
           SamePlace(a.ImgMin, b.ImgMin) && SameRect(a.lcaption, b.lcaption);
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
    // The window paints its whole ground itself (black, then the frame).
    setAttribute(Qt::WA_OpaquePaintEvent);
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
    // The box's text as it stands, whoever changed it, so that following the model does not ask
    // the widget for it on every turn of the loop.
    connect(chat_, &QLineEdit::textChanged, this, [this](const QString& text) {
        chatText_ = text;
        if (activity_) activity_->note();
    });
    // Whatever changes the model runs inside the loop; just before the loop waits again the window
    // catches up with it, so a change is on screen by the next wait and an idle table costs nothing.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { beforeWait(); });
    } else {
        fallback_ = new QTimer(this);
        connect(fallback_, &QTimer::timeout, this, [this] { follow(false); });
        fallback_->start(kFallbackRefreshMs);
    }
    syncNow();
}

MainFormWindow::~MainFormWindow() = default;

bool MainFormWindow::ShownRect::take(float l, float t, float w, float h)
{
    if (known && l == left && t == top && w == width && h == height) return false;
    const QRect now = PixelRect(l, t, w, h);
    const bool moved = !known || now != rect;
    left = l, top = t, width = w, height = h;
    rect = now;
    known = true;
    return moved;
}

bool MainFormWindow::syncWindow(bool everything)
{
    bool changed = false;
    if (everything || !SameText(shownCaption_, model_.Caption)) {
        changed = true;
        setWindowTitle(model_.Caption);
        shownCaption_ = model_.Caption;
    }
    if (shownWindow_.take(model_.Left, model_.Top, model_.Width, model_.Height) || everything) {
        changed = true;
        const QRect& windowRect = shownWindow_.rect;
        if (size() != windowRect.size()) resize(windowRect.size());
        if (pos() != windowRect.topLeft()) move(windowRect.topLeft());
    }
    if (shownSurface_.take(model_.Pic1Left, model_.Pic1Top, model_.Pic1.Width, model_.Pic1.Height) || everything) {
        changed = true;
        surface_->setGeometry(shownSurface_.rect);
    }
    return changed;
}

bool MainFormWindow::setFontAndColours(QWidget& widget, const Control& c, ChildShown& shown)
{
    // Nothing but this sets a child's font and colours, so even a whole synchronisation sets only
    // what changed: a style sheet set again repolishes the widget, and the start-up's second
    // synchronisation would repolish every child for nothing.
    const QRgb fore = c.ForeColor.rgba();
    const QRgb back = c.BackColor.rgba();
    if (shown.known && shown.fontSize == c.FontSize && SameText(shown.fontName, c.FontName) && shown.fore == fore &&
        shown.back == back)
        return false;
    widget.setFont(WidgetFont(c));
    const QString sheet = Colours(c);
    if (!shown.known || sheet != shown.styleSheet) widget.setStyleSheet(sheet);
    shown.fontName = c.FontName;
    shown.fontSize = c.FontSize;
    shown.fore = fore;
    shown.back = back;
    shown.styleSheet = sheet;
    return true;
}

bool MainFormWindow::syncList(std::size_t index, bool everything)
{
    const Control& c = model_.Sysmsg[static_cast<int>(index)];
    QListWidget* list = sysmsg_[index];
    ChildShown& shown = shownLists_[index];
    const bool moved = shown.place.take(c.Left, c.Top, c.Width, c.Height);
    const bool changed = everything || !shown.known || moved || shown.visible != c.Visible ||
                         !SameItems(shown.items, c.Items);
    if (everything || !shown.known || moved) list->setGeometry(shown.place.rect);
    const bool restyled = setFontAndColours(*list, c, shown);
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
    shown.visible = c.Visible;
    shown.known = true;
    return changed || restyled;
}

bool MainFormWindow::syncChat(bool everything)
{
    const Control& chat = model_.Chat;
    ChildShown& shown = shownChat_;
    const bool moved = shown.place.take(chat.Left, chat.Top, chat.Width, chat.Height);
    const int maxLength = chat.MaxLength > 0 ? chat.MaxLength : 32767;
    bool changed = everything || !shown.known || moved || maxLength != shown.maxLength ||
                   shown.enabled != chat.Enabled || shown.visible != chat.Visible;
    if (everything || !shown.known || moved) chat_->setGeometry(shown.place.rect);
    if (setFontAndColours(*chat_, chat, shown)) {
        changed = true;
        // The style sheet fills the box with its background: an opaque one needs nothing of the
        // table painted under it, so the caret's blinking repaints the box alone.
        chat_->setAttribute(Qt::WA_OpaquePaintEvent, chat.BackColor.alpha() == 255);
    }
    if (everything || !shown.known || maxLength != shown.maxLength) chat_->setMaxLength(maxLength);
    // The player edits the widget's text; it is compared with the widget itself.
    if (!SameText(chatText_, chat.Caption)) {
        chat_->setText(chat.Caption);
        changed = true;
    }
    if (everything || !shown.known || shown.enabled != chat.Enabled) chat_->setEnabled(chat.Enabled);
    if (everything || !shown.known || shown.visible != chat.Visible) chat_->setVisible(chat.Visible);
    shown.maxLength = maxLength;
    shown.enabled = chat.Enabled;
    shown.visible = chat.Visible;
    shown.known = true;
    return changed;
}

void MainFormWindow::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    paintFrame(p, event->rect());
}

void MainFormWindow::paintFrame(QPainter& p, const QRect& dirty, int bandRows)
{
    const WindowFrameModel& frame = model_.Frame;
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    QFont font(QStringLiteral("宋体"));
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(FontPixelSize(10.5f));
    font.setBold(true);
    PaintInBands(p, dirty, bandRows, [&] { p.fillRect(dirty, Qt::black); });
    if (frame.Painted) {
        if (!skin_.isNull())
            for (const FramePiece& piece : frame.pieces) {
                const QRect area = piece.destination.toAlignedRect().intersected(dirty);
                if (!area.isEmpty())
                    PaintInBands(p, area, bandRows, [&] { p.drawImage(piece.destination, skin_, piece.source); });
            }
        p.setClipRect(dirty);
        if (frame.HasIcon && !icon_.isNull()) p.drawImage(frame.ImgIcon, icon_);
        if (const QImage* close = CaptionImage(close_, frame.ImgClose.picture)) p.drawImage(frame.ImgClose.rect, *close);
        if (const QImage* min = CaptionImage(minimise_, frame.ImgMin.picture)) p.drawImage(frame.ImgMin.rect, *min);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(frame.lcaption.topLeft() + QPointF(0, QFontMetricsF(font).ascent()), QStringLiteral("Pexadu"));
    }
    p.setClipping(false);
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
    follow(false);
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
    follow(false);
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
    follow(false);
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
        follow(false);
        // The table has no use for a key beyond its handler; the chat box goes on editing.
        return watched != chat_;
    }
    return QWidget::eventFilter(watched, event);
}

bool MainFormWindow::syncFrame(bool everything)
{
    const WindowFrameModel& frame = model_.Frame;
    if (!everything && frameKnown_ && SameFrame(shownFrame_, frame)) return false;
    shownFrame_ = frame;
    frameKnown_ = true;
    // The frame is what lies around the table surface; it is small, so a change repaints all of it.
    update(QRegion(rect()).subtracted(QRegion(surface_->geometry())));
    return true;
}

void MainFormWindow::follow(bool everything)
{
    bool changed = syncWindow(everything);
    for (std::size_t i = 0; i < sysmsg_.size(); ++i) changed = syncList(i, everything) || changed;
    changed = syncChat(everything) || changed;
    changed = syncFrame(everything) || changed;
    if (everything) {
        changes_.accept(model_.Pic1);
        surface_->update();
    } else {
        const QRegion dirty = changes_.collect(model_.Pic1);
        if (changes_.wholeChanged()) {
            surface_->update();
            changed = true;
        } else if (!dirty.isEmpty()) {
            surface_->update(dirty);
            changed = true;
        }
    }
    // What follows the table (the page views) follows it after every change.
    if (changed && afterSync) afterSync();
}

void MainFormWindow::syncNow() { follow(true); }

void MainFormWindow::watchLoop(const EventLoop& loop, const std::uint64_t& tableCalls)
{
    loop_ = &loop;
    tableCalls_ = &tableCalls;
    seenTableCalls_ = tableCalls;
    activity_ = std::make_unique<LoopActivity>(loop, *chat_);
}

void MainFormWindow::beforeWait()
{
    // Outside the loop's own run (before it, or in a pumped wait or a dialog's loop inside a
    // handler that goes on after it) code may change the model between two waits unseen: there
    // every wait looks, and the first wait back at the top looks again.
    const bool top = loop_ && loop_->runningUnpumped() && QThread::currentThread()->loopLevel() == 1;
    if (top && !activity_->seen() && *tableCalls_ == seenTableCalls_) {
        ++looksSkipped_;
        return;
    }
    ++looksTaken_;
    // Taken as seen before the look: what the look's own setters set off (a move, a show) counts
    // for the next wait.
    if (activity_) {
        seenTableCalls_ = *tableCalls_;
        if (top)
            activity_->clear();
        else
            activity_->note();
    }
    follow(false);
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
    if (!form.window) {
        form.window = std::make_unique<MainFormWindow>(form);
        form.window->watchLoop(client.sys.loop, client.core.TableCalls);
    }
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
    if (const QImage& small = f.Pic2.get(); !small.isNull()) {
        table = QImage(small.size(), QImage::Format_ARGB32_Premultiplied);
        table.fill(Qt::transparent);
        QPainter painter(&table);
        painter.drawImage(QPoint(0, 0), small);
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
