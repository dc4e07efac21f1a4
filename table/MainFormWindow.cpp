#include "table/MainFormWindow.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTimer>
#include <cstring>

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
