/*
 * Turns the command line into ServerOptions. parseOptions keeps a map from option name to a setter
 * that checks one value and stores it straight into the options being built, then walks the
 * arguments as name and value pairs. A setter that returns false stops the parse with an error, so
 * the caller gets either a complete set of options or none. What is not named on the command line
 * keeps its default; only --port must be given.
 */
#include "tools/devserver/Options.h"

#include <functional>
#include <map>

namespace pexadu::devserver {

namespace {

// A decimal number from lo to hi, or nothing; no sign, no blanks, at most 10 digits.
std::optional<long long> number(const std::string& text, long long lo, long long hi)
{
    // Ten digits reach at most 9999999999, which a long long holds, so the sum below cannot
    // overflow before the range is checked. Leading zeros are accepted: "0015" gives 15.
    if (text.empty() || text.size() > 10) return std::nullopt;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

}  // namespace

// The ranges and the defaults in parentheses are plain text, not taken from the code: whoever
// changes a setter's bounds below or a default in the options has to change them here too.
const char* usageText()
{
    return "usage: devserver --port N [options]      (N from 0 to 65535; 0 picks a free port)\n"
           "  --bots N              bots seated beside the first client, 0 to 3 (3)\n"
           "  --turn-seconds N      turn time sent with every turn, 0 to 255 (15)\n"
           "  --bot-ms N            a bot's time to act or to get ready, in ms (400)\n"
           "  --start-seconds N     from a full table to the first deal (15)\n"
           "  --grace-seconds N     past a client's countdown before the server plays for it (5)\n"
           "  --absent-seconds N    how long a turn waits for a lost client (90)\n"
           "  --hands N             stop dealing after N hands; 0 = never (0)\n"
           "  --direction up|down   turns go to seat + 1 or seat - 1 (up)\n"
           "  --giver next|previous|most   who gives after an ask (next)\n"
           "  --base N              room base: gold per card won or lost (100)\n"
           "  --gold N              each player's gold at the start (10000)\n"
           "  --percent N           a winner's service fee, in percent of the total, printed after\n"
           "                        the settlement note; 0 to 255 (5)\n"
           "  --timeout-limit N     own time-outs before a client goes away; 0 = never (3)\n"
           "  --countdown-preset N  the client's countdown after its play (10)\n"
           "  --seed N              deal from this seed, for a hand that can be played again\n"
           "  --ad-url URL          the advertisement address of the login reply, at most 100\n"
           "                        printable ASCII characters (none)\n"
           "  --seat-change off|armed|now   what the room information after each login and deal\n"
           "                        asks of the seat-change display (off)\n"
           "  --wealth-multiple N   the room's wealth multiple, which multiplies every hand's amounts;\n"
           "                        0 for none (0)\n"
           "  --items 0|1           1: the user information lets the item plug-in run (0)\n"
           "  --item-score 0|1      1: the item score message (46) goes out before each hand's results (0)\n"
           "  --parent PID          ends as on SIGTERM once its starter, the process PID, has gone:\n"
           "                        a script killed outright leaves no server listening\n";
}

std::optional<ServerOptions> parseOptions(const std::vector<std::string>& args, std::string& error)
{
    ServerOptions o;
    bool havePort = false;
    using Setter = std::function<bool(const std::string&)>;
    // Builds a setter for one number field. It holds a reference to the field, so it may be used
    // only while `o` lives, which is why the map stays local to this function. The bounds must fit
    // the field's type, because the cast would otherwise change the value silently. A refused
    // value leaves the field as it was.
    auto numeric = [](auto& field, long long lo, long long hi) -> Setter {
        return [&field, lo, hi](const std::string& v) {
            auto n = number(v, lo, hi);
            if (n) field = static_cast<std::remove_reference_t<decltype(field)>>(*n);
            return n.has_value();
        };
    };
    TableOptions& t = o.table;
    std::uint32_t seed = 0;
    bool haveSeed = false;
    // The captures are references to the locals above, so each setter writes directly into `o` or
    // its helper flags. An option given twice is simply set twice, and the later value stands.
    const std::map<std::string, Setter> setters = {
        {"--port", [&](const std::string& v) {
             auto n = number(v, 0, 65535);
             if (n) o.port = static_cast<std::uint16_t>(*n);
             // Port 0 is a valid choice, so a flag rather than the value records that the option
             // was given.
             havePort = n.has_value();
             return havePort;
         }},
        {"--bots", numeric(t.bots, 0, 3)},
        {"--turn-seconds", numeric(t.turnSeconds, 0, 255)},
        {"--bot-ms", numeric(t.botMs, 0, 60000)},
        {"--start-seconds", numeric(t.startSeconds, 0, 3600)},
        {"--grace-seconds", numeric(t.clientGraceSeconds, 0, 3600)},
        {"--absent-seconds", numeric(t.absentSeconds, 0, 3600)},
        {"--hands", numeric(t.hands, 0, 1000000)},
        {"--base", numeric(t.roomBase, 0, 1000000)},
        {"--gold", numeric(t.startGold, 0, 4000000000LL)},
        {"--percent", numeric(t.percent, 0, 255)},
        {"--items", numeric(t.items, 0, 1)},
        {"--item-score", numeric(t.itemScore, 0, 1)},
        {"--timeout-limit", numeric(t.login.timeoutLimit, 0, 255)},
        {"--countdown-preset", numeric(t.login.countdownPreset, 0, 255)},
        {"--seed", [&](const std::string& v) {
             // The upper bound is 2^32 - 1, the largest value the 32-bit seed can hold.
             auto n = number(v, 0, 4294967295LL);
             if (n) seed = static_cast<std::uint32_t>(*n);
             haveSeed = n.has_value();
             return haveSeed;
         }},
        {"--ad-url", [&](const std::string& v) {
             if (v.size() > kMaxAdUrlLength) return false;
             // Only bytes 0x20 to 0x7E pass, so control characters and every byte of a multi-byte
             // UTF-8 character are refused. The address is stored only after all of it has passed.
             for (char c : v)
                 if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
             t.login.adUrl = v;
             return true;
         }},
        {"--seat-change", [&](const std::string& v) {
             using SeatChange = TableOptions::SeatChange;
             // The words must match exactly, in lower case; anything else leaves the setting
             // untouched and ends the parse.
             if (v == "off") t.seatChange = SeatChange::Off;
             else if (v == "armed") t.seatChange = SeatChange::Armed;
             else if (v == "now") t.seatChange = SeatChange::Now;
             else return false;
             return true;
         }},
        {"--wealth-multiple", numeric(t.wealthMultiple, 0, 2147483647)},
        {"--parent", [&](const std::string& v) {
             // PID 1 adopts every orphan: a server started by it could never see it go.
             auto n = number(v, 2, 4194304);
             if (n) o.parent = *n;
             return n.has_value();
         }},
        {"--direction", [&](const std::string& v) {
             if (v == "up") t.rules.direction = Direction::Up;
             else if (v == "down") t.rules.direction = Direction::Down;
             else return false;
             return true;
         }},
        {"--giver", [&](const std::string& v) {
             if (v == "next") t.rules.giver = GiverRule::Next;
             else if (v == "previous") t.rules.giver = GiverRule::Previous;
             else if (v == "most") t.rules.giver = GiverRule::Most;
             else return false;
             return true;
         }},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        auto it = setters.find(args[i]);
        if (it == setters.end()) {
            // Cut to 40 characters, so that a very long argument does not fill the error line.
            error = "unknown option " + args[i].substr(0, 40);
            return std::nullopt;
        }
        // The bound is tested first, so the setter never reads past the last argument. A missing
        // value and a refused one give the same error. The next argument is taken as the value
        // whatever it looks like: in "--port --bots 2" the port setter is handed "--bots" and
        // refuses it.
        if (i + 1 >= args.size() || !it->second(args[i + 1])) {
            error = "bad value for " + args[i];
            return std::nullopt;
        }
        // Steps over the value; the loop's own increment then moves on to the next option name.
        ++i;
    }
    // Checked after the loop because the options may come in any order.
    if (!havePort) {
        error = "--port is required";
        return std::nullopt;
    }
    // 0 is a seed like any other, so the table's seed is set only when the option was given;
    // otherwise it keeps its default.
    if (haveSeed) t.seed = seed;
    return o;
}

}  // namespace pexadu::devserver
