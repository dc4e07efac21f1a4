// SIGTERM and SIGHUP (a desktop's log-out, `kill PID`, a terminal that closes) taken into the
// loop, so that the program ends in order, as when its window is closed, and takes what it made
// with it. The handler only writes a byte into a pipe that the loop watches: the first signal
// runs the listener from the loop (from a pumped wait or under a modal box too, where the loop
// runs as well), once; a second one, while that end runs, changes nothing; a third ends the
// process from the handler itself, for an end that hangs: the program's end hook runs (a few
// system calls) and the signal then ends the process as it would have without a handler. A
// signal that the program's starter set to be ignored (nohup) stays ignored.
//
// One per process, made before anything the end hook undoes exists: the handler reaches it
// through the process's only copy. A signal that comes before there is a listener waits in the
// pipe for one.
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace pexadu {

class ExitProgramEnd;

class EndSignals {
public:
    explicit EndSignals(ExitProgramEnd& end);
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // False when the pipe or a handler could not be set up: the signals then end the process
    // as they would without this.
    bool installed() const { return installed_; }

    // From the next turn of the loop on, the first signal (or one that came already) runs
    // onSignal with its number. It is meant to end the program; it runs once however many come.
    void listen(std::function<void(int signal)> onSignal);

    // How many signals to end have come so far; each one counted has its byte in the pipe.
    static int received();

private:
    void readable();

    bool owner_ = false;  // the process's copy
    bool installed_ = false;
    bool ran_ = false;
    std::function<void(int)> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace pexadu
