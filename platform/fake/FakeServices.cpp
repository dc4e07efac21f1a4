/*
 * Stands in for the socket, the lobby link, the audio output and the page views, with the test
 * playing the other side. Calls from the client are recorded in public fields, and the test's own
 * calls change state and run the client's handlers directly. Only the deliveries and closes given
 * a virtual moment pass through the event loop. Flags such as lockBusy, deviceMissing and failPlay
 * make a call fail after it has been recorded.
 */
#include "platform/fake/FakeServices.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace pexadu {

// Nothing comes of this by itself: the state stays Connecting until the test accepts or fails the
// connection.
void FakeTcpSocket::connectTo(const std::string& host, std::uint16_t port)
{
    ++connects;
    lastHost = host;
    lastPort = port;
    state_ = Connecting;
}

void FakeTcpSocket::close()
{
    state_ = Closed;
    received_.clear();
    unannounced_.clear();
}

void FakeTcpSocket::send(std::span<const std::uint8_t> bytes)
{
    // Bytes sent in any other state are dropped, so sent holds only what went out on a live
    // connection.
    if (state_ != Connected) return;
    sent.insert(sent.end(), bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> FakeTcpSocket::takeReceived()
{
    return std::exchange(received_, {});
}

void FakeTcpSocket::deliver(std::span<const std::uint8_t> bytes)
{
    received_.insert(received_.end(), bytes.begin(), bytes.end());
    // The handler gets the count of all bytes not yet taken: 3 left unread and 5 new ones announce
    // 8.
    if (onDataArrival) onDataArrival(received_.size());
}

void FakeTcpSocket::pollArrivals()
{
    if (unannounced_.empty()) return;
    // Emptied before the handler runs, so a handler that polls again does not announce the same
    // bytes twice.
    deliver(std::exchange(unannounced_, {}));
}

void FakeTcpSocket::deliverAt(std::int64_t atMs, std::vector<std::uint8_t> bytes)
{
    // The event owns its bytes but only points to the socket, which must still exist when the loop
    // runs it.
    loop_.schedule(atMs, [this, bytes = std::move(bytes)] { deliver(bytes); });
}

void FakeTcpSocket::peerCloses()
{
    // A close scheduled for later does nothing if the client has closed by then, and a second one
    // does not repeat the event.
    if (state_ != Connected) return;
    state_ = Closing;
    if (onClose) onClose();
}

void FakeTcpSocket::peerClosesAt(std::int64_t atMs)
{
    loop_.schedule(atMs, [this] { peerCloses(); });
}

std::string MemoryLobbyLink::Key(const std::string& caption)
{
    std::string key = caption;
    // The character is taken as unsigned because tolower is undefined for negative values other
    // than EOF.
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return key;
}

Registration MemoryLobbyLink::registerWindow(const std::string& caption,
                                             std::function<void(const WindowMessage&)> handler)
{
    ++registrations;
    if (lockBusy) return {false, true};
    // Only windows the test has added can hold a name. Our own is not put into windows_, so
    // windowExists and post do not find it.
    if (windows_.count(Key(caption)) > 0) return {};
    ourCaption_ = caption;
    handler_ = std::move(handler);
    return {true, false};
}

void MemoryLobbyLink::unregisterWindow()
{
    handler_ = nullptr;
}

bool MemoryLobbyLink::windowExists(const std::string& caption)
{
    return windows_.count(Key(caption)) > 0;
}

bool MemoryLobbyLink::post(const std::string& caption, const WindowMessage& message)
{
    return deliver(caption, message, false);
}

bool MemoryLobbyLink::send(const std::string& caption, const WindowMessage& message)
{
    return deliver(caption, message, true);
}

bool MemoryLobbyLink::deliver(const std::string& caption, const WindowMessage& message, bool sent)
{
    auto window = windows_.find(Key(caption));
    if (window == windows_.end()) return false;
    // The iterator is not used after this, so the hook below may add or remove windows.
    window->second.push_back(message);
    deliveries.push_back({caption, message, sent});
    if (onDelivered) {
        const Delivery delivery = deliveries.back();  // the hook may add further deliveries
        onDelivered(delivery);
    }
    return true;
}

void MemoryLobbyLink::addWindow(const std::string& caption)
{
    // Indexing creates an empty list when the window is new; adding one that exists keeps its
    // messages.
    windows_[Key(caption)];
}

void MemoryLobbyLink::removeWindow(const std::string& caption)
{
    windows_.erase(Key(caption));
}

std::vector<WindowMessage> MemoryLobbyLink::received(const std::string& caption) const
{
    auto window = windows_.find(Key(caption));
    return window == windows_.end() ? std::vector<WindowMessage>{} : window->second;
}

std::vector<std::uint32_t> MemoryLobbyLink::receivedNumbers(const std::string& caption) const
{
    std::vector<std::uint32_t> numbers;
    for (const auto& m : received(caption)) numbers.push_back(m.msg);
    return numbers;
}

void MemoryLobbyLink::clearReceived()
{
    // The windows themselves stay, and can still be found and reached.
    for (auto& [caption, messages] : windows_) messages.clear();
    deliveries.clear();
}

void MemoryLobbyLink::deliverToOurWindow(const WindowMessage& message)
{
    if (handler_) handler_(message);
}

}  // namespace pexadu

namespace pexadu {
namespace {

// Compares the paths as text, without touching the disk. With common at /x/prog/../common,
// /x/common/music/a.wav becomes music/a.wav. The check for a slash keeps /x/common2/a.wav from
// matching; a file outside the folder keeps its whole normalized path.
std::string UnderCommon(const std::filesystem::path& common, const std::filesystem::path& file)
{
    const std::string base = common.lexically_normal().string();
    const std::string name = file.lexically_normal().string();
    if (name.size() > base.size() && name.compare(0, base.size(), base) == 0 && name[base.size()] == '/')
        return name.substr(base.size() + 1);
    return name;
}

// Writes each call into its owner's list before looking at the failure flags, so a failed call
// shows up there too but leaves playing, looping and volume alone. The owner must outlive its
// buffers, as even their destruction is recorded in it.
class RecordedBuffer : public AudioBuffer {
public:
    RecordedBuffer(RecordingSound& owner, std::string file) : owner_(owner), file_(std::move(file)) {}
    ~RecordedBuffer() override
    {
        owner_.calls.push_back("release");
        // Releasing an old buffer after another file has started must not mark that file as
        // silent.
        if (owner_.playing == file_) owner_.playing.clear();
    }
    bool play(bool loop) override
    {
        owner_.calls.push_back(loop ? "play loop" : "play once");
        if (owner_.failPlay) return false;
        owner_.playing = file_;
        owner_.looping = loop;
        return true;
    }
    bool stop() override
    {
        owner_.calls.push_back("stop");
        if (owner_.failStop) return false;
        if (owner_.playing == file_) owner_.playing.clear();
        return true;
    }
    bool rewind() override
    {
        owner_.calls.push_back("rewind");
        return !owner_.failRewind;
    }
    bool setVolume(int hundredths) override
    {
        owner_.calls.push_back("volume " + std::to_string(hundredths));
        if (owner_.failVolume) return false;
        owner_.volume = hundredths;
        return true;
    }

private:
    RecordingSound& owner_;
    std::string file_;
};

}  // namespace

bool RecordingSound::openDevice()
{
    calls.push_back("open");
    return !deviceMissing;
}

std::unique_ptr<AudioBuffer> RecordingSound::createBufferFromFile(const std::filesystem::path& file)
{
    const std::string name = UnderCommon(commonFolder, file);
    calls.push_back("create " + name);
    if (deviceMissing || filesMissing) return nullptr;
    return std::make_unique<RecordedBuffer>(*this, name);
}

void FakeWebView::completePage()
{
    // The handler is copied before the call, so it may replace or clear the member while it runs.
    if (auto handler = onDownloadComplete) handler();
    if (auto handler = onDocumentComplete) handler();
}

void FakeWebView::failPage()
{
    // The error comes first, then the two completions of the empty error page, the order the
    // table's handlers expect.
    if (auto handler = onNavigateError) handler();
    if (auto handler = onDownloadComplete) handler();
    if (auto handler = onDocumentComplete) handler();
}

}  // namespace pexadu
