#!/usr/bin/env python3
"""wakeup_instructions.py --build DIR [--base PEXADU] [--seconds N] [--site FOLDER]

The seated client's work per wake-up in instructions, which a loaded machine does not change: the
client waiting for a deal (chat box focused) against the development server, beside the caret
yardstick (bench/table/bare_window --caret: a window of the table's size with a 50 ms timer whose
focused line edit blinks its caret) and, with --base, a second build of the client. Each program
runs on an Xvfb of its own under callgrind with instrumentation off until it has settled; then N s
(30) are counted, all threads together. A wake-up is one turn of the main loop (a call of
g_main_context_iteration, or of the UNIX dispatcher's processEvents). With --site the server gives
an advertisement address served from FOLDER by tools/pageserver (FOLDER/ad.html), so the panes
hold a page while they are counted.

CPU time on a shared machine moves by a third and more from one 10 s window to the next, even for
one build against itself; the instructions of a turn move by under 1 % between runs, so a change
of a few per cent is a real one.
Needs valgrind (callgrind_control), Xvfb and the build's pexadu, devserver, lobby and bare_window.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SETTLE_SECONDS = 10  # start-up under valgrind done, the seat taken, the first paints made
WARM_SECONDS = 3     # instrumentation on, then counted from zero: its first blocks are translated
LINE = "bench$TICKET-1$127.0.0.1${port}$测试厅$0$$0$$$0$Varlo山庄$$0$0$"


def wait_for(path, pattern, limit, process=None):
    """The first line of the file that matches, once it is there; None past the limit."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        if os.path.exists(path):
            with open(path, errors="replace") as f:
                for line in f:
                    if re.search(pattern, line):
                        return line.strip()
        if process is not None and process.poll() is not None:
            return None
        time.sleep(0.2)
    return None


class Subject:
    """One program measured: its own display, folders and peers, all ended by stop()."""

    def __init__(self, name, work):
        self.name = name
        self.dir = os.path.join(work, name)
        os.makedirs(os.path.join(self.dir, "run"), mode=0o700)
        self.processes = []
        self.pid = None
        self.xvfb = self.start(["Xvfb", "-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                               "xvfb")
        display = wait_for(os.path.join(self.dir, "xvfb.out"), r"^\d+$", 30, self.xvfb)
        if display is None:
            sys.exit("wakeup_instructions: Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + display, QT_QPA_PLATFORM="xcb",
                        XDG_RUNTIME_DIR=os.path.join(self.dir, "run"), PEXADU_DIALOGS="log",
                        PULSE_SERVER="unix:" + os.path.join(self.dir, "run", "no-pulse"))

    def start(self, command, log, stdin=subprocess.DEVNULL, env=None):
        with open(os.path.join(self.dir, log + ".out"), "w") as out:
            p = subprocess.Popen(command, stdin=stdin, stdout=out, stderr=subprocess.STDOUT, env=env)
        self.processes.append(p)
        return p

    def valgrind(self):
        return ["valgrind", "--tool=callgrind", "--instr-atstart=no",
                "--callgrind-out-file=" + os.path.join(self.dir, "callgrind.%p")]

    def stop(self):
        if self.pid:
            try:
                os.kill(self.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for p in reversed(self.processes):
            if p.poll() is None:
                p.terminate()
        for p in reversed(self.processes):
            try:
                p.wait(30)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()


def start_client(subject, build, program, site):
    """The client as the lobby's stand-in starts it, seated at a table of bots that never deals."""
    bin_dir = os.path.join(subject.dir, "program", "bin")
    os.makedirs(bin_dir)
    # The client reads its sounds from the common folder beside its own and writes its record there.
    shutil.copy(program, os.path.join(bin_dir, "pexadu"))
    os.symlink(os.path.join(build, "common"), os.path.join(subject.dir, "program", "common"))
    wrapper = os.path.join(subject.dir, "client.sh")
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\necho $$ > '%s'\nexec %s '%s' \"$@\"\n" % (
            os.path.join(subject.dir, "client.pid"), " ".join(subject.valgrind()), os.path.join(bin_dir, "pexadu")))
    os.chmod(wrapper, 0o700)
    ad = []
    if site:
        pages = subject.start([sys.executable, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "pageserver",
                                                            "pageserver.py"), site], "pages", stdin=subprocess.PIPE)
        port = wait_for(os.path.join(subject.dir, "pages.out"), r"^port \d+", 30, pages)
        if port is None:
            sys.exit("wakeup_instructions: the page server did not start")
        ad = ["--ad-url", "http://127.0.0.1:%s/ad.html" % port.split()[1]]
    server = subject.start([os.path.join(build, "tools", "devserver", "devserver"), "--port", "0", "--start-seconds",
                            "3600", "--bot-ms", "50"] + ad, "server", stdin=subprocess.PIPE)
    listening = wait_for(os.path.join(subject.dir, "server.out"), r"^listening \d+", 30, server)
    if listening is None:
        sys.exit("wakeup_instructions: the server did not start")
    subject.start([os.path.join(build, "tools", "lobby", "lobby"), "--caption", "Varlo山庄", "--client", wrapper, "--",
                   LINE.format(port=listening.split()[1])], "lobby", stdin=subprocess.PIPE, env=subject.env)
    if wait_for(os.path.join(subject.dir, "server.out"), r"^seated 0 client", 600, server) is None:
        sys.exit("wakeup_instructions: %s was not seated" % subject.name)
    with open(os.path.join(subject.dir, "client.pid")) as f:
        subject.pid = int(f.read())


def start_caret(subject, build):
    window = subject.start(subject.valgrind() + [os.path.join(build, "bench", "table", "bare_window"), "--caret"],
                           "caret", env=subject.env)
    if wait_for(os.path.join(subject.dir, "caret.out"), r"^ready", 600, window) is None:
        sys.exit("wakeup_instructions: the caret window did not come up")
    subject.pid = window.pid


def voluntary_switches(pid):
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        with open("/proc/%d/task/%s/status" % (pid, task)) as f:
            for line in f:
                if line.startswith("voluntary_ctxt_switches:"):
                    total += int(line.split()[1])
    return total


def control(option, pid):
    subprocess.run(["callgrind_control", option, str(pid)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)


def read_dump(path):
    """The total instructions and the main loop's turns of a callgrind dump."""
    names, total, turns, callee, calls = {}, 0, {}, None, None
    with open(path, errors="replace") as f:
        for line in f:
            if line.startswith("totals:"):
                total = int(line.split()[1])
            m = re.match(r"^c?fn=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
            if m:
                if m.group(2):
                    names[m.group(1)] = m.group(2)
                if line.startswith("cfn="):
                    callee = m.group(1)
                continue
            m = re.match(r"^calls=(\d+)", line)
            if m:
                turns[callee] = turns.get(callee, 0) + int(m.group(1))
    for wanted in ("g_main_context_iteration", "QEventDispatcherUNIX::processEvents"):
        found = sum(n for ident, n in turns.items() if names.get(ident, "").startswith(wanted))
        if found:
            return total, found
    return total, 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the build folder: its client, server, lobby and yardstick")
    parser.add_argument("--base", help="a second client program, counted beside the first")
    parser.add_argument("--seconds", type=int, default=30)
    parser.add_argument("--site", help="a folder whose ad.html the panes show")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="wakeup-instructions-")
    subjects = []
    try:
        programs = [("client", os.path.join(build, "app", "pexadu"))]
        if args.base:
            programs.append(("base", os.path.abspath(args.base)))
        for name, program in programs:
            subjects.append(Subject(name, work))
            start_client(subjects[-1], build, program, args.site and os.path.abspath(args.site))
        subjects.append(Subject("caret", work))
        start_caret(subjects[-1], build)
        time.sleep(SETTLE_SECONDS)
        for s in subjects:
            control("--instr=on", s.pid)
        time.sleep(WARM_SECONDS)
        for s in subjects:
            control("--zero", s.pid)
            s.switches = voluntary_switches(s.pid)
            s.started = time.monotonic()
        time.sleep(args.seconds)
        for s in subjects:
            control("--dump", s.pid)
            s.seconds = time.monotonic() - s.started
            s.switches = voluntary_switches(s.pid) - s.switches
        time.sleep(1)
        print("seated, waiting for a deal: %d s under callgrind%s (instructions of all threads; a turn is one of the"
              " main loop)" % (args.seconds, ", the panes showing " + args.site + "/ad.html" if args.site else ""))
        print("  %-7s %14s %7s %10s %12s %12s" % ("", "instructions", "turns", "per turn", "per second", "switches/s"))
        for s in subjects:
            dumps = sorted(p for p in os.listdir(s.dir) if re.match(r"callgrind\.%d\.\d+$" % s.pid, p))
            if not dumps:
                sys.exit("wakeup_instructions: no dump from %s" % s.name)
            s.total, s.turns = read_dump(os.path.join(s.dir, dumps[-1]))
            s.per_turn = s.total / s.turns if s.turns else 0
            print("  %-7s %14d %7d %10.0f %12.0f %12.1f" % (s.name, s.total, s.turns, s.per_turn, s.total / s.seconds,
                                                          s.switches / s.seconds))
        by = {s.name: s for s in subjects}
        caret = by["caret"]
        for name in [n for n, _ in programs]:
            s = by[name]
            print("  %s / caret: %.3f a turn, %.3f a second" % (name, s.per_turn / caret.per_turn,
                                                              (s.total / s.seconds) / (caret.total / caret.seconds)))
        if "base" in by:
            print("  client / base: %.3f a turn" % (by["client"].per_turn / by["base"].per_turn))
    finally:
        for s in subjects:
            s.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
