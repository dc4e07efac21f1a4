// The control model of the table picture Pic1: windowless controls with float geometry, a picture
// or a caption, a stacking order and mouse handlers. Positions stay fractional, so a position that
// is derived from another control's read-back value keeps the fraction the layout computed.
//
// A control array is a vector of controls; a new element copies element 0 and starts hidden.
// The Surface keeps the stacking order and routes a mouse event to the topmost visible control
// under the pointer (a disabled one passes it to the table itself, as windowless controls do).
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pexadu {

inline constexpr std::int16_t kLeftButton = 1;
inline constexpr std::int16_t kRightButton = 2;
inline constexpr std::int16_t kMiddleButton = 4;

struct MouseEvent {
    std::int16_t button = 0;  // 1 left, 2 right, 4 middle; 0 on a move without a button
    std::int16_t shift = 0;
    float x = 0;  // relative to the control that receives the event
    float y = 0;
};

enum class ControlKind : std::uint8_t {
    Image,        // shows Picture, stretched to its rectangle or at its own size
    Label,        // shows Caption
    ListBox,      // a real list widget placed at the rounded rectangle
    TextBox,      // a real one-line edit placed at the rounded rectangle
    Placeholder,  // geometry only, for a real view another part of the window owns
};

enum class TextAlign : std::uint8_t { Left, Right, Center };

class ControlArray;
class Surface;

// A control's or the table's picture: an image, or a compiled-in picture whose size is known and
// whose pixels are decoded the first time anything looks at them (a paint, a comparison, a copy).
// A picture that is never shown before the player needs it is then never decoded in front of the
// connection and the main loop. Copies share the pixels, decoded once by whichever looks first.
// Its key tells pictures apart without their pixels, so that following what changed on the table
// decodes nothing: the pixels are decoded when they are first painted.
class ControlPicture {
public:
    ControlPicture() = default;
    ControlPicture(QImage image) : image_(std::move(image)) {}  // NOLINT: an image is a picture
    ControlPicture& operator=(QImage image);
    // A picture of the given size that decode() gives when it is first looked at.
    static ControlPicture deferred(QSize size, std::function<QImage()> decode);

    const QImage& image() const
    {
        if (pending_) decodePending();
        return image_;
    }
    operator const QImage&() const { return image(); }
    // The pixels to paint into in place.
    QImage& edit();
    // True while the pixels wait to be decoded.
    bool pending() const { return pending_ != nullptr; }

    bool isNull() const { return pending() ? size_.isEmpty() : image_.isNull(); }
    QSize size() const { return pending() ? size_ : image_.size(); }
    int width() const { return size().width(); }
    int height() const { return size().height(); }
    qint64 cacheKey() const { return image().cacheKey(); }
    // Tells pictures apart without decoding them: the same for every copy of the same pixels and
    // different for other pixels (an image's own cache key, or one that a deferred picture takes
    // when it is made and keeps once it is decoded).
    qint64 key() const { return key_ != 0 ? key_ : image_.cacheKey(); }
    // The decoded pixels' shared data, or nullptr while they wait to be decoded.
    const void* decodedData() const { return pending_ ? nullptr : const_cast<QImage&>(image_).data_ptr(); }
    const uchar* constBits() const { return image().constBits(); }
    QImage copy() const { return image().copy(); }
    QImage copy(const QRect& rect) const { return image().copy(rect); }
    QImage copy(int x, int y, int w, int h) const { return image().copy(x, y, w, h); }

    // The same pixels (decoding both).
    friend bool operator==(const ControlPicture& a, const ControlPicture& b) { return a.image() == b.image(); }
    friend bool operator==(const ControlPicture& a, const QImage& b) { return a.image() == b; }

private:
    void decodePending() const;
    // What the copies of a deferred picture share until they have its pixels.
    struct Pending {
        std::function<QImage()> decode;
        QImage image;
    };
    mutable QImage image_;
    mutable std::shared_ptr<Pending> pending_;
    QSize size_;
    qint64 key_ = 0;  // a deferred picture's key, kept once it is decoded; 0: the image's own
};

class Control {
public:
    QString name;
    ControlKind kind = ControlKind::Image;
    ControlArray* array = nullptr;  // set for elements of a control array
    std::int16_t index = 0;         // the element's index in its array

    float Left = 0;
    float Top = 0;
    float Width = 0;
    float Height = 0;
    bool Visible = true;
    bool Enabled = true;

    // Images. A control that does not stretch takes the size of each picture loaded into it.
    ControlPicture Picture;
    bool Stretch = false;

    // Labels and text boxes. Fonts are named as the design names them; the painter maps them.
    QString Caption;
    QString FontName = QStringLiteral("宋体");
    float FontSize = 9.0f;
    bool FontBold = false;
    QColor ForeColor = Qt::black;
    bool BackTransparent = true;
    QColor BackColor = Qt::black;
    TextAlign Alignment = TextAlign::Left;
    bool AutoSize = false;  // a label that sizes itself to its caption
    int MaxLength = 0;      // text boxes; 0 for no limit

    // List boxes.
    std::vector<QString> Items;

    QString ToolTip;
    bool HandPointer = false;

    // Handlers of a single control; an array's elements use the array's handlers instead.
    std::function<void(const MouseEvent&)> onMouseDown;
    std::function<void(const MouseEvent&)> onMouseMove;
    std::function<void(const MouseEvent&)> onMouseUp;
    std::function<void()> onClick;

    void setPicture(ControlPicture picture);
    void setStretch(bool on);
    void setCaption(const QString& caption);
    void setFontSize(float points);
    bool contains(float x, float y) const { return x >= Left && x < Left + Width && y >= Top && y < Top + Height; }

private:
    void fitToCaption();
};

// The pixel height of a point size on the 96-dpi grid the layout was drawn for.
int FontPixelSize(float points);

class ControlArray {
public:
    ControlArray(Surface& surface, Control design);
    ControlArray(const ControlArray&) = delete;
    ControlArray& operator=(const ControlArray&) = delete;

    std::int16_t size() const { return static_cast<std::int16_t>(elements_.size()); }
    bool has(int index) const { return index >= 0 && index < static_cast<int>(elements_.size()); }
    // Checked access: throws std::out_of_range for an index the array does not hold.
    Control& operator[](int index);
    const Control& operator[](int index) const;
    // nullptr for an index the array does not hold; for indexes that come from outside.
    Control* get(int index) { return has(index) ? elements_[static_cast<std::size_t>(index)].get() : nullptr; }

    // Adds the next element: a copy of element 0, hidden, on top of the stacking order.
    Control& create();
    void createUpTo(int lastIndex);
    // Destroys the elements from firstIndex on (never element 0), taking them off the surface.
    void destroyFrom(int firstIndex);

    std::function<void(std::int16_t index, const MouseEvent&)> onMouseDown;
    std::function<void(std::int16_t index, const MouseEvent&)> onMouseMove;
    std::function<void(std::int16_t index, const MouseEvent&)> onMouseUp;
    std::function<void(std::int16_t index)> onClick;

private:
    Surface& surface_;
    std::vector<std::unique_ptr<Control>> elements_;
};

// The table picture box Pic1 as a model: its own picture and size, its controls' stacking order
// (first painted first) and its own handlers for events on the bare table.
class Surface {
public:
    float Width = 1024;
    float Height = 768;
    ControlPicture Picture;

    std::function<void(const MouseEvent&)> onMouseDown;
    std::function<void(const MouseEvent&)> onMouseMove;
    std::function<void(const MouseEvent&)> onMouseUp;

    void add(Control& control);
    // Takes a control off the surface before it is destroyed.
    void remove(Control& control);
    void bringToFront(Control& control);
    void sendToBack(Control& control);
    const std::vector<Control*>& stacking() const { return stack_; }
    // Counts the changes of the stacking order (a control added, taken off or moved in it).
    std::uint64_t stackingChanges() const { return stackChanges_; }
    // 0 is the bottom of the stacking order; -1 for a control not on this surface.
    int stackPosition(const Control& control) const;

    // The topmost visible windowless control under the point, or nullptr for the bare table.
    Control* hitTest(float x, float y) const;

    // Pointer input in Pic1 pixels, routed as the desktop routes it to windowless controls.
    void mouseDown(float x, float y, std::int16_t button, std::int16_t shift = 0);
    void mouseMove(float x, float y, std::int16_t button, std::int16_t shift = 0);
    void mouseUp(float x, float y, std::int16_t button, std::int16_t shift = 0);

private:
    enum class Event { Down, Move, Up };
    void dispatch(Control* target, Event event, float x, float y, std::int16_t button, std::int16_t shift);

    std::vector<Control*> stack_;
    std::uint64_t stackChanges_ = 0;
    Control* pressed_ = nullptr;  // the control that took the last press, until its release
    bool pressedTable_ = false;
};

}  // namespace pexadu
