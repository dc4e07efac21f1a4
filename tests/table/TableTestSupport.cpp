/*
 * Builds what the table's tests run on: a Client over fake services, and small GIFs computed on
 * the spot to answer its picture requests. A request reaches the handler set in the TableClient
 * constructor, which records the number and passes it to StandInGif. That looks up the size, draws
 * a numbered rectangle, encodes it and keeps the bytes for the next request. LayOutTable is a
 * separate step, left to the test.
 */
#include "TableTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <map>

#include "table/Hover.h"
#include "table/Input.h"
#include "table/Layout.h"
#include "table/Pictures.h"
#include "table/WindowFrame.h"

namespace pexadu::test {
namespace {

// GIF's LZW with a clear code every few codes, so that every code stays 9 bits wide.
QByteArray LzwLiterals(const std::vector<std::uint8_t>& pixels)
{
    // With 8-bit pixels, codes 0 to 255 are literals and the next two are reserved, so a decoder's
    // own entries start at 258. A run of 250 literals adds at most 249 entries, up to 506, which
    // stays below the 512 where codes would widen to 10 bits. A much longer run would break that.
    constexpr int kClear = 256;
    constexpr int kEnd = 257;
    constexpr int kRun = 250;
    QByteArray out;
    std::uint32_t buffer = 0;
    int bits = 0;
    auto put = [&](int code) {
        // Codes are packed from the low bit up. The first clear code, 256, gives the byte 0x00 and
        // leaves a single 1 bit, which becomes the lowest bit of the next byte.
        buffer |= static_cast<std::uint32_t>(code) << bits;
        bits += 9;
        while (bits >= 8) {
            out.append(static_cast<char>(buffer & 0xFF));
            buffer >>= 8;
            bits -= 8;
        }
    };
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (i % kRun == 0) put(kClear);
        put(pixels[i]);
    }
    put(kEnd);
    // The last 1 to 7 bits go out padded with zeros; without this the end code would be cut short.
    if (bits > 0) out.append(static_cast<char>(buffer & 0xFF));
    return out;
}

// GIF stores its numbers low byte first: 1040 (0x0410) becomes 0x10, 0x04.
void Put16(QByteArray& out, int v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}

QImage DrawStandIn(int number, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    const bool card = (number >= 3 && number <= 63) || (number >= 301 && number <= 354);
    image.fill(card ? QColor(250, 250, 245) : QColor(60 + number % 7 * 25, 90, 150 - number % 5 * 20));
    QPainter painter(&image);
    painter.setPen(card ? Qt::black : Qt::white);
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    // A third of the height, held between 8 and 16 pixels: 122 high gives 16, 31 gives 10 and 24
    // gives 8.
    font.setPixelSize(std::max(8, std::min(size.height() / 3, 16)));
    painter.setFont(font);
    painter.drawText(QRect(2, 1, size.width() - 4, size.height() - 2), Qt::AlignLeft | Qt::AlignTop, QString::number(number));
    return image;
}

}  // namespace

void EnsureApplication()
{
    // QApplication keeps a reference to argc and uses argv for its whole life, so both are static.
    // The application itself is created on the first call and not deleted.
    static int argc = 1;
    static char name[] = "table-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

QByteArray EncodeGif(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
    QByteArray out("GIF89a");
    Put16(out, image.width());
    Put16(out, image.height());
    out.append(static_cast<char>(0xF7));  // a global table of 256 colours
    out.append('\0');
    out.append('\0');
    const QList<QRgb> table = image.colorTable();
    for (int i = 0; i < 256; ++i) {
        // The header promises 256 entries, so a shorter colour table is filled up with black;
        // otherwise the decoder would read image data as colours.
        const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
        out.append(static_cast<char>(qRed(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qBlue(c)));
    }
    out.append(',');
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, image.width());
    Put16(out, image.height());
    out.append('\0');
    out.append(static_cast<char>(8));
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(image.width() * image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        // Qt pads scan lines to a multiple of four bytes, so only width bytes are taken: 78 of the
        // 80 in a 78-pixel row.
        pixels.insert(pixels.end(), line, line + image.width());
    }
    const QByteArray data = LzwLiterals(pixels);
    // GIF data travels in blocks of at most 255 bytes, each led by its length, and a zero length
    // ends them. A 92 by 122 picture makes 12679 bytes: 49 full blocks and one of 184.
    for (qsizetype at = 0; at < data.size(); at += 255) {
        const qsizetype n = std::min<qsizetype>(255, data.size() - at);
        out.append(static_cast<char>(n));
        out.append(data.mid(at, n));
    }
    out.append('\0');
    out.append(';');
    return out;
}

std::optional<QSize> ResourceSize(int n)
{
    if (n >= 3 && n <= 17) return QSize(92, 122);
    if (n == 18) return QSize(78, 103);
    // The remainder test leaves out 32 to 34 and 48 to 50.
    if ((n >= 19 && n <= 63)) return n % 16 <= 2 ? std::nullopt : std::optional<QSize>(QSize(92, 122));
    if (n == 150 || n == 151) return QSize(48, 30);
    if (n >= 152 && n <= 169) return QSize(55, 31);
    if (n >= 170 && n <= 173) return QSize(70, 29);
    if (n >= 174 && n <= 177) return QSize(64, 26);
    if (n >= 178 && n <= 186) return QSize(66, 38);
    if (n >= 187 && n <= 192) return QSize(62, 25);
    if (n >= 240 && n <= 259) return QSize(85, 90);
    // Grows in whole pixels from 78 by 103 at 260 to 230 by 169 at 279.
    if (n >= 260 && n <= 279) return QSize(78 + (n - 260) * 8, 103 + (n - 260) * 66 / 19);
    if (n >= 280 && n <= 282) return QSize(70, 29);
    if (n >= 283 && n <= 300) return QSize(43, 24);
    if (n >= 301 && n <= 354) return QSize(72, 95);
    if (n == 450 || n == 451) return QSize(55, 31);
    return std::nullopt;
}

std::optional<QByteArray> StandInGif(int number)
{
    // Encoded once per process: the tests ask for the same few hundred pictures again and again.
    static std::map<int, QByteArray> cache;
    const auto size = ResourceSize(number);
    if (!size) return std::nullopt;
    auto it = cache.find(number);
    if (it == cache.end()) it = cache.emplace(number, EncodeGif(DrawStandIn(number, *size))).first;
    return it->second;
}

TableClient::TableClient(float scale, int screenWidth, int screenHeight)
{
    EnsureApplication();
    fake.screen.width = screenWidth;
    fake.screen.height = screenHeight;
    client.core.ScaleX = scale;
    client.core.ScaleY = scale;
    std::shared_ptr<Picked> p = picked;
    client.table.readResource = [p](std::int16_t number, const QString& type) -> std::optional<QByteArray> {
        // Recorded before the checks, so refused requests are in the list too. The handler shares
        // ownership of the record and reads the missing set at each call, so a test can fill it
        // after construction.
        p->numbers.push_back(number);
        if (type != QLatin1String("GIF") || p->missing.count(number)) return std::nullopt;
        return StandInGif(number);
    };
    // The table's own handlers, as the composition installs them.
    InstallTableInput(client);
    InstallHover(client);
    InstallWindowFrame(client);
}

void LayOutTable(Client& client)
{
    InitResourceTables(client);
    LayOutSeatsAndButtons(client);
    LayOutCardsAndTable(client);
}

}  // namespace pexadu::test
