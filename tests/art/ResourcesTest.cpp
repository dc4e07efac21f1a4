// The compiled-in artwork against the numbers and sizes the client's id tables use.
#include "Resources.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace pexadu {
namespace {

// Both ends belong to the range, and all its pictures share one size.
struct Range {
    int first;
    int last;
    QSize size;
};

// Fixed sizes from the resource table; the fans grow and are checked apart.
const std::vector<Range> kFixedSizes = {
    {3, 15, {92, 122}},   {19, 31, {92, 122}},  {35, 47, {92, 122}},  {51, 63, {92, 122}},
    {16, 17, {92, 122}},  {18, 18, {78, 103}},  {150, 151, {48, 30}}, {152, 169, {55, 31}},
    {170, 173, {70, 29}}, {174, 177, {64, 26}}, {178, 186, {66, 38}}, {187, 192, {62, 25}},
    {232, 232, {91, 116}}, {235, 235, {91, 116}}, {238, 238, {91, 116}}, {240, 240, {85, 90}},
    {241, 241, {87, 92}}, {242, 259, {85, 90}}, {280, 282, {70, 29}}, {283, 300, {43, 24}},
    {301, 354, {72, 95}}, {360, 362, {70, 29}}, {450, 451, {55, 31}}, {516, 519, {57, 13}},
};

// A run of pictures that grows with its number; only the sizes of the first and the last are
// fixed.
struct Fan {
    int first;
    int last;
    QSize smallest;
    QSize largest;
};

const std::vector<Fan> kFans = {
    {130, 135, {78, 103}, {142, 123}},
    {260, 279, {78, 103}, {230, 169}},
};

// A path that can't be opened gives empty bytes, which the callers take as a picture that isn't
// there.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Gives a null image when the bytes are missing or don't decode as a GIF, so callers test isNull
// before they read pixels.
QImage imageOf(const QString &path)
{
    QImage image;
    image.loadFromData(bytesOf(path), "GIF");
    return image;
}

// A failed ASSERT leaves only this helper, so the calling loop goes on and one run reports every
// bad picture.
void expectGif89(const QString &path, QSize size)
{
    const QByteArray bytes = bytesOf(path);
    ASSERT_FALSE(bytes.isEmpty()) << qPrintable(path) << " is not compiled in";
    EXPECT_TRUE(bytes.startsWith("GIF89a")) << qPrintable(path);
    const QImage image = imageOf(path);
    ASSERT_FALSE(image.isNull()) << qPrintable(path) << " does not decode";
    EXPECT_EQ(image.size(), size) << qPrintable(path);
}

TEST(ArtResources, EveryNumberedPictureIsAGif89OfItsTableSize)
{
    for (const Range &range : kFixedSizes)
        for (int n = range.first; n <= range.last; ++n)
            expectGif89(gifResourcePath(n), range.size);
}

TEST(ArtResources, FansStartAtOneBackAndGrowToTheLargestFan)
{
    for (const Fan &fan : kFans) {
        // A default QSize is invalid, which lets the first picture of a fan skip the comparison
        // with a picture before it.
        QSize previous;
        for (int n = fan.first; n <= fan.last; ++n) {
            const QImage image = imageOf(gifResourcePath(n));
            ASSERT_FALSE(image.isNull()) << n;
            EXPECT_TRUE(bytesOf(gifResourcePath(n)).startsWith("GIF89a")) << n;
            if (n == fan.first) {
                EXPECT_EQ(image.size(), fan.smallest) << n;
            }
            if (n == fan.last) {
                EXPECT_EQ(image.size(), fan.largest) << n;
            }
            if (previous.isValid()) {
                // Each step must make the fan wider, while the height may stay the same.
                EXPECT_GT(image.width(), previous.width()) << n;
                EXPECT_GE(image.height(), previous.height()) << n;
            }
            previous = image.size();
        }
    }
}

// The numbers the id tables hand out, built from their rules: every one must exist.
std::vector<int> numbersTheTablesUse()
{
    // Some numbers are added more than once, 18 for example; that does no harm, because each is
    // only looked up.
    std::vector<int> numbers;
    for (int s = 0; s < 4; ++s) {
        // Full-scale numbers are 16 * s + r: s = 1 gives 19 to 31 and s = 3 gives 51 to 63. Only s
        // = 0 goes on past 15, to 16, 17 and 18.
        for (int r = 3; r <= (s == 0 ? 18 : 15); ++r)
            numbers.push_back(16 * s + r);                          // full scale
        // In each reduced block of 13, r = 14 and 15 come before r = 3. For s = 0 they are 301 and
        // 302, followed by 303 to 313; for s = 1 the block runs from 314 to 326.
        for (int r = 3; r <= 15; ++r)
            numbers.push_back(r <= 13 ? r + 13 * s + 300 : r + 13 * s + 287); // reduced
    }
    for (int n : {353, 354, 18})
        numbers.push_back(n);
    for (int n = 0; n <= 12; ++n)
        numbers.push_back(260 + n);
    // Three rules over the same n. The first gives 150 to 169, the second 150 and 151 and then 283
    // to 300, the third 240 to 259.
    for (int n = 0; n < 20; ++n) {
        numbers.push_back(150 + n);
        numbers.push_back(n < 2 ? 150 + n : 281 + n);
        numbers.push_back(240 + n);
    }
    for (int n = 0; n < 8; ++n)
        numbers.push_back(170 + n);
    for (int n = 0; n < 15; ++n)
        numbers.push_back(178 + n);
    for (int n : {280, 281, 282, 232, 235, 238, 360, 361, 362, 450, 451, 516, 517, 518, 519})
        numbers.push_back(n);
    for (int n = 130; n <= 135; ++n)
        numbers.push_back(n);
    return numbers;
}

TEST(ArtResources, EveryNumberTheIdTablesHandOutIsCompiledIn)
{
    for (const int n : numbersTheTablesUse())
        EXPECT_TRUE(QFile::exists(gifResourcePath(n))) << n;
}

// The mean over all pixels of the difference in brightness plus the difference in red. Red is
// added because brightness alone misses colour: (200, 0, 0) and (68, 68, 68) both have a grey
// value of 68, yet differ here by 132. The loops run over the first picture's size, so the second
// must be at least as large and neither may be empty.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qGray(p) - qGray(q)) + std::abs(qRed(p) - qRed(q));
        }
    return sum / (x.width() * x.height());
}

// A reduced picture under the wrong number would show another card at 800 x 600; the
// closest reduced picture to each full-scale face, shrunk, must be its own.
TEST(ArtResources, EachReducedCardShowsTheSameCardAsItsFullScalePicture)
{
    // Runs parallel to the pictures loaded below, so position i in both lists stands for number
    // 301 + i.
    std::vector<int> reducedNumbers;
    for (int n = 301; n <= 354; ++n)
        reducedNumbers.push_back(n);
    std::vector<QImage> reduced;
    for (const int n : reducedNumbers)
        reduced.push_back(imageOf(gifResourcePath(n)));
    for (int s = 0; s < 4; ++s) {
        for (int r = 3; r <= 15; ++r) {
            const int full = 16 * s + r;
            // The same rule as in numbersTheTablesUse. For s = 1 and r = 14 the full-scale picture
            // is 30 and its reduced one 14 + 13 + 287 = 314.
            const int expected = r <= 13 ? r + 13 * s + 300 : r + 13 * s + 287;
            // Pixels are compared one to one, so the face is brought to exactly the reduced size,
            // even though 92 x 122 has slightly different proportions.
            const QImage shrunk = imageOf(gifResourcePath(full))
                                      .scaled(QSize(72, 95), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            int best = -1;
            // Larger than any possible difference, so the first picture is taken at once; on a tie
            // the lower number stays.
            double bestDifference = 1e300;
            for (std::size_t i = 0; i < reduced.size(); ++i) {
                const double d = meanDifference(shrunk, reduced[i]);
                if (d < bestDifference) {
                    bestDifference = d;
                    best = reducedNumbers[i];
                }
            }
            // Pictures 353 and 354 take part as candidates but are the expected answer for no face
            // here.
            EXPECT_EQ(best, expected) << "full-scale picture " << full;
        }
    }
}

// Rounded corners need see-through pixels, or every card shows white corners on the felt.
TEST(ArtResources, CardsHaveSeeThroughCornersAndAnOpaqueFace)
{
    // Samples from both scales. By the number rules 14 and 301 are one card, and so are 62 and
    // 340.
    for (const int n : {3, 14, 15, 18, 62, 301, 340, 354}) {
        const QImage image = imageOf(gifResourcePath(n));
        ASSERT_FALSE(image.isNull()) << n;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << n;
        EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, image.height() - 1)), 0) << n;
        EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255) << n;
    }
}

struct Named {
    const char *name;
    QSize size;
};

const std::vector<Named> kWindowPictures = {
    {"table-green", {1024, 768}}, {"table-blue", {1024, 768}}, {"table-small", {800, 600}},
    {"top-bar", {1024, 90}},      {"bottom-bar", {1024, 117}}, {"location-strip", {394, 39}},
    {"skin", {46, 220}},          {"close-normal", {16, 16}},  {"close-hover", {16, 16}},
    {"close-pressed", {16, 16}},  {"minimise-normal", {16, 16}}, {"minimise-hover", {16, 16}},
    {"minimise-pressed", {16, 16}}, {"clock", {81, 38}},       {"playable-mark", {5, 5}},
    {"bird", {82, 80}},           {"details-icon", {91, 35}},  {"wealth-mark", {80, 29}},
    {"shuffle-banner", {185, 35}}, {"exit-dialog", {320, 180}}, {"other-exit-dialog", {319, 180}},
    {"reconnect-dialog", {278, 200}}, {"score-board", {640, 480}}, {"hero-board", {655, 454}},
};

TEST(ArtResources, EveryWindowPictureIsAGif89OfItsDesignSize)
{
    for (const Named &picture : kWindowPictures)
        expectGif89(pictureResourcePath(QString::fromLatin1(picture.name)), picture.size);
}

// The backgrounds are painted edge to edge under everything; a hole would show black.
TEST(ArtResources, TableBackgroundsAreOpaque)
{
    for (const char *name : {"table-green", "table-blue", "table-small", "top-bar", "bottom-bar"}) {
        const QImage image = imageOf(pictureResourcePath(QString::fromLatin1(name)));
        ASSERT_FALSE(image.isNull()) << name;
        // An alpha channel as such is allowed; the check fails when the picture has one and its
        // top-left pixel isn't fully opaque.
        EXPECT_FALSE(image.hasAlphaChannel() && qAlpha(image.pixel(0, 0)) < 255) << name;
    }
}

// Adds up the differences of the three channels, from 0 for equal colours to 765 between black and
// white; the limits of 30 and 300 below are on this scale.
int distance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The boards' close spots, at the top right in board pixels: the mark's light cross meets in the
// spot's middle, and a few pixels left of the spot the board is its plain self again.
TEST(ArtResources, EachBoardShowsACloseMarkInItsCloseSpot)
{
    struct Spot {
        const char *board;
        QPoint middle;
        QPoint left;
    };
    // In both boards the left point lies 16 pixels from the middle on the same row, so it must
    // already be outside the mark.
    for (const Spot &spot : {Spot{"score-board", {628, 20}, {612, 20}}, Spot{"hero-board", {636, 16}, {620, 16}}}) {
        const QImage image = imageOf(pictureResourcePath(QString::fromLatin1(spot.board)));
        ASSERT_FALSE(image.isNull()) << spot.board;
        // The board's own colour is taken from the same row as the spot, so shading from top to
        // bottom doesn't count as a difference.
        const QRgb plain = image.pixel(300, spot.middle.y());
        EXPECT_GE(qGray(image.pixel(spot.middle)), 200) << spot.board;
        EXPECT_LE(distance(image.pixel(spot.left), plain), 30) << spot.board;
        // Brightness alone would also pass on a light board without any mark; the distance from
        // the plain board shows that something is drawn there.
        EXPECT_GE(distance(image.pixel(spot.middle), plain), 300) << spot.board;
    }
}

// The 5 x 5 playable mark over a card or the felt above it: a dark edge that shows on a white
// card and on the felt, a bright core that shows on the felt, see-through corners. Measured in
// brightness, as a person finds a dot.
TEST(ArtResources, ThePlayableMarkStandsOutOnACardAndOnTheFelt)
{
    const QImage mark = imageOf(pictureResourcePath(QStringLiteral("playable-mark")));
    ASSERT_EQ(mark.size(), QSize(5, 5));
    // Read from a real card picture, so the limit for the dark edge follows the artwork: with a
    // face of 255 the edge may be at most 65, and with the lowest accepted face, 230, at most 40.
    const int card = qGray(imageOf(gifResourcePath(3)).pixel(60, 12));
    ASSERT_GE(card, 230) << "a card's face is white beside its corner index";
    // The 12 edge points, the 9 core points and the 4 corners checked at the end make up all 25
    // pixels of the mark.
    const QPoint edges[] = {{1, 0}, {2, 0}, {3, 0}, {0, 1}, {0, 2}, {0, 3}, {4, 1}, {4, 2}, {4, 3}, {1, 4}, {2, 4}, {3, 4}};
    const QPoint cores[] = {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}};
    for (const QPoint p : edges) {
        EXPECT_EQ(qAlpha(mark.pixel(p)), 255) << p.x() << "," << p.y();
        EXPECT_LE(qGray(mark.pixel(p)), card - 190) << p.x() << "," << p.y();
    }
    // Where the mark stands over the felt, at each scale.
    for (const char *table : {"table-green", "table-small"}) {
        const QImage felt = imageOf(pictureResourcePath(QString::fromLatin1(table)));
        ASSERT_FALSE(felt.isNull()) << table;
        // Taken at the same relative place on both tables: (384, 548) on the 1024 x 768 picture
        // and (300, 428) on the 800 x 600 one.
        const int green = qGray(felt.pixel(felt.width() * 3 / 8, felt.height() * 5 / 7));
        // The edge only has to differ from the felt, in either direction, while the core below
        // must be brighter than it by at least 100.
        for (const QPoint p : edges)
            EXPECT_GE(std::abs(qGray(mark.pixel(p)) - green), 60) << table << " " << p.x() << "," << p.y();
        for (const QPoint p : cores)
            EXPECT_GE(qGray(mark.pixel(p)) - green, 100) << table << " " << p.x() << "," << p.y();
    }
    for (const QPoint corner : {QPoint(0, 0), QPoint(4, 0), QPoint(0, 4), QPoint(4, 4)})
        EXPECT_EQ(qAlpha(mark.pixel(corner)), 0) << corner.x() << "," << corner.y();
}

} // namespace
} // namespace pexadu
