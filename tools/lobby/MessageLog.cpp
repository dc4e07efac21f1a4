/*
 * Folds repeated lobby messages into runs: received() prints a run's first line and counts the
 * rest, and endRun() prints the total when another message, a system command, the quiet timer or
 * the owner ends it.
 */
#include "tools/lobby/MessageLog.h"

namespace pexadu {
namespace {

// Longer than any pause between two repeats of a flood (a connect-wait check every 200 ms),
// shorter than any pause between two deals.
constexpr int kRunGapMs = 1000;

const char* LobbyMessageName(std::uint32_t message)
{
    switch (message) {
    case 0x16: return "LOBBY_MSG_CONNECTING";
    case 0x303: return "LOBBY_MSG_CONNECTED";
    case 0x400: return "LOBBY_MSG_IDLE";
    case 0x465: return "LOBBY_MSG_IN_HAND";
    case 0x466: return "LOBBY_MSG_LOGIN_PENDING";
    case 0x467: return "LOBBY_MSG_DEALT";
    default: return nullptr;
    }
}

}  // namespace

MessageLog::MessageLog(std::function<void(const QString&)> print) : print_(std::move(print))
{
    quiet_.setSingleShot(true);
    quiet_.setInterval(kRunGapMs);
    QObject::connect(&quiet_, &QTimer::timeout, [this] { endRun(); });
}

void MessageLog::received(const WindowMessage& m)
{
    if (m.msg == kWmSysCommand) {
        endRun();
        print_(QStringLiteral("0x%1 0x%2").arg(m.msg, 0, 16).arg(m.wParam, 0, 16));
        return;
    }
    // With runLength_ at 0 no run is open, though runMessage_ still holds the last number.
    if (runLength_ > 0 && m.msg == runMessage_) {
        ++runLength_;
        // Restarting measures the gap from the latest repeat, so a long flood stays one run.
        quiet_.start();
        return;
    }
    // Must precede the new runLine_, as the count line uses the old text.
    endRun();
    const char* name = LobbyMessageName(m.msg);
    runLine_ = name ? QStringLiteral("0x%1 %2").arg(m.msg, 0, 16).arg(QLatin1String(name))
                    : QStringLiteral("0x%1").arg(m.msg, 0, 16);
    runMessage_ = m.msg;
    runLength_ = 1;
    print_(runLine_);
    quiet_.start();
}

void MessageLog::endRun()
{
    quiet_.stop();
    // The count includes the line already printed: three messages give "(3 in a row)", a lone one
    // nothing more.
    if (runLength_ > 1) print_(QStringLiteral("%1 (%2 in a row)").arg(runLine_).arg(runLength_));
    runLength_ = 0;
}

}  // namespace pexadu
