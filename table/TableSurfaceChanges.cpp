#include "table/TableSurfaceChanges.h"

#include <algorithm>
#include <unordered_map>

#include "table/Rounding.h"

namespace pexadu {
namespace {

// Equal texts, without reading the characters when both still share the string they were copied
// from (the usual case: a caption nobody assigned since the last look).
bool SameText(const QString& a, const QString& b)
{
    if (a.size() != b.size()) return false;
    if (a.constData() == b.constData()) return true;
    return a == b;
}

}  // namespace

QRect ControlPixelRect(const Control& c)
{
    const int left = RoundToPixel(c.Left);
    const int top = RoundToPixel(c.Top);
    return QRect(left, top, RoundToPixel(c.Left + c.Width) - left, RoundToPixel(c.Top + c.Height) - top);
}

bool PaintsOnSurface(const Control& c)
{
    if (!c.Visible) return false;
    if (c.kind == ControlKind::Image) return !c.Picture.isNull();
    return c.kind == ControlKind::Label;
}

SurfaceChanges::Look SurfaceChanges::lookOf(const Control& c)
{
    Look look;
    look.control = &c;
    look.painted = PaintsOnSurface(c);
    if (!look.painted) return look;  // nothing drawn: nothing else of it matters to the painter
    look.left = c.Left, look.top = c.Top, look.width = c.Width, look.height = c.Height;
    look.rect = ControlPixelRect(c);
    look.kind = c.kind;
    if (c.kind == ControlKind::Image) {
        look.stretch = c.Stretch;
        look.picture = c.Picture.key();
        look.pictureData = c.Picture.decodedData();
    } else {
        look.caption = c.Caption;
        look.fontName = c.FontName;
        look.fontSize = c.FontSize;
        look.bold = c.FontBold;
        look.fore = c.ForeColor;
        look.backTransparent = c.BackTransparent;
        look.back = c.BackColor;
        look.alignment = c.Alignment;
    }
    return look;
}

bool SurfaceChanges::same(const Look& a, const Look& b)
{
    if (a.painted != b.painted) return false;
    if (!a.painted) return true;
    if (a.rect != b.rect || a.kind != b.kind) return false;
    if (a.kind == ControlKind::Image) return a.stretch == b.stretch && a.picture == b.picture;
    return a.fontSize == b.fontSize && a.bold == b.bold && a.fore == b.fore && a.backTransparent == b.backTransparent &&
           (a.backTransparent || a.back == b.back) && a.alignment == b.alignment && SameText(a.caption, b.caption) &&
           SameText(a.fontName, b.fontName);
}

bool SurfaceChanges::unchanged(std::size_t i, const Control& c) const
{
    // A control that was not drawn reads only its visibility while it stays hidden.
    if (!painted_[i]) return !c.Visible || !PaintsOnSurface(c);
    const Seen& seen = seen_[i];
    if (!c.Visible || c.kind != seen.kind) return false;
    if (c.Left != seen.left || c.Top != seen.top || c.Width != seen.width || c.Height != seen.height) return false;
    if (seen.kind == ControlKind::Image) return c.Stretch == seen.stretch && c.Picture.key() == seen.picture;
    const SeenText& text = texts_[i];
    if (c.FontSize != text.fontSize || c.FontBold != text.bold || c.BackTransparent != text.backTransparent ||
        c.Alignment != text.alignment || c.ForeColor != text.fore || (!c.BackTransparent && c.BackColor != text.back))
        return false;
    // The same characters as last seen, or equal ones (then the look's own copy is read).
    if (c.Caption.size() != text.captionSize || c.FontName.size() != text.fontNameSize) return false;
    return (c.Caption.constData() == text.caption || c.Caption == looks_[i].caption) &&
           (c.FontName.constData() == text.fontName || c.FontName == looks_[i].fontName);
}

void SurfaceChanges::pack(std::size_t i)
{
    const Look& look = looks_[i];
    controls_[i] = look.control;
    painted_[i] = look.painted ? 1 : 0;
    seen_[i] = Seen{look.left, look.top, look.width, look.height, look.picture, look.pictureData, look.kind, look.stretch};
    if (look.painted && look.kind == ControlKind::Label)
        texts_[i] = SeenText{look.caption.constData(), look.fontName.constData(), look.caption.size(),
                             look.fontName.size(), look.fore, look.back, look.fontSize, look.bold,
                             look.backTransparent, look.alignment};
}

void SurfaceChanges::keep(std::size_t i, Look look)
{
    looks_[i] = std::move(look);
    pack(i);
}

void SurfaceChanges::packAll()
{
    const std::size_t n = looks_.size();
    controls_.resize(n);
    painted_.resize(n);
    seen_.resize(n);
    texts_.resize(n);
    for (std::size_t i = 0; i < n; ++i) pack(i);
}

void SurfaceChanges::add(QRegion& region, const Look& look)
{
    if (look.painted && !look.rect.isEmpty()) region += look.rect;
}

void SurfaceChanges::markReordered(const Surface& model, std::vector<char>& moved) const
{
    const std::vector<Control*>& stack = model.stacking();
    std::unordered_map<const Control*, int> before;
    before.reserve(looks_.size());
    for (std::size_t i = 0; i < looks_.size(); ++i) before.emplace(looks_[i].control, static_cast<int>(i));
    // Old positions of the controls in their new order; a new control counts as moved.
    std::vector<int> old(stack.size(), -1);
    for (std::size_t i = 0; i < stack.size(); ++i) {
        const auto it = before.find(stack[i]);
        if (it != before.end()) old[i] = it->second;
    }
    // A longest increasing run of old positions (patience sorting) keeps its relative order; every
    // other control changed its place among them.
    std::vector<int> tails;          // index into `old` of the smallest tail of each run length
    std::vector<int> link(stack.size(), -1);
    for (std::size_t i = 0; i < stack.size(); ++i) {
        if (old[i] < 0) continue;
        const auto pos = std::lower_bound(tails.begin(), tails.end(), old[i], [&](int t, int v) { return old[static_cast<std::size_t>(t)] < v; });
        if (pos != tails.begin()) link[i] = *(pos - 1);
        if (pos == tails.end())
            tails.push_back(static_cast<int>(i));
        else
            *pos = static_cast<int>(i);
    }
    moved.assign(stack.size(), 1);
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = link[static_cast<std::size_t>(i)]) moved[static_cast<std::size_t>(i)] = 0;
}

void SurfaceChanges::prefetch(const std::vector<Control*>& stack) const
{
    // The controls live apart from each other and are seldom in the cache when the loop turns
    // again; a hidden one is read for its visibility alone, a picture also for its picture's
    // data, a label for its text, font and colours.
    for (std::size_t i = 0; i < stack.size(); ++i) {
        const Control* c = stack[i];
        __builtin_prefetch(&c->Visible);
        if (!painted_[i]) continue;
        const Seen& seen = seen_[i];
        if (seen.kind == ControlKind::Image) {
            __builtin_prefetch(&c->Picture);
            if (const char* data = static_cast<const char*>(seen.pictureData)) {
                __builtin_prefetch(data);
                __builtin_prefetch(data + 64);
            }
        } else {
            __builtin_prefetch(&c->Caption);
            __builtin_prefetch(&c->ForeColor);
            __builtin_prefetch(&c->Alignment);
            __builtin_prefetch(&texts_[i]);
        }
    }
}

QRegion SurfaceChanges::collect(const Surface& model)
{
    QRegion region;
    const QRect bounds(0, 0, RoundToPixel(model.Width), RoundToPixel(model.Height));
    const qint64 picture = model.Picture.key();
    whole_ = !known_ || picture != picture_ || bounds != bounds_;
    if (whole_) {
        accept(model);
        return QRegion(bounds);
    }

    const std::vector<Control*>& stack = model.stacking();
    const std::size_t n = stack.size();
    const bool sameOrder = n == controls_.size() &&
                           ((&model == surface_ && model.stackingChanges() == stackingChanges_) ||
                            std::equal(stack.begin(), stack.end(), controls_.begin()));
    surface_ = &model;
    stackingChanges_ = model.stackingChanges();
    if (sameOrder) {
        prefetch(stack);
        for (std::size_t i = 0; i < n; ++i) {
            const Control& c = *stack[i];
            if (unchanged(i, c)) continue;
            Look now = lookOf(c);
            if (!same(now, looks_[i])) {
                add(region, looks_[i]);
                add(region, now);
            }
            // The new values are kept either way (a move inside the same pixels paints nothing).
            keep(i, std::move(now));
        }
        return region;
    }

    // The stacking order changed: match the controls by identity, repaint those that changed or
    // changed their place among the others, and the places of those that left the surface.
    std::vector<char> moved;
    markReordered(model, moved);
    std::unordered_map<const Control*, const Look*> before;
    before.reserve(looks_.size());
    for (const Look& look : looks_) before.emplace(look.control, &look);
    std::vector<Look> looks;
    looks.reserve(stack.size());
    for (std::size_t i = 0; i < stack.size(); ++i) {
        Look now = lookOf(*stack[i]);
        const auto it = before.find(stack[i]);
        if (it == before.end()) {
            add(region, now);
        } else {
            if (moved[i] || !same(now, *it->second)) {
                add(region, *it->second);
                add(region, now);
            }
            before.erase(it);
        }
        looks.push_back(std::move(now));
    }
    for (const auto& [control, look] : before) add(region, *look);
    looks_ = std::move(looks);
    packAll();
    return region;
}

void SurfaceChanges::accept(const Surface& model)
{
    known_ = true;
    picture_ = model.Picture.key();
    bounds_ = QRect(0, 0, RoundToPixel(model.Width), RoundToPixel(model.Height));
    surface_ = &model;
    stackingChanges_ = model.stackingChanges();
    const std::vector<Control*>& stack = model.stacking();
    looks_.clear();
    looks_.reserve(stack.size());
    for (const Control* c : stack) looks_.push_back(lookOf(*c));
    packAll();
}

}  // namespace pexadu
