// The test implementations of the desktop services, and a bundle of them for a test's Client.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/Services.h"
#include "platform/fake/FakeEventLoop.h"

namespace pexadu {

// A socket whose peer is the test: it makes a connection come up or fail, delivers bytes and
// closes; everything the client sends is kept.
class FakeTcpSocket : public TcpSocket {
public:
    explicit FakeTcpSocket(FakeEventLoop& loop) : loop_(loop) {}

    int state() const override { return state_; }
    void connectTo(const std::string& host, std::uint16_t port) override;
    void close() override;
    void send(std::span<const std::uint8_t> bytes) override;
    std::vector<std::uint8_t> takeReceived() override;
    // Bytes that arrived unannounced are announced now.
    void pollArrivals() override;

    // The test's side.
    void acceptConnection() { state_ = Connected; }
    void failConnection() { state_ = Error; }
    // Bytes arrive and the data-arrival event runs at once, as though the loop dispatched it now.
    void deliver(std::span<const std::uint8_t> bytes);
    // Bytes arrive at a virtual moment; the event runs from the loop (a pump, advance or runDue).
    void deliverAt(std::int64_t atMs, std::vector<std::uint8_t> bytes);
    // The same at the present moment: the event runs on the loop's next turn.
    void deliverLater(std::vector<std::uint8_t> bytes) { deliverAt(loop_.nowMs(), std::move(bytes)); }
    // Bytes arrive but the loop has not yet dispatched their event: only a poll announces them.
    void arriveUnannounced(std::span<const std::uint8_t> bytes) { unannounced_.insert(unannounced_.end(), bytes.begin(), bytes.end()); }
    // The peer closes: the state goes to Closing (8) and the close event runs at once.
    void peerCloses();
    // The peer closes at a virtual moment, the close event running from the loop.
    void peerClosesAt(std::int64_t atMs);

    std::vector<std::uint8_t> sent;
    int connects = 0;
    std::string lastHost;
    std::uint16_t lastPort = 0;

private:
    FakeEventLoop& loop_;
    int state_ = Closed;
    std::vector<std::uint8_t> received_;
    std::vector<std::uint8_t> unannounced_;
};

class RecordingDialogs : public Dialogs {
public:
    struct Shown {
        std::string text;
        std::string title;
    };
    void messageBox(const std::string& text, const std::string& title) override { shown.push_back({text, title}); }
    std::vector<Shown> shown;
};

class ThrowingProgramEnd : public ProgramEnd {
public:
    [[noreturn]] void endProgram(EndReason reason, const std::string& why) override
    {
        runEndHook();
        throw ProgramEnded(reason, why);
    }
};

// Windows by caption, in memory. Captions compare without letter case, as UnixLobbyLink's do.
class MemoryLobbyLink : public LobbyLink {
public:
    Registration registerWindow(const std::string& caption, std::function<void(const WindowMessage&)> handler) override;
    void unregisterWindow() override;
    void dropWindowAtEnd() noexcept override { handler_ = nullptr; }
    // While set, a registration is refused as one that found the folder's lock held elsewhere.
    bool lockBusy = false;
    int registrations = 0;  // the registrations tried
    bool windowExists(const std::string& caption) override;
    bool post(const std::string& caption, const WindowMessage& message) override;
    bool send(const std::string& caption, const WindowMessage& message) override;

    // What reached another window, in order, and whether it was posted or sent.
    struct Delivery {
        std::string caption;
        WindowMessage message;
        bool sent = false;
    };
    std::vector<Delivery> deliveries;
    // Runs when a message reaches another window, before post or send returns: a test's lobby
    // can answer from here (for a send, while the sender waits, as a real lobby can).
    std::function<void(const Delivery&)> onDelivered;

    // The test's side: another window (the lobby) that records what reaches it.
    void addWindow(const std::string& caption);
    void removeWindow(const std::string& caption);
    std::vector<WindowMessage> received(const std::string& caption) const;
    std::vector<std::uint32_t> receivedNumbers(const std::string& caption) const;
    void clearReceived();
    // A message from the lobby to our registered window.
    void deliverToOurWindow(const WindowMessage& message);
    const std::string& ourCaption() const { return ourCaption_; }

private:
    static std::string Key(const std::string& caption);
    bool deliver(const std::string& caption, const WindowMessage& message, bool sent);
    std::map<std::string, std::vector<WindowMessage>> windows_;
    std::string ourCaption_;
    std::function<void(const WindowMessage&)> handler_;
};

class MemorySingleInstance : public SingleInstance {
public:
    bool acquire() override { return !anotherRunning; }
    bool anotherRunning = false;
};

class FakeScreen : public Screen {
public:
    int widthPixels() const override { return width; }
    int heightPixels() const override { return height; }
    SystemVersion systemVersion() const override { return version; }
    int width = 1280;
    int height = 1024;
    SystemVersion version;
};

// An audio output that records what the player asks of it, as lines such as "open",
// "create music/majiang.wav", "play loop", "volume -3000", "stop", "rewind" and "release" (files
// relative to the common folder beside the program's folder). A test can take the device away,
// leave files out or make a buffer's calls fail.
class RecordingSound : public AudioOutput {
public:
    bool openDevice() override;
    std::unique_ptr<AudioBuffer> createBufferFromFile(const std::filesystem::path& file) override;

    std::vector<std::string> calls;
    bool deviceMissing = false;
    bool filesMissing = false;  // every file is missing
    bool failStop = false, failRewind = false, failVolume = false, failPlay = false;
    // What the last buffer made plays now: the file ("" for none) and whether it loops.
    std::string playing;
    bool looping = false;
    int volume = 0;
    // The common folder the recorded names are relative to.
    std::filesystem::path commonFolder;
};

// A page view that loads nothing by itself: it keeps what it is asked, and the test completes or
// fails the page.
class FakeWebView : public WebView {
public:
    void navigate(const QString& address) override { navigations.push_back(address); }
    void place(int l, int t, int w, int h) override
    {
        left = l;
        top = t;
        width = w;
        height = h;
    }
    void setVisible(bool on) override { visible = on; }
    void raise() override { ++raises; }

    // The test's side: the page's body arrives and the page is shown; or the page fails and the
    // empty error page completes.
    void completePage();
    void failPage();

    std::vector<QString> navigations;
    int left = 0, top = 0, width = 0, height = 0;
    bool visible = false;
    int raises = 0;
};

class FakeWebViews : public WebViews {
public:
    WebView* view(int number) override { return number == 1 ? &one : number == 2 ? &two : nullptr; }
    FakeWebView one;
    FakeWebView two;
};

// Everything a test's Client runs on.
struct FakeServices {
    FakeEventLoop loop;
    FakeTcpSocket socket{loop};
    RecordingDialogs dialogs;
    ThrowingProgramEnd programEnd;
    MemoryLobbyLink lobby;
    MemorySingleInstance instance;
    FakeScreen screen;
    FakeWebViews web;
    Services services{loop, socket, dialogs, programEnd, lobby, instance, screen, std::filesystem::temp_directory_path()};
    RecordingSound sound;
    FakeServices()
    {
        services.sound = &sound;
        services.web = &web;
        sound.commonFolder = services.programDir / ".." / "common";
    }
};

}  // namespace pexadu
