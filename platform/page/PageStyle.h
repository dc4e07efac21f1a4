// Style declarations a pane keeps, from a style attribute and from a fetched style sheet alike.
// The text layout runs on the window's thread and trusts every length it is given (a cell padded
// by forty million pixels lays out for minutes), so a page's style is read here first and
// written again: a short list of properties a banner needs (colours, fonts, text alignment and
// decoration, margins, paddings, borders, widths and heights, backgrounds without a picture),
// each value checked, every length clamped to what a pane can show. A declaration or a rule that
// does not read as one of these is dropped; nothing else (no @-rule, no address, no escape) is
// written. One linear pass; the output is never longer than a bounded list of short rules.
#pragma once

#include <QString>
#include <QStringView>

namespace pexadu {

namespace pagestyle {
// A length is clamped to 512 px (the largest size a page may give), 384 pt, 32 em or ex, 100 %.
inline constexpr int kMaxPixels = 512;
// Declarations kept of one block, rules kept of one sheet.
inline constexpr int kMaxDeclarations = 32;
inline constexpr int kMaxRules = 256;
}  // namespace pagestyle

// The kept declarations of a style attribute's text ("color: red; padding: 4px"), or an empty
// text when none is kept.
QString CleanDeclarations(QStringView text);

// The kept rules of a style sheet, one a line ("td { padding: 4px }"); selectors are type,
// class and id selectors, descendant and child combinators, in groups.
QString CleanStyleSheet(QStringView text);

}  // namespace pexadu
