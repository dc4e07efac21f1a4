#include "table/Control.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace pexadu {

int FontPixelSize(float points) { return std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0))); }

ControlPicture& ControlPicture::operator=(QImage image)
{
    image_ = std::move(image);
    pending_.reset();
    size_ = {};
    key_ = 0;
    return *this;
}

ControlPicture ControlPicture::deferred(QSize size, std::function<QImage()> decode)
{
    ControlPicture picture;
    if (size.isEmpty() || !decode) return picture;
    picture.size_ = size;
    picture.pending_ = std::make_shared<Pending>(Pending{std::move(decode), QImage()});
    // Qt numbers every image it makes and never gives a number twice: a one-pixel image's number
    // is a key that no other picture has, before or after this one is decoded.
    picture.key_ = QImage(1, 1, QImage::Format_RGB32).cacheKey();
    return picture;
}

void ControlPicture::decodePending() const
{
    // Decoded by the first copy that looks; a picture that fails to decode is an empty one from
    // then on.
    if (pending_->decode) {
        const std::function<QImage()> decode = std::move(pending_->decode);
        pending_->decode = nullptr;
        pending_->image = decode();
    }
    image_ = pending_->image;
    pending_.reset();
}

QImage& ControlPicture::edit()
{
    image();
    // Pixels painted in place are other pixels: the image's own key, which changes as it is
    // written, from now on.
    key_ = 0;
    return image_;
}

void Control::setPicture(ControlPicture picture)
{
    Picture = std::move(picture);
    if (!Stretch && !Picture.isNull()) {
        Width = static_cast<float>(Picture.width());
        Height = static_cast<float>(Picture.height());
    }
}

void Control::setStretch(bool on)
{
    Stretch = on;
    // An image that stops stretching shows its picture at the picture's own size again.
    if (!on && !Picture.isNull()) {
        Width = static_cast<float>(Picture.width());
        Height = static_cast<float>(Picture.height());
    }
}

void Control::setCaption(const QString& caption)
{
    Caption = caption;
    if (AutoSize) fitToCaption();
}

void Control::setFontSize(float points)
{
    FontSize = points;
    if (AutoSize) fitToCaption();
}

void Control::fitToCaption()
{
    // Measuring needs the font database, which exists only with a GUI application; without one
    // the label keeps its size (tests that drive the model alone do not look at it).
    if (!QGuiApplication::instance()) return;
    QFont font(FontName);
    font.setFamilies({FontName, QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(FontPixelSize(FontSize));
    font.setBold(FontBold);
    const QFontMetricsF metrics(font);
    Width = static_cast<float>(std::ceil(metrics.horizontalAdvance(Caption)));
    Height = static_cast<float>(std::ceil(metrics.height()));
}

ControlArray::ControlArray(Surface& surface, Control design) : surface_(surface)
{
    auto first = std::make_unique<Control>(std::move(design));
    first->array = this;
    first->index = 0;
    surface_.add(*first);
    elements_.push_back(std::move(first));
}

Control& ControlArray::operator[](int index)
{
    if (!has(index)) throw std::out_of_range("control array index");
    return *elements_[static_cast<std::size_t>(index)];
}

const Control& ControlArray::operator[](int index) const
{
    if (!has(index)) throw std::out_of_range("control array index");
    return *elements_[static_cast<std::size_t>(index)];
}

Control& ControlArray::create()
{
    auto element = std::make_unique<Control>(*elements_.front());
    element->index = size();
    element->Visible = false;
    surface_.add(*element);
    elements_.push_back(std::move(element));
    return *elements_.back();
}

void ControlArray::createUpTo(int lastIndex)
{
    while (size() <= lastIndex) create();
}

void ControlArray::destroyFrom(int firstIndex)
{
    const auto keep = static_cast<std::size_t>(std::max(firstIndex, 1));
    while (elements_.size() > keep) {
        surface_.remove(*elements_.back());
        elements_.pop_back();
    }
}

void Surface::add(Control& control)
{
    stack_.push_back(&control);
    ++stackChanges_;
}

void Surface::remove(Control& control)
{
    stack_.erase(std::remove(stack_.begin(), stack_.end(), &control), stack_.end());
    ++stackChanges_;
    if (pressed_ == &control) pressed_ = nullptr;
}

void Surface::bringToFront(Control& control)
{
    auto it = std::find(stack_.begin(), stack_.end(), &control);
    if (it == stack_.end()) return;
    stack_.erase(it);
    stack_.push_back(&control);
    ++stackChanges_;
}

void Surface::sendToBack(Control& control)
{
    auto it = std::find(stack_.begin(), stack_.end(), &control);
    if (it == stack_.end()) return;
    stack_.erase(it);
    stack_.insert(stack_.begin(), &control);
    ++stackChanges_;
}

int Surface::stackPosition(const Control& control) const
{
    auto it = std::find(stack_.begin(), stack_.end(), &control);
    return it == stack_.end() ? -1 : static_cast<int>(it - stack_.begin());
}

Control* Surface::hitTest(float x, float y) const
{
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
        Control* c = *it;
        if (c->kind != ControlKind::Image && c->kind != ControlKind::Label) continue;
        if (c->Visible && c->contains(x, y)) return c;
    }
    return nullptr;
}

void Surface::mouseDown(float x, float y, std::int16_t button, std::int16_t shift)
{
    Control* target = hitTest(x, y);
    if (target && !target->Enabled) target = nullptr;
    pressed_ = target;
    pressedTable_ = target == nullptr;
    dispatch(target, Event::Down, x, y, button, shift);
}

void Surface::mouseMove(float x, float y, std::int16_t button, std::int16_t shift)
{
    Control* target = nullptr;
    if (button != 0 && (pressed_ || pressedTable_)) {
        target = pressed_;  // a held button keeps the events with the control it pressed
    } else {
        target = hitTest(x, y);
        if (target && !target->Enabled) target = nullptr;
    }
    dispatch(target, Event::Move, x, y, button, shift);
}

void Surface::mouseUp(float x, float y, std::int16_t button, std::int16_t shift)
{
    Control* target = pressed_;
    const bool wasTable = pressedTable_;
    pressed_ = nullptr;
    pressedTable_ = false;
    if (!target && !wasTable) {
        target = hitTest(x, y);
        if (target && !target->Enabled) target = nullptr;
    }
    dispatch(target, Event::Up, x, y, button, shift);
    // A click is a left press and release on the same control; a handler of the release may
    // have hidden or disabled it, which then swallows the click as the desktop does.
    if (target && button == kLeftButton && target->Visible && target->Enabled && target->contains(x, y)) {
        if (target->array) {
            if (target->array->onClick) target->array->onClick(target->index);
        } else if (target->onClick) {
            target->onClick();
        }
    }
}

void Surface::dispatch(Control* target, Event event, float x, float y, std::int16_t button, std::int16_t shift)
{
    if (!target) {
        const MouseEvent e{button, shift, x, y};
        const auto& handler = event == Event::Down ? onMouseDown : event == Event::Move ? onMouseMove : onMouseUp;
        if (handler) handler(e);
        return;
    }
    const MouseEvent e{button, shift, x - target->Left, y - target->Top};
    if (target->array) {
        ControlArray& a = *target->array;
        const auto& handler = event == Event::Down ? a.onMouseDown : event == Event::Move ? a.onMouseMove : a.onMouseUp;
        if (handler) handler(target->index, e);
        return;
    }
    const auto& handler =
        event == Event::Down ? target->onMouseDown : event == Event::Move ? target->onMouseMove : target->onMouseUp;
    if (handler) handler(e);
}

}  // namespace pexadu
