// The lobby's command line: fifteen fields, each ended by "$". A line whose last character is
// not "$" starts the client as a spectator (five fields and the watching number).
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pexadu {

struct Endpoint {
    std::string Host;
    std::uint16_t Port = 0;
};

struct ProxyCredentials {
    QString User;
    QString Password;
    std::uint8_t UserLen = 0;
    std::uint8_t PasswordLen = 0;
};

inline constexpr std::int16_t PROXY_DIRECT = 0;
inline constexpr std::int16_t PROXY_SOCKS5 = 5;

struct LaunchLine {
    QString LoginAccount;
    QString LoginTicket;
    Endpoint ServerAddr;
    QString PlaceName;
    std::int16_t ProxyType = 0;
    Endpoint ProxyAddr;
    ProxyCredentials ProxyAuth;
    bool UseCaptions = false;
    QString LobbyCaption;
    QString WindowCaption;
    std::int16_t Prop_swicth = 0;
    std::int16_t PropOption = 0;
    bool Spectating = false;
    // The number after field 5 on a watching line.
    double WatchingNumber = 0;
    // How many "$"-ended fields the line held (at most 15).
    int fieldCount = 0;
};

struct LaunchLineError {
    std::string reason;  // names the field, never its content
};

// Parses the line (blanks at both ends are ignored). An empty line sets isEmpty. A field that
// does not convert gives the error, with the fields read before it in `line`.
struct ParsedLaunchLine {
    bool isEmpty = false;
    std::optional<LaunchLine> line;
    std::optional<LaunchLineError> error;
};
ParsedLaunchLine ParseLaunchLine(const QString& commandLine);

// Overwrites the ticket (field 2), the proxy user name (field 9) and the proxy password (field 10)
// with blanks in the process's own copy of its arguments, so that they no longer show in the
// process list (/proc/PID/cmdline). The arguments are taken as one line in order, as the launch
// line is read; every other character stays where it is.
void BlankSecretFields(int argc, char** argv);

// The arguments as they were when main began, kept before BlankSecretFields runs: the launch line
// is read from this copy. Each copy remembers the address of its argument, so that the arguments
// the application object leaves in argv (it takes out the options it knows) are found again.
class ArgumentCopy {
public:
    ArgumentCopy(int argc, char** argv);
    // The arguments after the program's name that argv holds now, in the text they had at the
    // start, joined by one blank (as the lobby's command line reads).
    QString LaunchLine(int argc, char** argv) const;

private:
    std::vector<std::pair<const char*, std::string>> copies_;
};

}  // namespace pexadu
