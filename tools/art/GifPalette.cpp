// Median cut over the picture's own colours: the boxes with the widest spread of
// pixels are split at their weighted median until 256 boxes (255 with a transparent
// entry) exist; each box's weighted mean is a palette entry.
#include "GifWriter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

namespace pexadu::art {
namespace {

// One distinct opaque colour with the number of pixels that have it, so later steps work per
// colour rather than per pixel.
struct Colour {
    QRgb rgb;
    std::uint32_t count;
};

// A half-open range of the shared colours vector. Splitting re-sorts only inside that range, so
// the other boxes stay valid. The last three fields mean nothing until measure() has run.
struct Box {
    std::size_t begin;
    std::size_t end;
    int channel = 0;   // 0 red, 1 green, 2 blue: the widest one
    // Already scaled by the channel factors in measure(), so it is not a plain 0..255 difference.
    int spread = 0;
    std::uint64_t weight = 0;
};

int channelOf(QRgb rgb, int channel)
{
    return channel == 0 ? qRed(rgb) : channel == 1 ? qGreen(rgb) : qBlue(rgb);
}

// The range must not be empty, or lo would stay above hi and the spreads would be negative.
void measure(Box &box, const std::vector<Colour> &colours)
{
    int lo[3] = {255, 255, 255};
    int hi[3] = {0, 0, 0};
    box.weight = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], channelOf(colours[i].rgb, c));
            hi[c] = std::max(hi[c], channelOf(colours[i].rgb, c));
        }
        box.weight += colours[i].count;
    }
    // Green weighs most in perceived brightness; favouring it spends entries where
    // banding would show first.
    const int spread[3] = {(hi[0] - lo[0]) * 3, (hi[1] - lo[1]) * 4, (hi[2] - lo[2]) * 2};
    // On a tie the first channel wins: ranges of 40 red, 30 green and 50 blue scale to 120, 120
    // and 100, so red is chosen.
    box.channel = static_cast<int>(std::max_element(spread, spread + 3) - spread);
    box.spread = spread[box.channel];
}

// Adding half the weight rounds to nearest: a value of 10 once and 11 twice gives (32 + 1) / 3 =
// 11, where truncation would give 10.
QRgb meanOf(const Box &box, const std::vector<Colour> &colours)
{
    std::uint64_t sum[3] = {0, 0, 0};
    std::uint64_t weight = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
        sum[0] += std::uint64_t(qRed(colours[i].rgb)) * colours[i].count;
        sum[1] += std::uint64_t(qGreen(colours[i].rgb)) * colours[i].count;
        sum[2] += std::uint64_t(qBlue(colours[i].rgb)) * colours[i].count;
        weight += colours[i].count;
    }
    if (weight == 0)
        return qRgb(0, 0, 0);
    return qRgb(int((sum[0] + weight / 2) / weight), int((sum[1] + weight / 2) / weight),
                int((sum[2] + weight / 2) / weight));
}

// Squared distance with the same 3:4:2 factors as measure(). Its maximum, 9 * 255 * 255 = 585225,
// fits an int. The strict comparison keeps the lowest index on a tie.
int nearest(QRgb rgb, const std::vector<QRgb> &palette)
{
    int best = 0;
    int bestDistance = INT32_MAX;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const int dr = qRed(rgb) - qRed(palette[i]);
        const int dg = qGreen(rgb) - qGreen(palette[i]);
        const int db = qBlue(rgb) - qBlue(palette[i]);
        const int distance = dr * dr * 3 + dg * dg * 4 + db * db * 2;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

} // namespace

IndexedPicture quantise(const QImage &source)
{
    // ARGB32 lets each scan line be read as QRgb with colours not premultiplied by alpha.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    IndexedPicture out;
    out.width = image.width();
    out.height = image.height();
    out.pixels.resize(std::size_t(out.width) * std::size_t(out.height));

    std::unordered_map<QRgb, std::uint32_t> histogram;
    bool anyClear = false;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Pixels at or above the threshold are counted as fully opaque, so one colour at
            // different alphas makes one entry.
            if (qAlpha(row[x]) < kAlphaThreshold)
                anyClear = true;
            else
                ++histogram[row[x] | 0xFF000000u];
        }
    }
    // Indices are stored in one byte, so the transparent entry has to come out of the 256.
    const std::size_t limit = anyClear ? 255 : 256;

    std::vector<Colour> colours;
    colours.reserve(histogram.size());
    for (const auto &[rgb, count] : histogram)
        colours.push_back({rgb, count});
    // A stable order keeps the output the same from run to run.
    std::sort(colours.begin(), colours.end(), [](const Colour &a, const Colour &b) { return a.rgb < b.rgb; });

    // Few enough colours are kept exactly, and nearest() then finds each at distance zero.
    if (colours.size() <= limit) {
        for (const Colour &c : colours)
            out.palette.push_back(c.rgb);
    } else {
        std::vector<Box> boxes{{0, colours.size()}};
        measure(boxes[0], colours);
        while (boxes.size() < limit) {
            // Split the box whose spread, weighted by its share of pixels, is largest.
            auto pick = boxes.end();
            double bestScore = 0;
            for (auto it = boxes.begin(); it != boxes.end(); ++it) {
                if (it->end - it->begin < 2 || it->spread == 0)
                    continue;
                // The square root keeps large flat areas from taking every split: spread 400 over
                // 64 pixels scores 3200, close to the 4000 of spread 40 over 10000.
                const double score = double(it->spread) * std::sqrt(double(it->weight));
                if (score > bestScore) {
                    bestScore = score;
                    pick = it;
                }
            }
            if (pick == boxes.end())
                break;
            Box box = *pick;
            const int channel = box.channel;
            std::sort(colours.begin() + std::ptrdiff_t(box.begin), colours.begin() + std::ptrdiff_t(box.end),
                      [channel](const Colour &a, const Colour &b) {
                          return channelOf(a.rgb, channel) < channelOf(b.rgb, channel);
                      });
            std::uint64_t half = box.weight / 2;
            std::uint64_t seen = 0;
            // The cut stays between begin + 1 and end - 1, so neither half is empty. Counts 5, 1,
            // 1, 1 cut after the first colour; counts 1, 1, 1, 5 cut before the last.
            std::size_t cut = box.begin + 1;
            for (std::size_t i = box.begin; i < box.end - 1; ++i) {
                seen += colours[i].count;
                cut = i + 1;
                if (seen >= half)
                    break;
            }
            Box low{box.begin, cut};
            Box high{cut, box.end};
            measure(low, colours);
            measure(high, colours);
            *pick = low;
            // push_back may reallocate and invalidate pick, so the low half has to be stored
            // first.
            boxes.push_back(high);
        }
        for (const Box &box : boxes)
            out.palette.push_back(meanOf(box, colours));
    }
    // A fully transparent or empty picture has no opaque colours; this gives it one entry all the
    // same.
    if (out.palette.empty())
        out.palette.push_back(qRgb(0, 0, 0));
    if (anyClear) {
        // Taken before the push, so the size is the index of the new last entry, at most 255.
        out.transparentIndex = static_cast<int>(out.palette.size());
        out.palette.push_back(qRgb(0, 0, 0));
    }

    std::unordered_map<QRgb, std::uint8_t> lookup;
    // The transparent entry is left out of the search, or a dark opaque pixel could match its
    // black and vanish.
    const std::size_t opaqueCount = out.palette.size() - (anyClear ? 1 : 0);
    const std::vector<QRgb> opaque(out.palette.begin(), out.palette.begin() + std::ptrdiff_t(opaqueCount));
    for (const auto &[rgb, count] : histogram)
        lookup[rgb] = static_cast<std::uint8_t>(nearest(rgb, opaque));
    std::size_t at = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x, ++at) {
            // The threshold and alpha mask must match those of the histogram pass; otherwise
            // lookup would miss and silently insert index 0.
            out.pixels[at] = qAlpha(row[x]) < kAlphaThreshold ? static_cast<std::uint8_t>(out.transparentIndex)
                                                               : lookup[row[x] | 0xFF000000u];
        }
    }
    return out;
}

} // namespace pexadu::art
