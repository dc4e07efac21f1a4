// art OUTDIR [--sheet PNG] [--table PNG] [--table-reduced PNG]
// Draws every picture of the client into OUTDIR/gif and OUTDIR/pictures as GIF89a,
// and optionally renders pictures for people to check the result.
#include "Catalogue.h"
#include "GifWriter.h"
#include "Sheets.h"
#include "Style.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>

#include <cstdio>

namespace {

// Returns the exit code: 2 for wrong usage, 1 when a folder, picture or option failed, 0 when
// everything was written.
int run(const QStringList &args)
{
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: art OUTDIR [--sheet PNG] [--table PNG] [--table-reduced PNG]\n");
        return 2;
    }
    const QString out = args[1];
    // A missing font only brings a warning, since Qt substitutes another one and the pictures can
    // still be made, with other letter shapes.
    for (const char *family : {pexadu::art::kChineseFamily, "DejaVu Sans", "DejaVu Sans Condensed"}) {
        if (!QFontDatabase::hasFamily(QString::fromLatin1(family)))
            std::fprintf(stderr, "art: font \"%s\" is missing; labels will use a substitute\n", family);
    }
    for (const char *sub : {"gif", "pictures"}) {
        if (!QDir().mkpath(out + QLatin1Char('/') + QLatin1String(sub))) {
            std::fprintf(stderr, "art: cannot create %s/%s\n", qPrintable(out), sub);
            return 1;
        }
    }
    int failures = 0;
    for (const pexadu::art::Picture &picture : pexadu::art::catalogue()) {
        const QImage image = picture.draw();
        // A picture of the wrong size is counted and not written, and the loop goes on, so one run
        // reports every such picture.
        if (image.size() != picture.size) {
            std::fprintf(stderr, "art: %s drawn at %dx%d, expected %dx%d\n", qPrintable(picture.path), image.width(),
                         image.height(), picture.size.width(), picture.size.height());
            ++failures;
            continue;
        }
        QFile file(out + QLatin1Char('/') + picture.path);
        const QByteArray bytes = pexadu::art::writeGif(image);
        // The write is tried only if the file opened, and a short count, as on a full disk, is a
        // failure too.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "art: cannot write %s\n", qPrintable(file.fileName()));
            ++failures;
        }
    }
    // Options come in pairs of name and path after OUTDIR. A name that matches none leaves ok
    // false and is counted as a failure.
    for (int i = 2; i + 1 < args.size(); i += 2) {
        bool ok = false;
        if (args[i] == QLatin1String("--sheet"))
            ok = pexadu::art::writeContactSheet(out, args[i + 1]);
        else if (args[i] == QLatin1String("--table"))
            ok = pexadu::art::writeMockTable(out, args[i + 1], false);
        else if (args[i] == QLatin1String("--table-reduced"))
            ok = pexadu::art::writeMockTable(out, args[i + 1], true);
        if (!ok) {
            std::fprintf(stderr, "art: could not write %s %s\n", qPrintable(args[i]), qPrintable(args[i + 1]));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // The tool draws into images only; it must run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The constructor picks the platform plugin, so the variable has to be set before it. The
    // application must also exist before run asks the font database.
    QGuiApplication app(argc, argv);
    return run(app.arguments());
}
