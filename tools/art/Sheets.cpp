/*
 * Composes finished picture files into PNGs for checking by eye. The contact sheet streams
 * pictures through a small layout cursor that wraps lines and tracks the height used, then crops
 * the sheet to that height. The mock table instead places pictures at fixed coordinates, written
 * for the full-size table and multiplied by one factor for the reduced one. Both take files by
 * number or by name from subfolders of the art folder, and both report only whether the PNG was
 * saved.
 */
#include "Sheets.h"

#include <QImage>
#include <QPainter>

#include <vector>

namespace pexadu::art {
namespace {

// A file that is missing or unreadable yields a null image, which leaves a gap in the sheet but
// does not stop the run.
QImage load(const QString &folder, int number)
{
    return QImage(QStringLiteral("%1/gif/%2.gif").arg(folder).arg(number));
}

QImage loadNamed(const QString &folder, const char *name)
{
    return QImage(QStringLiteral("%1/pictures/%2.gif").arg(folder, QLatin1String(name)));
}

// Lays pictures left to right, wrapping at the sheet's width.
class Row {
public:
    // Keeps a reference to the painter, which must stay active for as long as pictures are added.
    Row(QPainter &p, int width) : p_(p), width_(width) {}
    void add(const QImage &image, int gap = 6)
    {
        // The gap after a picture does not count for the wrap, only its own right edge does.
        if (x_ + image.width() > width_) newLine();
        p_.drawImage(x_, y_, image);
        x_ += image.width() + gap;
        tallest_ = std::max(tallest_, image.height());
    }
    void newLine(int gap = 10)
    {
        // Uses the tallest picture of the finished line. A second call in a row adds just its gap,
        // as the height was reset.
        y_ += tallest_ + gap;
        x_ = 8;
        tallest_ = 0;
    }
    int bottom() const { return y_ + tallest_; }

private:
    QPainter &p_;
    int width_;
    int x_ = 8;
    int y_ = 8;
    int tallest_ = 0;
};

} // namespace

bool writeContactSheet(const QString &folder, const QString &pngPath)
{
    // Height 2400 is an upper limit, cropped at the end. A new QImage has undefined pixels, so the
    // felt is stretched over all of it first.
    QImage sheet(1500, 2400, QImage::Format_ARGB32);
    QPainter p(&sheet);
    const QImage felt = loadNamed(folder, "table-green");
    p.drawImage(sheet.rect(), felt);
    // The limit of 1492 leaves the same 8-pixel margin on the right as on the left.
    Row row(p, sheet.width() - 8);
    for (int s = 0; s < 4; ++s) {
        // Card files are numbered 16 * suit + rank, with the ace as 14 and the two as 15. Each
        // line thus shows ace, king down to three, then the two.
        for (int r = 14; r >= 3; --r) row.add(load(folder, 16 * s + (r == 14 ? 14 : r)), 4);
        row.add(load(folder, 16 * s + 15), 4);
        row.newLine(6);
    }
    row.add(load(folder, 16)); row.add(load(folder, 17)); row.add(load(folder, 18));
    for (int n : {260, 261, 263, 266, 272}) row.add(load(folder, n));
    row.newLine();
    for (int i = 301; i <= 354; ++i) {
        row.add(load(folder, i), 3);
        // The small cards take 13 numbers per suit from 301, so 326 ends the second suit.
        if (i == 326) row.newLine(6);
    }
    row.newLine();
    for (int n : {275, 279, 130, 132, 135}) row.add(load(folder, n));
    for (int n : {232, 235, 238}) row.add(load(folder, n));
    row.newLine();
    for (int i = 150; i <= 169; ++i) row.add(load(folder, i), 4);
    row.newLine();
    for (int i = 283; i <= 300; ++i) row.add(load(folder, i), 4);
    for (int i : {450, 451, 516, 518, 517, 519}) row.add(load(folder, i), 4);
    row.newLine();
    for (int i = 170; i <= 192; ++i) row.add(load(folder, i), 4);
    row.newLine();
    for (int i : {280, 360, 361, 362}) row.add(load(folder, i));
    for (const char *name : {"clock", "wealth-mark", "details-icon", "shuffle-banner", "bird", "playable-mark",
                             "location-strip", "window-icon", "close-normal", "close-hover", "close-pressed",
                             "minimise-normal", "minimise-hover", "minimise-pressed", "skin"})
        row.add(loadNamed(folder, name));
    row.newLine();
    for (int i = 240; i <= 259; ++i) {
        // Nearest-neighbour scaling keeps the file's own colours unblended. Eight fit on a line
        // (the ninth would end at 1586, past 1492), so ten take two lines before the break at 249.
        row.add(load(folder, i).scaled(170, 180, Qt::IgnoreAspectRatio, Qt::FastTransformation), 6);
        if (i == 249) row.newLine();
    }
    row.newLine();
    p.end();
    // The last newLine has already moved the cursor below the final row, so bottom() covers
    // everything drawn.
    return sheet.copy(0, 0, sheet.width(), std::min(sheet.height(), row.bottom() + 8)).save(pngPath);
}

bool writeMockTable(const QString &folder, const QString &pngPath, bool reduced)
{
    // A full-scale length of 1024 becomes 800.
    const qreal s = reduced ? 0.78125 : 1.0;
    // The felt is itself the canvas, so its size decides the size of the PNG.
    QImage table = reduced ? loadNamed(folder, "table-small") : loadNamed(folder, "table-green");
    QPainter p(&table);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Takes full-scale coordinates and stretches the picture to the given box, whatever its own
    // size.
    auto at = [&](qreal x, qreal y, qreal w, qreal h, const QImage &image) {
        p.drawImage(QRectF(x * s, y * s, w * s, h * s), image);
    };
    const QImage top = loadNamed(folder, "top-bar");
    const QImage bottom = loadNamed(folder, "bottom-bar");
    p.drawImage(QRectF(0, 0, table.width(), 90 * s), top);
    p.drawImage(QRectF(0, table.height() - 117 * s, table.width(), 117 * s), bottom);
    at(10, 668, 85, 90, load(folder, 240));
    at(7, 15, 70, 62, load(folder, 251));
    at(350, 15, 70, 62, load(folder, 244));
    at(693, 15, 70, 62, load(folder, 257));
    at(632, 654, 394, 39, loadNamed(folder, "location-strip"));
    at(936, 680, 82, 80, loadNamed(folder, "bird"));
    // The four arrays run in parallel: entry b is one button's picture in either scale and its
    // position.
    const int buttons[9] = {150, 152, 154, 158, 160, 162, 164, 166, 168};
    const int reducedButtons[9] = {150, 283, 285, 289, 291, 293, 295, 297, 299};
    const qreal bx[9] = {573, 648, 718, 788, 858, 648, 718, 788, 858};
    const qreal by[9] = {730, 699, 699, 699, 699, 731, 731, 731, 731};
    for (int b = 0; b < 9; ++b)
        at(bx[b], by[b], b == 0 ? 50 : 60, 30, load(folder, reduced ? reducedButtons[b] : buttons[b]));
    at(478, 500, 60, 40, load(folder, 178));
    at(900, 280, 70, 29, load(folder, 280));
    // Back-fans of the other seats, natural size at full scale, 0.7 of the frame reduced.
    const QImage fan = load(folder, 272);
    if (reduced) {
        for (const QPointF &pos : {QPointF(0, 240), QPointF(430, 90), QPointF(860, 240)})
            p.drawImage(QRectF(pos.x() * s, pos.y() * s, 170 * s * 0.7, 200 * s * 0.7), fan);
    } else {
        for (const QPointF &pos : {QPointF(0, 240), QPointF(430, 90), QPointF(860, 240)})
            p.drawImage(pos, fan);
    }
    // Columns: the sevens with a few neighbours, as built out mid-hand.
    const int columnSuit[4] = {3, 2, 1, 0};
    for (int c = 0; c < 4; ++c) {
        const int suit = columnSuit[c];
        // Column c shows faces 7 - c to 7 + c: one card in the first, seven in the last. Going
        // down from the king lets each lower card overlap the one above, 21 units further down.
        for (int face = 13; face >= 1; --face) {
            if (face > 7 + c || face < 7 - c) continue;
            const int i = face - 1;
            const int rank = face == 1 ? 14 : face == 2 ? 15 : face;
            // Full-size ace of suit 3: 48 + 14 = 62. Reduced cards count from the ace instead, so
            // the seven of suit 2 is 300 + 26 + 7 = 333.
            const int number = reduced ? (face == 1 ? 301 + 13 * suit : face == 2 ? 302 + 13 * suit : 300 + 13 * suit + face)
                                       : 16 * suit + rank;
            at(260 + c * 135, 200 + (12 - i) * 21, 63, 84, load(folder, number));
        }
    }
    // Thirteen cards, 20 pixels apart, one raised, sorted spades to diamonds, king to ace.
    struct Held { int suit; int face; };
    const Held hand[13] = {{3, 13}, {3, 10}, {3, 7}, {3, 1}, {2, 12}, {2, 9}, {2, 2},
                           {1, 11}, {1, 8}, {1, 5}, {0, 10}, {0, 6}, {0, 3}};
    for (int k = 0; k < 13; ++k) {
        const int suit = hand[k].suit, face = hand[k].face;
        const int rank = face == 1 ? 14 : face == 2 ? 15 : face;
        const int number = reduced ? (face == 1 ? 301 + 13 * suit : face == 2 ? 302 + 13 * suit : 300 + 13 * suit + face)
                                   : 16 * suit + rank;
        const qreal y = k == 5 ? 565 - 24 : 565;
        at(300 + k * 20, y, 90, 120, load(folder, number));
        // The mark lies 9 to 14 units from the card's left edge, within the 20 the next card
        // leaves uncovered.
        if (k == 2 || k == 9)
            at(300 + k * 20 + 9, 565 - 12, 5, 5, loadNamed(folder, "playable-mark"));
    }
    at(920, 280 - 45, 81, 38, loadNamed(folder, "clock"));
    p.end();
    return table.save(pngPath);
}

} // namespace pexadu::art
