#include "table/Pictures.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QResource>
#include <string>
#include <cstdio>
#include <cstring>

#include "client/Client.h"
#include "gifcontrol/StillGif.h"
#include "table/CardCode.h"
#include "table/Form.h"
#include "table/TempGifFolder.h"

namespace pexadu {
namespace {

constexpr std::int16_t kTempGifNumberMax = 1000;

TempGifFolder* Folder(Client& client)
{
    auto& folder = client.table.tempGifFolder;
    if (!folder || folder->removed()) folder = TempGifFolder::create();
    return folder.get();
}

std::optional<QByteArray> ReadResource(Client& client, std::int16_t number, const QString& type)
{
    if (client.table.readResource) return client.table.readResource(number, type);
    if (type.compare(QLatin1String("GIF"), Qt::CaseInsensitive) != 0 || number <= 0) return std::nullopt;
    QFile file(QStringLiteral(":/gif/%1.gif").arg(number));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// The bytes of a picture resource where they lie (the compiled-in pictures are stored
// uncompressed), or a copy when the table reads its resources elsewhere.
struct ResourceBytes {
    std::optional<QByteArray> copy;
    const char* data = nullptr;
    qsizetype size = 0;
};

std::optional<ResourceBytes> FindResource(Client& client, std::int16_t number, const QString& type)
{
    ResourceBytes bytes;
    if (!client.table.readResource && type.compare(QLatin1String("GIF"), Qt::CaseInsensitive) == 0 && number > 0) {
        const QResource resource(QStringLiteral(":/gif/%1.gif").arg(number));
        if (!resource.isValid()) return std::nullopt;
        if (resource.compressionAlgorithm() == QResource::NoCompression) {
            bytes.data = reinterpret_cast<const char*>(resource.data());
            bytes.size = static_cast<qsizetype>(resource.size());
            return bytes;
        }
    }
    bytes.copy = ReadResource(client, number, type);
    if (!bytes.copy) return std::nullopt;
    bytes.data = bytes.copy->constData();
    bytes.size = bytes.copy->size();
    return bytes;
}

}  // namespace

// What picture files' bytes decode to, keyed by the whole bytes.
struct DecodedPictures {
    QHash<QByteArray, ControlPicture> pictures;
    qint64 keptBytes = 0;
};

namespace {

// The picture of a file's bytes: decoded at once, or, for bytes whose size `deferredSize` gives,
// when it is first looked at. What a file decodes to is kept, keyed by the whole bytes, so that a
// picture loaded again (a hand's cards, the seats' portraits on every board) is not decoded again:
// the controls share its pixels (and its key), and one that changes its copy gets its own. The
// table's pictures are a few hundred small files; past that many the store starts afresh.
ControlPicture DecodedPicture(DecodedPictures& store, const QByteArray& bytes, QSize deferredSize = {})
{
    constexpr qsizetype kMaxKept = 512;
    constexpr qint64 kMaxKeptBytes = 32 << 20;
    if (const auto it = store.pictures.constFind(bytes); it != store.pictures.cend()) return *it;
    ControlPicture picture;
    if (!deferredSize.isEmpty())
        picture = ControlPicture::deferred(deferredSize, [bytes] { return gif::readStillGif(bytes); });
    else
        picture = gif::readStillGif(bytes);
    if (picture.isNull()) return picture;
    const qint64 size = bytes.size() + qint64{picture.width()} * picture.height() * 4;
    if (store.pictures.size() >= kMaxKept || store.keptBytes + size > kMaxKeptBytes) {
        store.pictures.clear();
        store.keptBytes = 0;
    }
    if (size <= kMaxKeptBytes) {
        store.pictures.insert(bytes, picture);
        store.keptBytes += size;
    }
    return picture;
}

std::shared_ptr<DecodedPictures> Store(Client& client)
{
    if (!client.table.decodedPictures) client.table.decodedPictures = std::make_shared<DecodedPictures>();
    return client.table.decodedPictures;
}

}  // namespace

QSize GifCanvasSize(const char* data, qsizetype size)
{
    if (!data || size < 10 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0)) return {};
    const auto byte = [data](int i) { return static_cast<int>(static_cast<unsigned char>(data[i])); };
    return {byte(6) | (byte(7) << 8), byte(8) | (byte(9) << 8)};
}

ControlPicture DeferredPicture(const QString& resourcePath)
{
    const QResource resource(resourcePath);
    const QSize size = resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression
                           ? GifCanvasSize(reinterpret_cast<const char*>(resource.data()), static_cast<qsizetype>(resource.size()))
                           : QSize();
    if (size.isEmpty()) return gif::readStillGifFile(resourcePath);
    return ControlPicture::deferred(size, [resourcePath] { return gif::readStillGifFile(resourcePath); });
}

void InitResourceTables(Client& client)
{
    GifIdTables& t = client.table.gif;
    t = GifIdTables{};
    if (client.core.ScaleX == 1.0f) {
        for (int s = 0; s <= 3; ++s)
            for (int r = 3; r <= (s == 0 ? 18 : 15); ++r) t.CardGifIds[static_cast<std::size_t>(16 * s + r)] = static_cast<std::int16_t>(r + 16 * s);
    } else {
        for (int s = 0; s <= 3; ++s)
            for (int r = 3; r <= 15; ++r)
                t.CardGifIds[static_cast<std::size_t>(16 * s + r)] = static_cast<std::int16_t>(r <= 13 ? r + 13 * s + 300 : r + 13 * s + 287);
        t.CardGifIds[16] = 353;
        t.CardGifIds[17] = 354;
        t.CardGifIds[18] = 18;
    }
    for (int n = 0; n <= 12; ++n) {
        const auto id = static_cast<std::int16_t>(260 + n);
        t.FanGifIds1[static_cast<std::size_t>(n)] = id;
        t.FanGifIds2[static_cast<std::size_t>(n)] = id;
        t.FanGifIds3[static_cast<std::size_t>(n)] = id;
    }
    const bool full = client.core.ScaleX == 1.0f;
    for (int n = 0; n <= 19; ++n) t.AnNiuGifIds[static_cast<std::size_t>(n)] = static_cast<std::int16_t>(full || n < 2 ? 150 + n : 281 + n);
    for (int n = 0; n <= 7; ++n) t.DialogGifIds[static_cast<std::size_t>(n)] = static_cast<std::int16_t>(170 + n);
    for (int n = 0; n <= 14; ++n) t.OperationGifIds[static_cast<std::size_t>(n)] = static_cast<std::int16_t>(178 + n);
    for (int n = 0; n <= 19; ++n) t.AvatarGifIds[static_cast<std::size_t>(n)] = static_cast<std::int16_t>(240 + n);
    for (int n = 0; n <= 3; ++n) t.OkMarkGifIds[static_cast<std::size_t>(n)] = static_cast<std::int16_t>(280 + n);
    t.OkMarkGifIds[3] = 280;
}

QString TempGifFile(Client& client)
{
    TempGifFolder* folder = Folder(client);
    if (!folder) return {};
    return QString::fromStdString(folder->path()) + QStringLiteral("/%1.gif").arg(client.table.TempGifNumber);
}

void RemoveTempGifFolder(Client& client) noexcept
{
    if (TempGifFolder* folder = client.table.tempGifFolder.get()) folder->remove();
}

bool ExtractResourceToFile(Client& client, std::int16_t number, const QString& type, const QString& path)
{
    TempGifFolder* folder = Folder(client);
    if (!folder || path.isEmpty()) return false;
    const QFileInfo info(path);
    if (info.absolutePath() != QString::fromStdString(folder->path())) return false;
    const std::optional<QByteArray> bytes = ReadResource(client, number, type);
    if (!bytes) return false;
    return folder->writeFile(info.fileName().toStdString(), *bytes);
}

bool LoadGifIntoImage(Client& client, Control& image, std::int16_t number)
{
    // The resource goes to the temporary file TempGifFile, the picture is loaded from there and
    // the file deleted, all through one descriptor of the private folder.
    TempGifFolder* folder = Folder(client);
    if (!folder) return false;
    const std::optional<ResourceBytes> resource = FindResource(client, number, QStringLiteral("GIF"));
    if (!resource) return false;
    const std::string name = std::to_string(client.table.TempGifNumber) + ".gif";
    const std::optional<QByteArray> bytes = folder->passThrough(name, resource->data, resource->size);
    if (!bytes) return false;
    // A compiled-in picture is decoded when it is first shown (the build's own artwork, whose
    // size its header tells); one read from elsewhere at once, so that a damaged one is refused.
    const QSize size = resource->copy ? QSize() : GifCanvasSize(bytes->constData(), bytes->size());
    ControlPicture picture = DecodedPicture(*Store(client), *bytes, size);
    if (picture.isNull()) {
        // A resource that does not decode is a fault of the build, not of the game: the control
        // keeps its picture and the table goes on.
        std::fprintf(stderr, "pexadu: picture %d does not decode\n", static_cast<int>(number));
        return false;
    }
    image.setPicture(std::move(picture));
    auto& counter = client.table.TempGifNumber;
    counter = counter >= kTempGifNumberMax ? 0 : static_cast<std::int16_t>(counter + 1);
    return true;
}

void ShowCardImage(Client& client, std::int16_t seat, std::int16_t imageIndex, std::int16_t picCode)
{
    if (!HasCardPicture(picCode)) {
        MinimiseMainForm(client);
        client.table.seams.restoreLobby();
        return;
    }
    ControlArray* cards = Form(client).cardImages(seat);
    Control* image = cards ? cards->get(imageIndex) : nullptr;
    if (!image) {
        std::fprintf(stderr, "pexadu: no card picture %d of seat %d\n", static_cast<int>(imageIndex), static_cast<int>(seat));
        return;
    }
    LoadGifIntoImage(client, *image, client.table.gif.CardGifIds[static_cast<std::size_t>(picCode)]);
}

}  // namespace pexadu
