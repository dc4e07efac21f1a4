// libFuzzer target for the dispatcher and the hand it drives: a client on the test services
// (virtual clock, scripted socket, in-memory lobby) starts from a launch line, logs in, is seated
// with three others and dealt a hand; then the input arrives on the socket as a stream of 272-byte
// frames, each one taken out of the receive ring by the main loop and run through jiema, with the
// clock moving on so that the countdowns, time-outs and automatic plays run as well.
//
// Speed: a fresh client per input costs a start-up and a table layout, so one client serves a run
// of inputs and is dealt a fresh hand before each one that finds it between hands; a client that
// ended (a ProgramEnded), logged out or served kInputsPerClient inputs is replaced. PEXADU_FUZZ_FRESH=1
// builds a fresh client for every input, to replay an artifact on its own.
#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "../../tests/table/TableTestSupport.h"
#include "client/Client.h"
#include "core/ConnectLinkRecovery.h"
#include "core/MainLoop.h"
#include "core/Protocol.h"
#include "core/Rings.h"
#include "core/Startup.h"
#include "game/ConnectGameFlow.h"
#include "game/ConnectSettlement.h"
#include "game/LoginReplies.h"
#include "gifcontrol/GifEncoder.h"
#include "platform/ProgramEnd.h"
#include "social/ConnectSideWindows.h"
#include "table/ConnectTable.h"
#include "table/Browsers.h"
#include "table/FunctionButtons.h"
#include "table/Keys.h"
#include "game/RoomNotices.h"

// The link wraps the two still-picture readers the table calls and QImage's file constructor, which
// the windows use for their compiled-in pictures (fuzz/dispatcher/CMakeLists.txt): those pictures
// and the resource pictures below never change, so each is decoded once per process and later
// calls get a shared copy (copy-on-write keeps the cache as it was). Without it every fresh client
// decoded the design's pictures again, some 3 million pixels, and a start cost as much as a few
// hundred inputs; every card shown decoded its picture again.
#define PEXADU_REAL_READ_STILL_GIF_FILE __real__ZN6pexadu3gif16readStillGifFileERK7QString
#define PEXADU_WRAP_READ_STILL_GIF_FILE __wrap__ZN6pexadu3gif16readStillGifFileERK7QString
#define PEXADU_REAL_READ_STILL_GIF __real__ZN6pexadu3gif12readStillGifERK10QByteArray
#define PEXADU_WRAP_READ_STILL_GIF __wrap__ZN6pexadu3gif12readStillGifERK10QByteArray
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
extern "C" QImage PEXADU_REAL_READ_STILL_GIF_FILE(const QString& path);
extern "C" QImage PEXADU_WRAP_READ_STILL_GIF_FILE(const QString& path)
{
    if (!path.startsWith(QLatin1String(":/"))) return PEXADU_REAL_READ_STILL_GIF_FILE(path);
    static auto* decoded = new std::map<QString, QImage>;
    auto it = decoded->find(path);
    if (it == decoded->end()) it = decoded->emplace(path, PEXADU_REAL_READ_STILL_GIF_FILE(path)).first;
    return it->second;
}
extern "C" QImage PEXADU_REAL_READ_STILL_GIF(const QByteArray& bytes);
extern "C" QImage PEXADU_WRAP_READ_STILL_GIF(const QByteArray& bytes)
{
    // Bounded, in case anything but the few hundred resource pictures comes this way.
    static auto* decoded = new std::map<QByteArray, QImage>;
    auto it = decoded->find(bytes);
    if (it != decoded->end()) return it->second;
    QImage image = PEXADU_REAL_READ_STILL_GIF(bytes);
    if (decoded->size() < 4096) decoded->emplace(bytes, image);
    return image;
}
#ifdef __clang__
#pragma clang diagnostic pop
#endif

#define PEXADU_REAL_QIMAGE_FROM_FILE __real__ZN6QImageC1ERK7QStringPKc
#define PEXADU_WRAP_QIMAGE_FROM_FILE __wrap__ZN6QImageC1ERK7QStringPKc
extern "C" void PEXADU_REAL_QIMAGE_FROM_FILE(QImage* self, const QString& path, const char* format);
extern "C" void PEXADU_WRAP_QIMAGE_FROM_FILE(QImage* self, const QString& path, const char* format)
{
    if (!path.startsWith(QLatin1String(":/"))) return PEXADU_REAL_QIMAGE_FROM_FILE(self, path, format);
    static auto* loaded = new std::map<std::pair<QString, QByteArray>, QImage>;
    auto key = std::make_pair(path, QByteArray(format));
    auto it = loaded->find(key);
    if (it == loaded->end()) {
        PEXADU_REAL_QIMAGE_FROM_FILE(self, path, format);
        loaded->emplace(std::move(key), *self);
        return;
    }
    new (self) QImage(it->second);
}

namespace {

using pexadu::Client;
using pexadu::FRAME_SIZE;
using pexadu::GameFrame;

constexpr int kInputsPerClient = 500;
constexpr std::size_t kMaxFrames = 64;
const char* const kLobby = "大厅";

GameFrame LoginReply()
{
    GameFrame f{};
    f[pexadu::frame::MsgNo] = pexadu::MsgLoginReply;
    f[pexadu::frame::Result] = 1;
    f[9] = 3;   // time-outs before away mode
    f[11] = 0;  // countdown preset
    return f;
}

GameFrame UserInfo(std::uint8_t seat, const char* account)
{
    GameFrame f{};
    f[pexadu::frame::MsgNo] = 20;
    f[pexadu::frame::SeatBit] = 1;
    for (std::size_t i = 0; account[i] && i < 16; ++i) {
        f[16 + i] = static_cast<std::uint8_t>(account[i]);
        f[168 + i] = static_cast<std::uint8_t>(account[i]);
    }
    f[48] = 'm';
    f[49] = '3';
    f[64] = 1;
    pexadu::frame::writeLittleEndian32(f, 96, 5000);
    f[226] = seat;
    return f;
}

// Thirteen cards for the own seat: a seven and a spread of the others, all valid.
GameFrame Deal(std::uint32_t gameId)
{
    static const std::uint8_t cards[13][3] = {{4, 7, 20}, {1, 2, 31},  {1, 3, 32},  {2, 13, 43}, {2, 12, 44},
                                              {2, 2, 45}, {8, 2, 51},  {8, 3, 52},  {1, 13, 33}, {1, 12, 34},
                                              {2, 1, 46}, {4, 1, 21},  {4, 13, 22}};
    GameFrame f{};
    f[pexadu::frame::MsgNo] = 1;
    f[pexadu::frame::SeatBit] = 1;
    f[11] = 4;  // the top seat starts
    f[15] = 13;
    for (std::size_t i = 0; i < 13; ++i) {
        f[16 + 4 * i] = cards[i][0];
        f[17 + 4 * i] = cards[i][1];
        f[19 + 4 * i] = cards[i][2];
    }
    pexadu::frame::writeLittleEndian32(f, pexadu::frame::GameId, gameId);
    return f;
}

// A resource picture of the size the table gives that number, in one colour: it decodes in a few
// hundred LZW codes where the tests' stand-ins (one code a pixel) cost thousands, and the
// dispatcher loads such pictures on every deal, turn and seat change. Nothing from the wire ever
// reaches a picture decoder (fuzz/gif covers that).
std::optional<QByteArray> PlainPicture(std::int16_t number, const QString& type)
{
    static std::map<int, QByteArray> made;
    if (type != QLatin1String("GIF")) return std::nullopt;
    const auto size = pexadu::test::ResourceSize(number);
    if (!size) return std::nullopt;
    auto it = made.find(number);
    if (it == made.end()) {
        pexadu::gif::ColourTable colours;
        colours.count = 2;
        colours.colours[0] = 0x00F0F0E8u;
        colours.colours[1] = 0x00303030u;
        const std::vector<std::uint8_t> indices(static_cast<std::size_t>(size->width() * size->height()), 0);
        const std::vector<std::uint8_t> file =
            pexadu::gif::encodeFrame(indices.data(), size->width(), size->height(), colours, false, 0);
        it = made.emplace(number, QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size())))
                 .first;
    }
    return it->second;
}

struct Table {
    pexadu::test::TableClient t;
    Client& client = t.client;
    int served = 0;

    explicit Table(const std::filesystem::path& folder)
    {
        t.fake.services.programDir = folder;
        client.table.readResource = PlainPicture;
        t.fake.lobby.addWindow(kLobby);
        // As the program does: the composition root's connections and the main loop, then the
        // start-up (which lays the table out).
        pexadu::InstallMainLoop(client);
        pexadu::ConnectTable(client);
        pexadu::InstallFunctionButtons(client);
        pexadu::ConnectKeys(client);
        pexadu::ConnectBrowsers(client);
        pexadu::ConnectGameFlow(client);
        pexadu::ConnectRoomNotices(client);
        pexadu::ConnectSettlement(client);
        pexadu::ConnectSideWindows(client);
        pexadu::ConnectLinkRecovery(client);
        pexadu::StartUp(client, QStringLiteral("alice$T$127.0.0.1$5000$厅$0$$0$$$1$大厅$我的桌$0$0$"));
        t.fake.socket.acceptConnection();
        run(200);  // the connect wait finds the socket up and writes the login
        arrive(LoginReply());
        arrive(UserInfo(1, "alice"));
        arrive(UserInfo(2, "left"));
        arrive(UserInfo(4, "top"));
        arrive(UserInfo(8, "right"));
    }

    void run(std::int64_t ms) { t.fake.loop.advance(ms); }

    // The bytes arrive from the loop, as a real socket's would, and the main loop takes them.
    void arrive(const std::uint8_t* bytes, std::size_t size)
    {
        t.fake.socket.deliverLater(std::vector<std::uint8_t>(bytes, bytes + size));
        run(pexadu::TICK_MS * 4);
    }
    void arrive(const GameFrame& f) { arrive(f.data(), f.size()); }

    bool usable() const { return client.core.LoggedIn && served < kInputsPerClient; }

    void feed(const std::uint8_t* data, std::size_t size)
    {
        ++served;
        // Each input starts on a frame boundary: a piece the last input left cut off is dropped,
        // or every later input on this client would be read shifted by it (most inputs of a run
        // end in such a piece), and no input would replay alone as it ran.
        pexadu::ResetRings(client);
        if (!client.core.InHand) arrive(Deal(1000 + static_cast<std::uint32_t>(served)));
        // The first byte picks how long the clock runs after each frame: mostly 0.2 s, at times
        // up to 3 s, and now and then 16 s, long enough for a turn time-out, the automatic play
        // and the continue countdown.
        const int code = size > 0 ? data[0] : 0;
        const std::int64_t pause = code < 192 ? 200 : code < 248 ? 1000 + (code - 192) * 36 : 16000;
        std::size_t at = size > 0 ? 1 : 0;
        for (std::size_t n = 0; at < size && n < kMaxFrames; ++n, at += FRAME_SIZE) {
            const std::size_t len = std::min(FRAME_SIZE, size - at);
            arrive(data + at, len);  // a short last piece stays in the ring as a cut-off frame
            run(pause);
        }
        // Drain the send ring, so that a long run never refuses frames for want of room.
        GameFrame out;
        while (pexadu::TakeSendFrame(client, out)) {}
    }
};

// The target's own folder: the client's setting and record files, and (through XDG_RUNTIME_DIR)
// the private folders it writes its pictures to. Removed when the process ends, so that a run
// leaves nothing behind; the path is never freed, as the removal runs after static destructors.
const std::filesystem::path& PrivateFolder()
{
    static const std::filesystem::path* folder = [] {
        QByteArray templ = QDir::tempPath().toLocal8Bit() + "/pexadu-fuzz-XXXXXX";
        char* made = ::mkdtemp(templ.data());
        if (!made) std::abort();
        qputenv("XDG_RUNTIME_DIR", made);
        auto* path = new std::filesystem::path(made);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(PrivateFolder(), ignored);
        });
        return path;
    }();
    return *folder;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.warning=false");
    pexadu::test::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path& folder = PrivateFolder();
    static const bool fresh = qEnvironmentVariableIntValue("PEXADU_FUZZ_FRESH") == 1;
    // Never destroyed at exit, where Qt's own statics may be gone before it.
    static Table* table = nullptr;
    try {
        if (fresh || !table || !table->usable()) {
            delete table;
            table = nullptr;
            table = new Table(folder);
        }
        table->feed(data, size);
    } catch (const pexadu::ProgramEnded&) {
        delete table;  // the client ended, as it may on what a server sends
        table = nullptr;
    }
    return 0;
}
