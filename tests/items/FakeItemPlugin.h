// A plug-in object in the test's hands: it answers as the test says, queues the requests the
// test gives it, fails the calls the test names, and records every call in order.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/ItemPlugin.h"

namespace pexadu::test {

// The test, the loader, the library and each plug-in object share one script by reference, so it
// must outlive them all. Its counts and records survive a plug-in object that is destroyed and
// made again.
struct PluginScript {
    // Must hold at least one answer, since the index is bounded by the size less one. The same
    // holds for scoreReady.
    std::vector<bool> initdll{true};  // answer by call, the last one repeating
    bool withBoxes = false;
    std::optional<ItemPluginBoxes> boxes;  // GetBaoInfo's geometry; a box size alone without it
    bool setUserinfo = true;
    std::vector<std::int16_t> scoreReady{1};
    ItemPluginScore score;
    bool videoShown = true;
    // Bare names without arguments, as "setbankstate" and not "setbankstate 2". A failing call is
    // still recorded.
    std::set<std::string> failing;  // calls that fail
    std::deque<ItemPluginRequest> queue;
    // Requests (by their place in the queue, from 0) that set only their kind: the text and the
    // geometry stay as the client passed them.
    std::set<int> leavesAlone;
    // The place of the next request to hand out, compared with leavesAlone. It runs on across
    // plug-in objects because it belongs to the script.
    int fetched = 0;
    std::vector<std::string> calls;  // "Name arg ...", in order
    std::vector<ItemPluginStart> starts;
    std::vector<ItemPluginUser> users;
    std::vector<ItemPluginFrame> frames;
    int created = 0;
    int destroyed = 0;

    // Counts a call by its name alone or with its first arguments. "SetKeyDown" counts every key,
    // while "SetKeyDown 11" does not count "SetKeyDown 112", because a blank must follow the part
    // given.
    int count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : calls)
            if (c == call || c.rfind(call + " ", 0) == 0) ++n;
        return n;
    }
};

class FakeItemPlugin : public ItemPlugin {
public:
    explicit FakeItemPlugin(PluginScript& s) : s_(s) { ++s_.created; }
    ~FakeItemPlugin() override { ++s_.destroyed; }

    bool Initdll(const ItemPluginStart& start, bool& started) override
    {
        s_.starts.push_back(start);
        // Counted before call() records this one, so the first call gets index 0. With {false,
        // true} the first call answers false, the second true, and a third, with min(2, 1), true
        // again.
        const std::size_t n = static_cast<std::size_t>(s_.count("Initdll"));
        started = s_.initdll[std::min(n, s_.initdll.size() - 1)];
        return call("Initdll");
    }
    bool GetBaoInfo(ItemPluginBoxes& boxes, bool& withBoxes) override
    {
        if (s_.boxes)
            boxes = *s_.boxes;
        else
            boxes.boxSize = {40, 30};
        withBoxes = s_.withBoxes;
        return call("GetBaoInfo");
    }
    bool CheckSendBuff(std::int16_t& count) override
    {
        // An empty poll that succeeds leaves no record, so a test can compare the length of the
        // record across idle ticks. A failing poll is recorded whatever the queue holds, under its
        // bare name.
        count = static_cast<std::int16_t>(s_.queue.size());
        if (s_.failing.count("CheckSendBuff")) return call("CheckSendBuff");
        if (count > 0) s_.calls.push_back("CheckSendBuff " + std::to_string(count));
        return true;
    }
    bool GetSendBuff(ItemPluginRequest& r) override
    {
        // Taken before the request is filled in, to show which kind the caller had set beforehand.
        presetKinds.push_back(r.kind);
        // With an empty queue the request stays as the caller passed it, and the call still
        // succeeds unless it is named as failing.
        if (!s_.queue.empty()) {
            if (s_.leavesAlone.count(s_.fetched))
                r.kind = s_.queue.front().kind;
            else
                r = s_.queue.front();
            s_.queue.pop_front();
            ++s_.fetched;
        }
        return call("GetSendBuff");
    }
    bool Rec_MSG(const ItemPluginFrame& frame) override
    {
        s_.frames.push_back(frame);
        // Byte 3 is the message number the tests ask for: Frame(44) is recorded as "Rec_MSG 44".
        return call("Rec_MSG " + std::to_string(frame[3]));
    }
    bool SetUserinfo(const ItemPluginUser& user, bool& accepted) override
    {
        s_.users.push_back(user);
        accepted = s_.setUserinfo;
        return call("SetUserinfo " + std::to_string(user.relSeat));
    }
    bool ClearUser(std::int16_t seat) override { return call("ClearUser " + std::to_string(seat)); }
    bool InitShowEnd() override { return call("InitShowEnd"); }
    bool GetScoreInfo(ItemPluginScore& score, std::int16_t& ready) override
    {
        // Picks the answer as Initdll does, by the calls already recorded. The score is filled in
        // even when the answer is not ready.
        const std::size_t n = static_cast<std::size_t>(s_.count("GetScoreInfo"));
        ready = s_.scoreReady[std::min(n, s_.scoreReady.size() - 1)];
        score = s_.score;
        return call("GetScoreInfo");
    }
    bool InitShowNext(bool next) override { return call(std::string("InitShowNext ") + (next ? "1" : "0")); }
    bool rec_state(std::int16_t what, bool connected) override
    {
        return call("rec_state " + std::to_string(what) + (connected ? " 1" : " 0"));
    }
    bool SetKeyDown(std::int16_t key) override { return call("SetKeyDown " + std::to_string(key)); }
    bool setbankstate(std::int16_t state) override { return call("setbankstate " + std::to_string(state)); }
    bool ShowVarloVideo(std::int16_t seat, bool show, std::int16_t zero, bool& shown) override
    {
        shown = s_.videoShown;
        return call("ShowVarloVideo " + std::to_string(seat) + (show ? " 1 " : " 0 ") + std::to_string(zero));
    }
    bool FixBuffPos() override { return call("FixBuffPos"); }
    bool UpdataMyProp(bool flag) override { return call(std::string("UpdataMyProp ") + (flag ? "1" : "0")); }
    bool ShowGif(std::int16_t which, bool on) override
    {
        return call("ShowGif " + std::to_string(which) + (on ? " 1" : " 0"));
    }
    bool InitExit(std::int16_t reason) override { return call("InitExit " + std::to_string(reason)); }

    // Kept on the object and not in the script, so it is gone once the plug-in is destroyed.
    std::vector<std::int16_t> presetKinds;

private:
    // Records first and decides afterwards, so that failing calls count too. The name is what
    // stands before the first blank: "SetKeyDown 112" fails when "SetKeyDown" is in the failing
    // set.
    bool call(const std::string& line)
    {
        s_.calls.push_back(line);
        const std::string name = line.substr(0, line.find(' '));
        return s_.failing.count(name) == 0;
    }
    PluginScript& s_;
};

class FakeItemPluginLibrary : public ItemPluginLibrary {
public:
    explicit FakeItemPluginLibrary(PluginScript& s) : s_(s) {}
    std::unique_ptr<ItemPlugin> create() override
    {
        // A refusal makes no object, so the script's created count stays as it was.
        if (!makes) return nullptr;
        auto p = std::make_unique<FakeItemPlugin>(s_);
        // A plain pointer without ownership: the caller owns the object, and this one dangles once
        // the object is destroyed.
        last = p.get();
        return p;
    }
    bool makes = true;
    FakeItemPlugin* last = nullptr;

private:
    PluginScript& s_;
};

class FakeItemPluginLoader : public ItemPluginLoader {
public:
    explicit FakeItemPluginLoader(PluginScript& s) : library(std::make_shared<FakeItemPluginLibrary>(s)) {}
    ItemPluginLoad load(const std::filesystem::path&) override
    {
        // Counts every attempt, also one that finds no file.
        ++loads;
        ItemPluginLoad l;
        if (present)
            l.library = library;
        else
            l.noFile = true;
        return l;
    }
    // One library serves every load, so a test can set `makes` on it before the client has loaded
    // anything.
    std::shared_ptr<FakeItemPluginLibrary> library;
    bool present = true;
    int loads = 0;
};

}  // namespace pexadu::test
