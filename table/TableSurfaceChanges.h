// What the table surface must repaint since it was last looked at. The game assigns the controls'
// fields directly, so the tracker keeps, per control, what the painter drew from it (its pixel
// rectangle, picture, caption and font) and compares the model with that on each look: a control
// that moved, changed picture or caption, or changed place in the stacking order is repainted in
// its old and its new rectangle; nothing else is. The look costs a few comparisons per control and
// touches no pixel, so it can run on every turn of the event loop.
#pragma once

#include <QColor>
#include <QRect>
#include <QRegion>
#include <QString>
#include <cstdint>
#include <vector>

#include "table/Control.h"

namespace pexadu {

// The pixel rectangle the painter gives a control.
QRect ControlPixelRect(const Control& c);

// Whether the painter draws anything of the control (a visible image with a picture or a label).
bool PaintsOnSurface(const Control& c);

class SurfaceChanges {
public:
    // What needs painting since the last look (or since start), and takes the model's present
    // state as seen. An empty region when nothing the painter draws changed.
    QRegion collect(const Surface& model);

    // Takes the model's present state as seen without reporting anything (after a whole repaint).
    void accept(const Surface& model);

    // Whether the last collect found a change of the table's own picture or size, which repaints
    // the whole surface.
    bool wholeChanged() const { return whole_; }

private:
    struct Look {
        const Control* control = nullptr;
        // The model's own values, compared as they are, so that an unchanged control costs a few
        // comparisons and no copy; the pixel rectangle is kept for the repaint.
        float left = 0, top = 0, width = 0, height = 0;
        QRect rect;
        bool painted = false;
        ControlKind kind = ControlKind::Image;
        bool stretch = false;
        bool bold = false;
        bool backTransparent = true;
        TextAlign alignment = TextAlign::Left;
        float fontSize = 0;
        qint64 picture = 0;
        const void* pictureData = nullptr;
        QColor fore;
        QColor back;
        QString caption;
        QString fontName;
    };
    // What a look at an unchanged control reads of what was seen. The look runs on every turn of
    // the loop over a few hundred controls, most of them hidden, and what it costs is the memory
    // it touches rather than the comparisons: these are packed apart from the looks, so that a
    // hidden control costs a byte of them and a painted one about a cache line.
    struct Seen {
        float left = 0, top = 0, width = 0, height = 0;
        qint64 picture = 0;
        // Where the picture's own data lay when seen, only to ask for that memory early: it is
        // never read through this.
        const void* pictureData = nullptr;
        ControlKind kind = ControlKind::Image;
        bool stretch = false;
    };
    struct SeenText {
        // The caption's and the font name's characters as last seen; the look keeps the strings
        // themselves, so these stay theirs until the look is replaced.
        const QChar* caption = nullptr;
        const QChar* fontName = nullptr;
        qsizetype captionSize = 0;
        qsizetype fontNameSize = 0;
        QColor fore;
        QColor back;
        float fontSize = 0;
        bool bold = false;
        bool backTransparent = true;
        TextAlign alignment = TextAlign::Left;
    };
    static Look lookOf(const Control& c);
    static bool same(const Look& a, const Look& b);
    // Whether control `i` of the last look still looks as it did, without making a new look of it.
    bool unchanged(std::size_t i, const Control& c) const;
    static void add(QRegion& region, const Look& look);
    // Takes `look` as what control `i` was last seen as.
    void keep(std::size_t i, Look look);
    void pack(std::size_t i);
    // Rebuilds the packed copies from looks_.
    void packAll();
    // Marks the controls whose order relative to the others changed (those outside a longest run
    // that kept its order); an inverted pair always has one of them marked.
    void markReordered(const Surface& model, std::vector<char>& moved) const;
    // Asks for the memory a look at the controls reads, all at once, so that the waits overlap.
    void prefetch(const std::vector<Control*>& stack) const;

    std::vector<Look> looks_;  // in the stacking order of the last look
    // Packed beside looks_, in the same order: the controls, whether each was painted, and what a
    // look compares of the painted ones.
    std::vector<const Control*> controls_;
    std::vector<std::uint8_t> painted_;
    std::vector<Seen> seen_;
    std::vector<SeenText> texts_;
    // The surface and its count of stacking changes at the last look: the same count of the same
    // surface is the same order.
    const Surface* surface_ = nullptr;
    std::uint64_t stackingChanges_ = 0;
    qint64 picture_ = 0;
    QRect bounds_;
    bool known_ = false;
    bool whole_ = false;
};

}  // namespace pexadu
