// Still pictures read by the control's decoder are the pictures Qt's GIF reader gives: for all of
// the table's artwork, for every test file (damaged ones, animations, interlaced, local tables,
// transparency) and for the cases that the decoder leaves to Qt's reader.
#include "GifBytes.h"

#include "StillGif.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pexadu::gif;
using namespace gifbytes;

namespace {

// QApplication keeps referring to argc and argv for as long as it lives, which is why they are
// static. An application made by another test is reused.
void EnsureApplication()
{
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "gifcontrol_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: a QApplication torn down among the static destructors crashes in QtGui.
    new QApplication(argc, argv);
}

QImage ByQt(const QByteArray& bytes) { return QImage::fromData(bytes, "GIF"); }

// Two null images count as equal, so a file Qt refuses must be refused here too. Format and size
// are checked apart from the pixels so that a failure says what differs.
void ExpectSameAsQt(const QByteArray& bytes, const std::string& what)
{
    const QImage qt = ByQt(bytes);
    const QImage ours = readStillGif(bytes);
    EXPECT_EQ(ours.isNull(), qt.isNull()) << what;
    EXPECT_EQ(ours.format(), qt.format()) << what;
    EXPECT_EQ(ours.size(), qt.size()) << what;
    EXPECT_TRUE(ours == qt) << what;
    // Reports the first differing pixel in row order, then stops. The sizes must match, or the
    // coordinates could lie outside one of the images.
    if (!(ours == qt) && ours.size() == qt.size())
        for (int y = 0; y < qt.height(); ++y)
            for (int x = 0; x < qt.width(); ++x)
                if (ours.pixel(x, y) != qt.pixel(x, y)) {
                    ADD_FAILURE() << what << " at " << x << "," << y << std::hex << " ours " << ours.pixel(x, y) << " qt " << qt.pixel(x, y);
                    return;
                }
}

// Inside this namespace the function's name hides the type of the same name, so the type is
// written gifbytes::Bytes from here on.
QByteArray Bytes(const gifbytes::Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size())); }

TEST(StillGif, EveryPictureOfTheTableIsTheOneQtReads)
{
    EnsureApplication();
    int files = 0;
    for (const char* folder : {":/gif", ":/pictures"}) {
        for (const QString& name : QDir(folder).entryList({"*.gif"})) {
            QFile file(QString::fromLatin1(folder) + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            ExpectSameAsQt(file.readAll(), (QString::fromLatin1(folder) + "/" + name).toStdString());
            ++files;
        }
    }
    // A missing resource folder lists no files. The skip leaves the test, so the check below runs
    // only when the artwork is there.
    if (files == 0) GTEST_SKIP() << "a build without the artwork";
    EXPECT_TRUE(readStillGifFile(QStringLiteral(":/pictures/no-such-picture.gif")).isNull());
}

TEST(StillGif, EveryTestFileIsReadAsQtReadsIt)
{
    EnsureApplication();
    const QDir dir(QStringLiteral(PEXADU_GIF_FIXTURES));
    const QStringList names = dir.entryList({"*.gif"});
    // Unlike the artwork, these files are required: with an empty list the loop would pass without
    // comparing anything.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ExpectSameAsQt(file.readAll(), name.toStdString());
    }
}

TEST(StillGif, FilesLeftToQtsReader)
{
    EnsureApplication();
    // Builds a single-frame file; a negative transparent index leaves the graphic control out
    // altogether.
    auto one = [](int w, int h, int left, int top, int fw, int fh, int transparent, std::uint8_t fill) {
        gifbytes::Bytes b = header(w, h);
        if (transparent >= 0) gce(b, 1, 0, transparent);
        image(b, left, top, fw, fh, -1, 3, fill);
        trailer(b);
        return b;
    };
    gifbytes::Bytes truncated = one(8, 8, 0, 0, 8, 8, -1, 3);
    // Takes off the trailer and the last bytes of the image.
    truncated.resize(truncated.size() - 6);
    gifbytes::Bytes twoFrames = header(6, 4);
    // Different fills, so that returning the wrong frame would show in the pixels.
    for (std::uint8_t fill : {1, 2}) {
        gce(twoFrames, 1, 5);
        image(twoFrames, 0, 0, 6, 4, -1, 3, fill);
    }
    trailer(twoFrames);
    gifbytes::Bytes pastTable = header(8, 8, 1);  // four colours
    // Index 6 lies past the table's last entry, 3.
    image(pastTable, 0, 0, 8, 8, -1, 3, 6);
    trailer(pastTable);
    // A transparent index may be declared without being used: fill 3 with index 3 leaves no
    // visible pixel, while fill 3 with index 5 hides none. Both are compared, since the format has
    // to match as well as the pixels.
    const std::pair<const char*, gifbytes::Bytes> cases[] = {
        {"opaque", one(8, 8, 0, 0, 8, 8, -1, 3)},
        {"transparent index used", one(8, 8, 0, 0, 8, 8, 3, 3)},
        {"transparent index unused", one(8, 8, 0, 0, 8, 8, 5, 3)},
        {"frame smaller than the canvas", one(8, 8, 2, 2, 4, 4, -1, 3)},
        {"frame smaller than the screen, at its corner", one(8, 8, 0, 0, 4, 4, -1, 3)},
        {"frame smaller than the screen, transparent", one(8, 6, 0, 0, 8, 4, 2, 3)},
        {"frame smaller, transparent", one(8, 8, 2, 2, 4, 4, 1, 3)},
        {"index past the colour table", pastTable},
        {"truncated", truncated},
        {"two frames", twoFrames},
        {"not a GIF", gifbytes::Bytes{'P', 'N', 'G', 0, 1, 2}},
        {"empty", gifbytes::Bytes{}},
    };
    for (const auto& [what, bytes] : cases) ExpectSameAsQt(Bytes(bytes), what);
}

}  // namespace
