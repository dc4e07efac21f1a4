// An item plug-in for tests: a real shared library that speaks platform/ItemPluginAbi.h, does
// what a small script says and logs every call it receives on stderr, one line per call, as
// "testplugin: NAME ARGUMENTS" (CheckSendBuff only when it has something queued). It never logs
// the ticket.
//
// The script is the file named by PEXADU_TESTPLUGIN_SCRIPT, read when the plug-in object is
// made (and by the entry point, for its one rule); one rule per line, "#" starts a comment:
//   answer NAME V1 V2 ...     what NAME answers, call by call; the last value repeats
//                             (Initdll, GetBaoInfo, SetUserinfo, ShowVarloVideo: 0 or 1;
//                             GetScoreInfo: the number it returns)
//   fail NAME                 NAME fails every time
//   fail-after NAME N         NAME succeeds N times, then fails every time
//   fail-once NAME N          the N-th call of NAME (counting from 1) fails, the others succeed
//   throw NAME int|exception  NAME throws, every time, an int or a std::runtime_error out of the
//                             C interface (logging "NAME throws int|exception"), as a plug-in
//                             that breaks the interface's rule would; NAME may be "destroy",
//                             "create" (after the script is read) or "entry" (the entry point)
//   on NAME[=ARG] REQUEST     queue REQUEST each time NAME is called (with ARG as first argument)
//   once NAME[=ARG] REQUEST   the same, the first time only
//   hold NAME[=ARG] FIFO      the first such call waits before it returns until a line comes
//                             through the named pipe FIFO (at most ten minutes), logging
//                             "hold FIFO" when it starts to wait and "released" when it ends;
//                             the client's thread waits with it, its window events queue up
//   board SEAT TEXT           GetScoreInfo's board text of a seat
//   bonus SEAT GOLD           GetScoreInfo's item gold of a seat
//   prize SEAT NAME PIECES    GetScoreInfo's display name and prize pieces of a seat
//   boxes L T DX DY W H       GetBaoInfo: box k at (L + (k % 5) * DX, T + (k / 5) * DY), size W x H
//   centre X Y / label X Y / seat S X Y / countup MS STEPS / prize-size W H   more of GetBaoInfo
//   picture box|prize FILE    GetBaoInfo's box or prize picture: the bytes of FILE (a GIF)
// REQUEST is one of
//   text TEXT                 kind 0
//   label W H L T MS TICKS FONT COLOUR ALIGN TEXT   kind 1
//   frame MSGNO [BYTE=VALUE ...]                   kind 2; VALUE "own" is the own seat bit
//                                                  (the server seat SetUserinfo gave for seat 0)
//   click N / key N / hover N                      kinds 3, 4, 5 with the text N
//   kind K [TEXT]                                  any kind with a text
//   keep K                                         kind K, leaving the text and the geometry as
//                                                  the client passed them (logged as "kept=TEXT")
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/ItemPluginAbi.h"

namespace {

struct Request {
    int16_t kind = -1;
    std::string text;
    std::vector<int32_t> geometry;
    int32_t style[5] = {};
    uint8_t frame[PEXADU_ITEM_FRAME_SIZE] = {};
    int ownSeatAt = -1;  // the byte that takes the own seat bit when the request is fetched
    bool keeps = false;  // the text and the geometry stay as the client passed them
};

struct Rule {
    std::string call;
    std::string arg;  // empty: any
    bool once = false;
    bool fired = false;
    Request request;
};

struct Hold {
    std::string call;
    std::string arg;  // empty: any
    std::string fifo;
    bool done = false;
};

struct Plugin {
    std::map<std::string, std::vector<long>> answers;
    std::map<std::string, std::size_t> answered;
    std::map<std::string, long> failAfter;  // -1 fails always
    std::map<std::string, long> failOnce;   // the number of the one call that fails, from 1
    std::map<std::string, std::string> throws;  // what a call throws: "int" or "exception"
    std::map<std::string, long> calls;
    std::vector<Rule> rules;
    std::vector<Hold> holds;
    std::deque<Request> queue;
    std::string board[4], prizeName[4], prizePieces[4];
    double bonus[4] = {};
    pexadu_item_boxes boxes{};
    std::string boxPicture, prizePicture;
    uint8_t ownSeat = 0;
};

void Log(const std::string& line)
{
    std::fprintf(stderr, "testplugin: %s\n", line.c_str());
    std::fflush(stderr);
}

std::string Text(const pexadu_item_text& t) { return t.data ? std::string(t.data, t.length) : std::string(); }

std::string Rest(std::istringstream& in)
{
    std::string rest;
    std::getline(in, rest);
    const auto start = rest.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : rest.substr(start);
}

bool ParseRequest(std::istringstream& in, Request& r)
{
    std::string what;
    in >> what;
    if (what == "text") {
        r.kind = 0;
        r.text = Rest(in);
    } else if (what == "label") {
        r.kind = 1;
        r.geometry.resize(4);
        for (auto& g : r.geometry) in >> g;
        for (auto& s : r.style) in >> s;
        r.text = Rest(in);
    } else if (what == "frame") {
        r.kind = 2;
        int no = 0;
        in >> no;
        r.frame[3] = static_cast<uint8_t>(no);
        std::string pair;
        while (in >> pair) {
            const auto eq = pair.find('=');
            if (eq == std::string::npos) return false;
            const long at = std::strtol(pair.c_str(), nullptr, 10);
            if (at < 0 || at >= PEXADU_ITEM_FRAME_SIZE) return false;
            if (pair.compare(eq + 1, std::string::npos, "own") == 0) {
                r.ownSeatAt = static_cast<int>(at);
                continue;
            }
            const long value = std::strtol(pair.c_str() + eq + 1, nullptr, 0);
            r.frame[at] = static_cast<uint8_t>(value);
        }
    } else if (what == "click" || what == "key" || what == "hover") {
        r.kind = what == "click" ? 3 : what == "key" ? 4 : 5;
        r.text = Rest(in);
    } else if (what == "kind") {
        in >> r.kind;
        r.text = Rest(in);
    } else if (what == "keep") {
        in >> r.kind;
        r.keeps = true;
    } else {
        return false;
    }
    return true;
}

// Reports the lines it does not understand when report is set.
void ReadScript(Plugin& p, bool report = true)
{
    const char* path = std::getenv("PEXADU_TESTPLUGIN_SCRIPT");
    if (!path) return;
    std::ifstream file(path);
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        bool ok = true;
        if (verb == "answer") {
            std::string call;
            in >> call;
            long v = 0;
            while (in >> v) p.answers[call].push_back(v);
        } else if (verb == "fail") {
            std::string call;
            in >> call;
            p.failAfter[call] = 0;
        } else if (verb == "fail-after") {
            std::string call;
            long n = 0;
            in >> call >> n;
            p.failAfter[call] = n;
        } else if (verb == "fail-once") {
            std::string call;
            long n = 0;
            in >> call >> n;
            ok = n >= 1;
            if (ok) p.failOnce[call] = n;
        } else if (verb == "throw") {
            std::string call, what;
            in >> call >> what;
            ok = what == "int" || what == "exception";
            if (ok) p.throws[call] = what;
        } else if (verb == "on" || verb == "once") {
            Rule rule;
            std::string target;
            in >> target;
            const auto eq = target.find('=');
            rule.call = target.substr(0, eq);
            if (eq != std::string::npos) rule.arg = target.substr(eq + 1);
            rule.once = verb == "once";
            ok = ParseRequest(in, rule.request);
            if (ok) p.rules.push_back(rule);
        } else if (verb == "hold") {
            Hold hold;
            std::string target;
            in >> target >> hold.fifo;
            const auto eq = target.find('=');
            hold.call = target.substr(0, eq);
            if (eq != std::string::npos) hold.arg = target.substr(eq + 1);
            ok = !hold.fifo.empty();
            if (ok) p.holds.push_back(hold);
        } else if (verb == "board" || verb == "bonus" || verb == "prize") {
            int seat = -1;
            in >> seat;
            if (seat < 0 || seat > 3) {
                ok = false;
            } else if (verb == "board") {
                p.board[seat] = Rest(in);
            } else if (verb == "bonus") {
                in >> p.bonus[seat];
            } else {
                in >> p.prizeName[seat];
                p.prizePieces[seat] = Rest(in);
            }
        } else if (verb == "boxes") {
            int32_t l = 0, t = 0, dx = 0, dy = 0;
            in >> l >> t >> dx >> dy >> p.boxes.boxSize[0] >> p.boxes.boxSize[1];
            for (int k = 0; k < 15; ++k) {
                p.boxes.boxPositions[k][0] = l + (k % 5) * dx;
                p.boxes.boxPositions[k][1] = t + (k / 5) * dy;
            }
        } else if (verb == "centre") {
            in >> p.boxes.boxCentre[0] >> p.boxes.boxCentre[1];
        } else if (verb == "label") {
            in >> p.boxes.labelPosition[0] >> p.boxes.labelPosition[1];
        } else if (verb == "seat") {
            int s = -1;
            in >> s;
            if (s < 0 || s > 3) ok = false;
            else in >> p.boxes.seatPositions[s][0] >> p.boxes.seatPositions[s][1];
        } else if (verb == "countup") {
            in >> p.boxes.countUpTiming[0] >> p.boxes.countUpTiming[1];
        } else if (verb == "prize-size") {
            in >> p.boxes.prizeSize[0] >> p.boxes.prizeSize[1];
        } else if (verb == "picture") {
            std::string which, name;
            in >> which >> name;
            std::ifstream picture(name, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(picture)), std::istreambuf_iterator<char>());
            ok = (which == "box" || which == "prize") && !bytes.empty();
            if (ok) (which == "box" ? p.boxPicture : p.prizePicture) = bytes;
        } else {
            ok = false;
        }
        if (!ok && report) Log("script line " + std::to_string(number) + " not understood");
    }
}

Plugin& Self(void* self) { return *static_cast<Plugin*>(self); }

// Waits for one line through the pipe. Opened for reading and writing, so that the open does
// not wait for a writer and a writer that comes and goes leaves no end of file behind.
void WaitForRelease(const std::string& fifo)
{
    const int fd = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        Log("hold " + fifo + " cannot be opened");
        return;
    }
    Log("hold " + fifo);
    constexpr int kLimitMs = 600000;
    pollfd in{fd, POLLIN, 0};
    char c = 0;
    bool released = false;
    while (!released && ::poll(&in, 1, kLimitMs) > 0 && ::read(fd, &c, 1) == 1) released = c == '\n';
    ::close(fd);
    Log(released ? "released" : "hold " + fifo + " timed out");
}

// Throws what the script says the call throws, after logging it.
void MaybeThrow(const Plugin& p, const std::string& call)
{
    const auto t = p.throws.find(call);
    if (t == p.throws.end()) return;
    Log(call + " throws " + t->second);
    if (t->second == "int") throw 7;
    throw std::runtime_error("testplugin: " + call + " throws");
}

// Counts the call, logs it, queues what the script says, throws or answers whether it fails.
bool Called(Plugin& p, const std::string& call, const std::string& arg, const std::string& rest = std::string())
{
    const long n = p.calls[call]++;
    Log(call + (arg.empty() ? "" : " " + arg) + (rest.empty() ? "" : " " + rest));
    for (Rule& r : p.rules) {
        if (r.call != call || (!r.arg.empty() && r.arg != arg) || (r.once && r.fired)) continue;
        r.fired = true;
        p.queue.push_back(r.request);
    }
    for (Hold& h : p.holds) {
        if (h.done || h.call != call || (!h.arg.empty() && h.arg != arg)) continue;
        h.done = true;
        WaitForRelease(h.fifo);
    }
    MaybeThrow(p, call);
    const auto f = p.failAfter.find(call);
    const auto once = p.failOnce.find(call);
    const bool failing = (f != p.failAfter.end() && n >= f->second) || (once != p.failOnce.end() && n + 1 == once->second);
    if (failing) Log(call + " fails");
    return !failing;
}

long Answer(Plugin& p, const std::string& call, long otherwise)
{
    const auto a = p.answers.find(call);
    if (a == p.answers.end() || a->second.empty()) return otherwise;
    std::size_t& i = p.answered[call];
    const long v = a->second[std::min(i, a->second.size() - 1)];
    ++i;
    return v;
}

bool Put(pexadu_item_buffer& b, const std::string& s)
{
    if (s.size() > b.capacity || !b.data) return false;
    std::memcpy(b.data, s.data(), s.size());
    b.length = static_cast<uint32_t>(s.size());
    return true;
}

pexadu_item_status Status(bool ok) { return ok ? PEXADU_ITEM_OK : PEXADU_ITEM_FAILED; }

void* Create()
{
    auto p = std::make_unique<Plugin>();
    ReadScript(*p);
    Log("create");
    MaybeThrow(*p, "create");
    return p.release();
}

void Destroy(void* self)
{
    Log("destroy");
    // Gone whether or not it throws.
    const std::unique_ptr<Plugin> p(static_cast<Plugin*>(self));
    MaybeThrow(*p, "destroy");
}

pexadu_item_status Initdll(void* self, const pexadu_item_start* s, int32_t* started)
{
    Plugin& p = Self(self);
    const std::string arg = "account=" + Text(s->account) + " kind=" + Text(s->kind) + " game=" + Text(s->game) +
                            " tableSize=" + std::to_string(s->tableSize) + " option=" + std::to_string(s->option) +
                            " ticket=" + (s->ticket.length > 0 ? "given" : "none");
    if (!Called(p, "Initdll", arg)) return PEXADU_ITEM_FAILED;
    *started = Answer(p, "Initdll", 1) != 0;
    return PEXADU_ITEM_OK;
}

pexadu_item_status GetBaoInfo(void* self, pexadu_item_boxes* boxes, int32_t* withBoxes)
{
    Plugin& p = Self(self);
    if (!Called(p, "GetBaoInfo", "")) return PEXADU_ITEM_FAILED;
    pexadu_item_buffer box = boxes->boxPicture, prize = boxes->prizePicture;
    *boxes = p.boxes;
    boxes->boxPicture = box;
    boxes->prizePicture = prize;
    if ((!p.boxPicture.empty() && !Put(boxes->boxPicture, p.boxPicture)) ||
        (!p.prizePicture.empty() && !Put(boxes->prizePicture, p.prizePicture)))
        return PEXADU_ITEM_FAILED;
    *withBoxes = Answer(p, "GetBaoInfo", 0) != 0;
    return PEXADU_ITEM_OK;
}

pexadu_item_status CheckSendBuff(void* self, int16_t* count)
{
    Plugin& p = Self(self);
    *count = static_cast<int16_t>(std::min<std::size_t>(p.queue.size(), 32767));
    if (*count > 0) return Status(Called(p, "CheckSendBuff", std::to_string(*count)));
    MaybeThrow(p, "CheckSendBuff");
    const auto f = p.failAfter.find("CheckSendBuff");
    return Status(f == p.failAfter.end() || p.calls["CheckSendBuff"]++ < f->second);
}

pexadu_item_status GetSendBuff(void* self, pexadu_item_request* r)
{
    Plugin& p = Self(self);
    if (p.queue.empty()) return Status(Called(p, "GetSendBuff", "empty"));
    const Request q = p.queue.front();
    p.queue.pop_front();
    if (q.keeps) {
        // What the client passed in, as it stays.
        const bool sane = r->text.data && r->text.length <= r->text.capacity && r->geometryCount <= 8;
        std::string kept = sane ? std::string(reinterpret_cast<const char*>(r->text.data), r->text.length) : "?";
        if (sane)
            for (uint32_t i = 0; i < r->geometryCount; ++i) kept += " " + std::to_string(r->geometry[i]);
        if (!Called(p, "GetSendBuff", std::to_string(q.kind), "kept=" + kept)) return PEXADU_ITEM_FAILED;
        r->kind = q.kind;
        return PEXADU_ITEM_OK;
    }
    if (!Called(p, "GetSendBuff", std::to_string(q.kind), q.text)) return PEXADU_ITEM_FAILED;
    r->kind = q.kind;
    if (!Put(r->text, q.text)) return PEXADU_ITEM_FAILED;
    std::memcpy(r->frame, q.frame, sizeof q.frame);
    if (q.ownSeatAt >= 0) r->frame[q.ownSeatAt] = p.ownSeat;
    r->geometryCount = static_cast<uint32_t>(std::min<std::size_t>(q.geometry.size(), 8));
    for (uint32_t i = 0; i < r->geometryCount; ++i) r->geometry[i] = q.geometry[i];
    std::memcpy(r->style, q.style, sizeof q.style);
    return PEXADU_ITEM_OK;
}

pexadu_item_status Rec_MSG(void* self, const uint8_t f[PEXADU_ITEM_FRAME_SIZE])
{
    const uint32_t tag = (uint32_t(f[236]) << 24) | (uint32_t(f[237]) << 16) | (uint32_t(f[238]) << 8) | f[239];
    return Status(Called(Self(self), "Rec_MSG", std::to_string(f[3]), "tag=" + std::to_string(tag)));
}

pexadu_item_status SetUserinfo(void* self, const pexadu_item_user* u, int32_t* accepted)
{
    Plugin& p = Self(self);
    if (!Called(p, "SetUserinfo", std::to_string(u->relSeat),
                "server=" + std::to_string(u->serverSeat) + " account=" + Text(u->account) + " credit=" +
                    std::to_string(u->hasCredit) + " sex=" + std::to_string(u->sex) + " face=" + Text(u->faceId)))
        return PEXADU_ITEM_FAILED;
    if (u->relSeat == 0) p.ownSeat = u->serverSeat;
    *accepted = Answer(p, "SetUserinfo", 1) != 0;
    return PEXADU_ITEM_OK;
}

pexadu_item_status ClearUser(void* self, int16_t seat) { return Status(Called(Self(self), "ClearUser", std::to_string(seat))); }
pexadu_item_status InitShowEnd(void* self) { return Status(Called(Self(self), "InitShowEnd", "")); }

pexadu_item_status GetScoreInfo(void* self, pexadu_item_score* s, int16_t* ready)
{
    Plugin& p = Self(self);
    const long answer = Answer(p, "GetScoreInfo", 1);
    if (!Called(p, "GetScoreInfo", std::to_string(answer))) return PEXADU_ITEM_FAILED;
    for (int i = 0; i < 4; ++i) {
        if (!Put(s->boardTexts[i], p.board[i]) || !Put(s->prizes[0][i], p.prizeName[i]) ||
            !Put(s->prizes[1][i], p.prizePieces[i]))
            return PEXADU_ITEM_FAILED;
        s->bonusGold[i] = p.bonus[i];
    }
    *ready = static_cast<int16_t>(answer);
    return PEXADU_ITEM_OK;
}

pexadu_item_status InitShowNext(void* self, int32_t next) { return Status(Called(Self(self), "InitShowNext", std::to_string(next))); }
pexadu_item_status RecState(void* self, int16_t what, int32_t connected)
{
    return Status(Called(Self(self), "rec_state", std::to_string(what), std::to_string(connected)));
}
pexadu_item_status SetKeyDown(void* self, int16_t key) { return Status(Called(Self(self), "SetKeyDown", std::to_string(key))); }
pexadu_item_status SetBankState(void* self, int16_t state) { return Status(Called(Self(self), "setbankstate", std::to_string(state))); }
pexadu_item_status ShowVarloVideo(void* self, int16_t seat, int32_t show, int16_t zero, int32_t* shown)
{
    Plugin& p = Self(self);
    if (!Called(p, "ShowVarloVideo", std::to_string(seat), std::to_string(show) + " " + std::to_string(zero)))
        return PEXADU_ITEM_FAILED;
    *shown = Answer(p, "ShowVarloVideo", 1) != 0;
    return PEXADU_ITEM_OK;
}
pexadu_item_status FixBuffPos(void* self) { return Status(Called(Self(self), "FixBuffPos", "")); }
pexadu_item_status UpdataMyProp(void* self, int32_t flag) { return Status(Called(Self(self), "UpdataMyProp", std::to_string(flag))); }
pexadu_item_status ShowGif(void* self, int16_t which, int32_t on)
{
    return Status(Called(Self(self), "ShowGif", std::to_string(which), std::to_string(on)));
}
pexadu_item_status InitExit(void* self, int16_t reason) { return Status(Called(Self(self), "InitExit", std::to_string(reason))); }

// The version this library answers with; a test build may claim another to be refused.
#ifndef TESTPLUGIN_ABI_VERSION
#define TESTPLUGIN_ABI_VERSION PEXADU_ITEM_PLUGIN_ABI_VERSION
#endif

const pexadu_item_plugin kCalls = {
    TESTPLUGIN_ABI_VERSION, sizeof(pexadu_item_plugin), Create, Destroy, Initdll, GetBaoInfo, CheckSendBuff,
    GetSendBuff, Rec_MSG, SetUserinfo, ClearUser, InitShowEnd, GetScoreInfo, InitShowNext, RecState, SetKeyDown,
    SetBankState, ShowVarloVideo, FixBuffPos, UpdataMyProp, ShowGif, InitExit,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const pexadu_item_plugin* pexadu_item_plugin_entry(uint32_t clientVersion)
{
    Log("entry " + std::to_string(clientVersion));
    // No plug-in object exists yet to hold the script: the entry point reads it for itself,
    // leaving the complaints about it to create.
    Plugin script;
    ReadScript(script, false);
    MaybeThrow(script, "entry");
    return &kCalls;
}
