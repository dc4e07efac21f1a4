#include "platform/DlItemPluginLoader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/ItemPluginAbi.h"

namespace pexadu {
namespace {

// Output buffers the client hands to the plug-in. A picture of a box or a prize, a text of a
// request, a board text or a prize text never needs more.
constexpr std::uint32_t kPictureCapacity = 1u << 20;
constexpr std::uint32_t kTextCapacity = 4096;
// Descriptor numbers tried for a name the dynamic loader has not seen yet.
constexpr int kNameTries = 64;

ItemPluginLoad Refused(std::string why)
{
    ItemPluginLoad load;
    load.refusal = std::move(why);
    return load;
}

// Only the owner may change it, and the owner is this user or root.
std::optional<std::string> UnsafeOwnership(const struct stat& st, const char* what)
{
    if (st.st_uid != geteuid() && st.st_uid != 0) return std::string(what) + " belongs to another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return std::string(what) + " is writable by group or others";
    return std::nullopt;
}

// A buffer of the client's, handed out empty.
struct Buffer {
    std::vector<std::uint8_t> bytes;
    explicit Buffer(std::uint32_t capacity) : bytes(capacity) {}
    pexadu_item_buffer out()
    {
        return pexadu_item_buffer{bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0};
    }
};

// What the plug-in wrote, or nothing when it claims more than the buffer holds.
bool Take(const pexadu_item_buffer& b, const Buffer& mine, std::vector<std::uint8_t>& into)
{
    if (b.data != mine.bytes.data() || b.length > mine.bytes.size()) return false;
    into.assign(mine.bytes.begin(), mine.bytes.begin() + b.length);
    return true;
}

bool Take(const pexadu_item_buffer& b, const Buffer& mine, std::string& into)
{
    if (b.data != mine.bytes.data() || b.length > mine.bytes.size()) return false;
    into.assign(reinterpret_cast<const char*>(mine.bytes.data()), b.length);
    return true;
}

pexadu_item_text In(const std::string& s)
{
    return pexadu_item_text{s.data(), static_cast<std::uint32_t>(s.size())};
}

class DlItemPlugin : public ItemPlugin {
public:
    DlItemPlugin(std::shared_ptr<const void> library, const pexadu_item_plugin& calls, void* self)
        : library_(std::move(library)), c_(calls), self_(self)
    {
    }
    ~DlItemPlugin() override
    {
        if (!c_.destroy) return;
        // A destroy that throws has nobody left to tell: the object is gone from the client's side.
        try {
            c_.destroy(self_);
        } catch (...) {
        }
    }

    bool Initdll(const ItemPluginStart& s, bool& started) override
    {
        // Copies: whatever the plug-in does with its arguments stays with it.
        const ItemPluginStart copy = s;
        pexadu_item_start in{In(copy.account), In(copy.ticket), In(copy.kind), copy.window,
                             In(copy.game),    copy.tableSize,  copy.option};
        std::int32_t out = 0;
        if (!Done(c_.Initdll, &in, &out)) return false;
        started = out != 0;
        return true;
    }

    bool GetBaoInfo(ItemPluginBoxes& boxes, bool& withBoxes) override
    {
        if (!c_.GetBaoInfo) return false;
        Buffer box(kPictureCapacity), prize(kPictureCapacity);
        pexadu_item_boxes out{};
        out.boxPicture = box.out();
        out.prizePicture = prize.out();
        std::int32_t with = 0;
        if (!Done(c_.GetBaoInfo, &out, &with)) return false;
        ItemPluginBoxes got;
        for (std::size_t k = 0; k < 15; ++k) got.boxPositions[k] = {out.boxPositions[k][0], out.boxPositions[k][1]};
        got.boxCentre = {out.boxCentre[0], out.boxCentre[1]};
        for (std::size_t s = 0; s < 4; ++s) got.seatPositions[s] = {out.seatPositions[s][0], out.seatPositions[s][1]};
        got.labelPosition = {out.labelPosition[0], out.labelPosition[1]};
        got.countUpTiming = {out.countUpTiming[0], out.countUpTiming[1]};
        got.boxSize = {out.boxSize[0], out.boxSize[1]};
        got.prizeSize = {out.prizeSize[0], out.prizeSize[1]};
        if (!Take(out.boxPicture, box, got.boxPicture) || !Take(out.prizePicture, prize, got.prizePicture))
            return false;
        boxes = std::move(got);
        withBoxes = with != 0;
        return true;
    }

    bool CheckSendBuff(std::int16_t& count) override
    {
        std::int16_t out = 0;
        if (!Done(c_.CheckSendBuff, &out)) return false;
        count = out;
        return true;
    }

    bool GetSendBuff(ItemPluginRequest& request) override
    {
        if (!c_.GetSendBuff) return false;
        // The text and the geometry go in as the last request left them, as the frame and the
        // style do: a request that does not write them finds them unchanged.
        const std::size_t carried = std::min<std::size_t>(request.text.size(), kTextCapacity);
        Buffer picture(kPictureCapacity), text(kTextCapacity);
        std::copy_n(request.text.begin(), carried, text.bytes.begin());
        pexadu_item_request out{};
        out.picture = picture.out();
        out.text = text.out();
        out.text.length = static_cast<std::uint32_t>(carried);
        std::copy(request.frame.begin(), request.frame.end(), out.frame);
        out.kind = request.kind;
        out.geometryCount = static_cast<std::uint32_t>(std::min(request.geometry.size(), std::size(out.geometry)));
        std::copy_n(request.geometry.begin(), out.geometryCount, out.geometry);
        std::copy(request.style.begin(), request.style.end(), out.style);
        if (!Done(c_.GetSendBuff, &out)) return false;
        if (out.geometryCount > std::size(out.geometry)) return false;
        ItemPluginRequest got;
        if (!Take(out.picture, picture, got.picture) || !Take(out.text, text, got.text)) return false;
        std::copy(std::begin(out.frame), std::end(out.frame), got.frame.begin());
        got.kind = out.kind;
        got.geometry.assign(out.geometry, out.geometry + out.geometryCount);
        std::copy(std::begin(out.style), std::end(out.style), got.style.begin());
        request = std::move(got);
        return true;
    }

    bool Rec_MSG(const ItemPluginFrame& frame) override
    {
        const ItemPluginFrame copy = frame;
        return Done(c_.Rec_MSG, copy.data());
    }

    bool SetUserinfo(const ItemPluginUser& u, bool& accepted) override
    {
        const ItemPluginUser copy = u;
        pexadu_item_user in{In(copy.nickname), In(copy.account), copy.serverSeat, copy.relSeat,
                            copy.hasCredit ? 1 : 0, copy.sex, In(copy.title), In(copy.faceId)};
        std::int32_t out = 0;
        if (!Done(c_.SetUserinfo, &in, &out)) return false;
        accepted = out != 0;
        return true;
    }

    bool ClearUser(std::int16_t seat) override { return Done(c_.ClearUser, seat); }
    bool InitShowEnd() override { return Done(c_.InitShowEnd); }

    bool GetScoreInfo(ItemPluginScore& score, std::int16_t& ready) override
    {
        if (!c_.GetScoreInfo) return false;
        std::vector<Buffer> buffers;
        buffers.reserve(12);
        pexadu_item_score out{};
        for (auto& b : out.boardTexts) b = buffers.emplace_back(kTextCapacity).out();
        for (auto& row : out.prizes)
            for (auto& b : row) b = buffers.emplace_back(kTextCapacity).out();
        std::int16_t r = 0;
        if (!Done(c_.GetScoreInfo, &out, &r)) return false;
        ItemPluginScore got;
        std::size_t k = 0;
        for (std::size_t s = 0; s < 4; ++s)
            if (!Take(out.boardTexts[s], buffers[k++], got.boardTexts[s])) return false;
        for (std::size_t row = 0; row < 2; ++row)
            for (std::size_t s = 0; s < 4; ++s)
                if (!Take(out.prizes[row][s], buffers[k++], got.prizes[row][s])) return false;
        std::copy(std::begin(out.bonusGold), std::end(out.bonusGold), got.bonusGold.begin());
        score = std::move(got);
        ready = r;
        return true;
    }

    bool InitShowNext(bool next) override { return Done(c_.InitShowNext, next ? 1 : 0); }
    bool rec_state(std::int16_t what, bool connected) override { return Done(c_.rec_state, what, connected ? 1 : 0); }
    bool SetKeyDown(std::int16_t key) override { return Done(c_.SetKeyDown, key); }
    bool setbankstate(std::int16_t state) override { return Done(c_.setbankstate, state); }
    bool ShowVarloVideo(std::int16_t seat, bool show, std::int16_t zero, bool& shown) override
    {
        std::int32_t out = 0;
        if (!Done(c_.ShowVarloVideo, seat, show ? 1 : 0, zero, &out)) return false;
        shown = out != 0;
        return true;
    }
    bool FixBuffPos() override { return Done(c_.FixBuffPos); }
    bool UpdataMyProp(bool flag) override { return Done(c_.UpdataMyProp, flag ? 1 : 0); }
    bool ShowGif(std::int16_t which, bool on) override { return Done(c_.ShowGif, which, on ? 1 : 0); }
    bool InitExit(std::int16_t reason) override { return Done(c_.InitExit, reason); }

private:
    // One call into the plug-in; true when it is done. A missing call fails. A C++ exception
    // must not cross a C interface, and no part of the client could make sense of one: a call
    // that throws anything has failed, as a failing status says, and the bridge contains it
    // where it was made like every other failed call.
    template <typename Call, typename... Args>
    bool Done(Call* call, Args... args) noexcept
    {
        if (!call) return false;
        try {
            return call(self_, args...) == PEXADU_ITEM_OK;
        } catch (...) {
            return false;
        }
    }

    std::shared_ptr<const void> library_;  // keeps the calls' code loaded while the object lives
    pexadu_item_plugin c_;
    void* self_;
};

class DlItemPluginLibrary : public ItemPluginLibrary {
public:
    DlItemPluginLibrary(void* handle, const pexadu_item_plugin& calls)
        // Never closed: code of the plug-in may still be referenced (its threads, atexit), so
        // the library stays until the process ends, as a loaded component does.
        : handle_(handle, [](const void*) {}), calls_(calls)
    {
    }
    std::unique_ptr<ItemPlugin> create() override
    {
        if (!calls_.create) return nullptr;
        // A create that throws has made nothing now, as one that answers NULL.
        void* self = nullptr;
        try {
            self = calls_.create();
        } catch (...) {
            return nullptr;
        }
        if (!self) return nullptr;
        return std::make_unique<DlItemPlugin>(handle_, calls_, self);
    }

private:
    std::shared_ptr<const void> handle_;
    pexadu_item_plugin calls_;
};

}  // namespace

ItemPluginLoad DlItemPluginLoader::load(const std::filesystem::path& programDir)
{
    if (!answer_) answer_ = LoadFrom(programDir);
    return *answer_;
}

namespace {

// A descriptor closed when it goes out of scope.
struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(fd, other.fd);
        return *this;
    }
    ~Fd()
    {
        if (fd >= 0) close(fd);
    }
};

ItemPluginLoad Absent(std::string why)
{
    ItemPluginLoad none = Refused(std::move(why));
    none.noFile = true;
    return none;
}

// A folder on the way down: itself, not a link, and only its owner may change what it holds.
std::optional<std::string> UnsafeFolder(int fd, const std::string& what)
{
    struct stat st {};
    if (fstat(fd, &st) != 0) return "cannot read the status of " + what;
    if (!S_ISDIR(st.st_mode)) return what + " is no folder";
    return UnsafeOwnership(st, what.c_str());
}

}  // namespace

ItemPluginLoad DlItemPluginLoader::LoadFrom(const std::filesystem::path& programDir)
{
    if (!programDir.is_absolute()) return Refused("the program's folder is not an absolute path");

    // Every step is opened from the descriptor of the one above it and never through a link, so
    // the folders checked are the folders walked, and the file checked is the file loaded:
    // nothing renamed or linked in between can be reached.
    Fd folder(open(programDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.fd < 0) return Refused(std::string("cannot open the program's folder: ") + std::strerror(errno));
    if (auto why = UnsafeFolder(folder.fd, "the program's folder")) return Refused(*why);

    const std::filesystem::path relative(kItemPluginRelativePath);
    const std::string fileName = relative.filename().string();
    for (const auto& step : relative.parent_path()) {
        const std::string what = "the folder " + step.string();
        Fd next(openat(folder.fd, step.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.fd < 0) {
            const int e = errno;
            if (e == ENOENT) return Absent("no plug-in folder");
            if (e == ELOOP) return Refused(what + " is a link");
            if (e == ENOTDIR) return Refused(what + " is no folder");
            return Refused("cannot open " + what + ": " + std::strerror(e));
        }
        if (auto why = UnsafeFolder(next.fd, what)) return Refused(*why);
        folder = std::move(next);
    }

    // Not blocking: a FIFO in the file's place must not stop the table.
    Fd file(openat(folder.fd, fileName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.fd < 0) {
        const int e = errno;
        if (e == ENOENT) return Absent("no plug-in file");
        return Refused(e == ELOOP ? "the plug-in file is a link" : std::string("cannot open: ") + std::strerror(e));
    }
    struct stat st {};
    if (fstat(file.fd, &st) != 0) return Refused("cannot read the file's status");
    if (!S_ISREG(st.st_mode)) return Refused("the plug-in file is no regular file");
    if (auto why = UnsafeOwnership(st, "the plug-in file")) return Refused(*why);
    // A second name elsewhere would let whoever owns that folder replace it.
    if (st.st_nlink != 1) return Refused("the plug-in file has more than one name");

    // The very descriptor checked is loaded. The loader answers a name it has loaded before
    // with that earlier library, so the descriptor moves to a number whose name is new.
    std::string self;
    for (int tries = 0;; ++tries) {
        self = "/proc/self/fd/" + std::to_string(file.fd);
        void* earlier = dlopen(self.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (!earlier) break;
        dlclose(earlier);
        if (tries == kNameTries) return Refused("no fresh descriptor name to load the plug-in by");
        Fd moved(fcntl(file.fd, F_DUPFD_CLOEXEC, file.fd + 1));
        if (moved.fd < 0) return Refused(std::string("cannot move the descriptor: ") + std::strerror(errno));
        file = std::move(moved);
    }
    void* handle = dlopen(self.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        return Refused(std::string("cannot load: ") + (e ? e : "unknown"));
    }
    auto entry = reinterpret_cast<pexadu_item_plugin_entry_fn>(dlsym(handle, PEXADU_ITEM_PLUGIN_ENTRY));
    if (!entry) {
        dlclose(handle);
        return Refused("no entry point " PEXADU_ITEM_PLUGIN_ENTRY);
    }
    const pexadu_item_plugin* calls = nullptr;
    try {
        calls = entry(PEXADU_ITEM_PLUGIN_ABI_VERSION);
    } catch (...) {
        dlclose(handle);
        return Refused("the entry point " PEXADU_ITEM_PLUGIN_ENTRY " failed");
    }
    if (!calls || calls->version != PEXADU_ITEM_PLUGIN_ABI_VERSION || calls->size < sizeof(pexadu_item_plugin)) {
        dlclose(handle);
        return Refused("the plug-in speaks another interface version");
    }
    ItemPluginLoad loaded;
    loaded.library = std::make_shared<DlItemPluginLibrary>(handle, *calls);
    return loaded;
}

}  // namespace pexadu
