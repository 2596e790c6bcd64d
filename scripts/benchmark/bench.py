#!/usr/bin/env python3
"""Lumaro's benchmark, run by scripts/bench on a throwaway X desktop: every figure against its floor."""
import argparse
import http.server
import json
import os
import random
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import uuid

SESSION = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0"
INTERVAL = 0.45  # the watcher's poll
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHROMIUM = "/usr/lib/chromium/chromium"  # what Tests/mcp-client/staged-desk.mjs stages as Chrome for Testing
# A staged start waits 0.8 s once the browser answers and sees its window in place in 5 polls 80 ms apart.
STAGED_CHECKS_MS = 800 + 5 * 80


def request(operation, **fields):
    return json.dumps({"agent": "codex", "session": SESSION, "operation": operation, **fields},
                      separators=(",", ":"))


def number(value):
    return f"{value:.0f}" if value >= 100 else f"{value:.1f}" if value >= 10 else f"{value:.2f}"


def times(ratio):
    """A ratio as printed: "-" where the floor is nothing."""
    return "-" if ratio != ratio else f"{ratio:.2f}x"


def percentile(samples, p):
    """The p-th percentile of the first values of `samples` (nearest rank)."""
    values = sorted(x[0] for x in samples)
    return values[max(0, -(-len(values) * p // 100) - 1)]


def cpu_seconds(pid):
    """CPU time of the threads of `pid` so far, in nanoseconds precision (the scheduler's own count)."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except OSError:
            pass  # a thread that ended meanwhile
    return total / 1e9


def rss_kb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def children(pid):
    out = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        out.append(int(entry))
            except OSError:
                pass
    return out


def descendants(pid):
    found, todo = [], [pid]
    while todo:
        for child in children(todo.pop()):
            found.append(child)
            todo.append(child)
    return found


def process_type(pid):
    """The --type= switch of a web-engine helper process ("renderer", "zygote", ...), "" for others."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            for arg in f.read().split(b"\0"):
                if arg.startswith(b"--type="):
                    return arg[len(b"--type="):].decode(errors="replace")
    except OSError:
        pass
    return ""


def command_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as f:
            return f.read().strip()
    except OSError:
        return ""


def x_server():
    """The Xvfb that x11-desktop started beside this script."""
    servers = [p for p in children(os.getppid()) if command_name(p) == "Xvfb"]
    if len(servers) != 1:
        sys.exit("bench: run me through scripts/bench (no Xvfb of x11-desktop found)")
    return servers[0]


class Windows:
    """A lumaro-testwindow process holding `count` windows; its ids are read before it returns."""

    def __init__(self, program, count, title="Other", at="300,200", size="300x200", numbered_from=0):
        args = []
        for i in range(count):
            if i:
                args.append("--window")
            args += ["--title", f"{title} {numbered_from + i}", "--at", at, "--size", size, "--class", "bench-other"]
        self.errors = tempfile.TemporaryFile(mode="w+")
        self.process = subprocess.Popen([program] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=self.errors, text=True, bufsize=1)
        self.ids = [self.process.stdout.readline().strip() for _ in range(count)]
        if not all(self.ids):
            self.close()
            self.errors.seek(0)
            sys.exit(f"bench: the test windows did not open: {self.errors.read().strip()[-500:]}")

    def command(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def close(self):
        try:
            self.process.stdin.close()
        except OSError:
            pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class ManyWindows:
    """`count` test windows held by programs of `batch` windows each, opened one after another, so that each
    program's own bound on its windows being mapped holds on a busy machine too."""

    def __init__(self, program, count, batch=250, **options):
        self.parts = []
        for first in range(0, count, batch):
            self.parts.append(Windows(program, min(batch, count - first), numbered_from=first, **options))

    def close(self):
        for part in self.parts:
            part.close()


class Page(http.server.BaseHTTPRequestHandler):
    """One small page at every path."""

    def log_message(self, *args):
        pass

    def do_GET(self):
        body = b"<!doctype html><title>Bench</title><h1>Bench page</h1>"
        try:
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass  # a page renewed before it loaded


def page_server():
    """A loopback HTTP server of Page on a port of the system's choice, serving on a thread of its own."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def driver(tools, *args, timeout=120):
    out = subprocess.run([os.path.join(tools, "bench-driver"), *map(str, args)], capture_output=True,
                         text=True, timeout=timeout, check=True).stdout
    samples = {"a": [], "b": []}
    for line in out.splitlines():
        side, *values = line.split()
        samples[side].append([float(v) for v in values])
    return samples


def ok(samples):
    return [s for s in samples if s[0] >= 0]


def web_processes(pid):
    """The RSS in MB of the web engine's processes under `pid`: the others, and its zygotes. The zygotes are
    forked once when the engine loads and are kept by it until the program quits; a view's own processes
    are the others (renderers, GPU, utilities)."""
    left, kept = 0.0, 0.0
    for p in descendants(pid):
        if process_type(p) == "zygote":
            kept += rss_kb(p) / 1024
        else:
            left += rss_kb(p) / 1024
    return left, kept


class WebFloor:
    """The plain web view of scripts/benchmark/web-floor.cpp, driven by lines."""

    def __init__(self, tools):
        self.process = subprocess.Popen([os.path.join(tools, "web-floor")], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def say(self, line, timeout=30):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        reader = threading.Thread(target=self.process.stdout.readline, daemon=True)
        reader.start()
        reader.join(timeout)
        if reader.is_alive():
            sys.exit(f"bench: the plain web view did not answer {line.split()[0]}")

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Bench:
    def __init__(self, build, tools, rounds, only=None):
        self.build, self.tools, self.rounds, self.only = build, tools, rounds, only
        self.rows = []
        self.home = tempfile.mkdtemp(prefix="lumaro-bench-")
        self.testwindow = os.path.join(build, "Tests", "lumaro-testwindow")
        self.emulator = os.path.join(self.home, "sdk", "emulator", "emulator")
        os.makedirs(os.path.dirname(self.emulator))
        shutil.copy(self.testwindow, self.emulator)
        self.support = os.path.join(self.home, "Library", "Application Support", "Lumaro")
        self.app_socket = os.path.join(self.support, "app.sock")
        self.echo_socket = os.path.join(self.home, "echo.sock")
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_CACHE_HOME=os.path.join(self.home, ".cache"), LANGUAGE="en")
        for name in ("LUMARO_SCREENS", "QT_QPA_PLATFORM"):
            self.env.pop(name, None)
        os.environ.update(self.env)
        config = os.path.join(self.home, ".config", "Lumaro")
        os.makedirs(config)
        ai = str(uuid.uuid5(uuid.NAMESPACE_URL, "name:HDMI-1")).upper()
        with open(os.path.join(config, "app.lumaro.Lumaro.ini"), "w") as f:
            f.write(f"[General]\nselectedDisplayUUID={ai}\nlaunchedBefore=true\n")
        self.xvfb = x_server()
        self.echo = subprocess.Popen([os.path.join(tools, "echo-floor"), self.echo_socket])
        app = os.path.join(build, "Lumaro.app", "Contents", "MacOS", "Lumaro")
        self.app = subprocess.Popen([app, "--agent-launch"], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        end = time.monotonic() + 20
        while not (os.path.exists(self.app_socket) and os.path.exists(self.echo_socket)):
            if time.monotonic() > end or self.app.poll() is not None:
                sys.exit("bench: Lumaro did not open its socket")
            time.sleep(0.05)

    def stop(self):
        for p in (self.app, self.echo):
            p.send_signal(signal.SIGTERM)
        for p in (self.app, self.echo):
            try:
                p.wait(10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        shutil.rmtree(self.home, ignore_errors=True)

    def row(self, what, value, floor, unit, goal, better):
        """`better(value, floor)` decides whether the goal is met."""
        ratio = value / floor if floor else float("nan")
        self.rows.append((what, value, floor, ratio, unit, goal, better(value, ratio)))
        print(f"  {what}: {number(value)} {unit} (floor {number(floor)} {unit}, {times(ratio)}; goal {goal})",
              flush=True)

    def settle(self, seconds):
        time.sleep(seconds)

    # Rows

    def connector(self):
        connector = os.path.join(self.build, "Lumaro.app", "Contents", "Helpers", "LumaroMCP")
        s = driver(self.tools, "spawn", self.rounds * 4, connector, "--agent", "codex", "--",
                   os.path.join(self.tools, "rpc-floor"))
        a, b = ok(s["a"]), ok(s["b"])
        if not a or not b:
            sys.exit("bench: the connector did not answer tools/list")
        self.row("connector spawn -> tools/list, median", statistics.median(x[0] for x in a) / 1000,
                 statistics.median(x[0] for x in b) / 1000, "ms", "<= 1.2x", lambda v, r: r <= 1.2)
        # Each program's own VmHWM as it ends (bench-driver reads it at the program's exit stop).
        self.row("connector peak RSS", max(x[1] for x in a) / 1024, max(x[1] for x in b) / 1024, "MB",
                 "<= 1.5 MB", lambda v, r: v <= 1.5)

    def status(self):
        # 400 pairs a round: a pair takes about 0.1 ms, and the median of a few hundred moves with the
        # machine's moods by a third between runs.
        s = driver(self.tools, "ask", self.app_socket, self.echo_socket, request("status"),
                   self.rounds * 400, 60)
        a, b = ok(s["a"]), ok(s["b"])
        self.row("one status request, median", statistics.median(x[0] for x in a),
                 statistics.median(x[0] for x in b), "us", "<= 2.0x", lambda v, r: r <= 2.0)

    def peers(self):
        """Good status requests, one after another, while 1000 silent and 100 dripping peers hold (and retake)
        connections to the app, for long enough that the server drops and takes back the whole crowd a few
        times; the floor is the echo floor's own, without peers."""
        s = driver(self.tools, "crowd", self.app_socket, self.echo_socket, request("status"),
                   self.rounds * 2, 1000, 100, timeout=600)
        a, b = s["a"], s["b"]
        if not a or min(x[0] for x in a) < 0:
            sys.exit("bench: a good request failed among the slow peers")
        self.row("status request among 1000 silent + 100 dripping peers, p99", percentile(a, 99) / 1000,
                 percentile(ok(b), 99) / 1000, "ms", "<= 50 ms", lambda v, r: v <= 50)

    def idle(self, label, seconds=5.0):
        """The app's CPU (and the X server's) against the pipelined lister polling the same windows."""
        app_share, floor_share = [], []
        for _ in range(2):
            x0, a0, t0 = cpu_seconds(self.xvfb), cpu_seconds(self.app.pid), time.monotonic()
            time.sleep(seconds)
            x1, a1, t1 = cpu_seconds(self.xvfb), cpu_seconds(self.app.pid), time.monotonic()
            app_share.append(100 * ((a1 - a0) + (x1 - x0)) / (t1 - t0))
            self.app.send_signal(signal.SIGSTOP)
            try:
                x0, t0 = cpu_seconds(self.xvfb), time.monotonic()
                lister = subprocess.Popen([os.path.join(self.tools, "xcb-floor"), "poll", str(seconds)])
                _, _, usage = os.wait4(lister.pid, 0)
                lister.returncode = 0
                x1, t1 = cpu_seconds(self.xvfb), time.monotonic()
            finally:
                self.app.send_signal(signal.SIGCONT)
            floor_share.append(100 * (usage.ru_utime + usage.ru_stime + (x1 - x0)) / (t1 - t0))
        self.row(f"app idle with routing on, {label}, % of a core incl. X server",
                 statistics.mean(app_share), statistics.mean(floor_share), "%", "<= 0.3 at 200 windows",
                 lambda v, r: v <= 0.3 or label.startswith("0"))

    def list_floor(self):
        out = subprocess.run([os.path.join(self.tools, "xcb-floor"), "list"], capture_output=True, text=True,
                             check=True).stdout.split()
        return float(out[1]) / 1e6

    def trial(self, open_at):
        """Opens a test-app window at about `open_at` (monotonic seconds). Returns its latency, when it moved
        (nothing when it did not) and how long its program took until the window was listed."""
        time.sleep(max(0.0, open_at - time.monotonic()))
        begun = time.monotonic()
        window = Windows(self.emulator, 1, title="Emulator", at="200,200", size="400x300")
        # Both ends come from the window's own program: when the window manager had listed it, and the
        # configure report that showed its frame on the AI display, so no polling interval adds to the figure.
        start = float(window.command("listed"))
        answer = window.command(f"moved {window.ids[0]} 1920 5000")
        window.close()
        moved = None if answer == "late" else float(answer)
        # A window that is not routed within 5 s counts as 5 s.
        return (5.0 if moved is None else moved - start), moved, start - begun

    def routing(self, label, trials):
        """Windows appear at evenly spread points of the watcher's cycle (in a shuffled order), so the median
        of a few trials is the median of windows appearing at any moment. The cycle is followed from the last
        move: that poll ends right after it, the next begins a pause later. Each trial is followed by one of
        the floor (a plain xcb client polling as often and moving each new window, the app stopped
        meanwhile) at the same point of its own cycle, and by one of the app that finds its cycle again."""
        period = INTERVAL + 0.002  # the pause plus an idle poll's own few milliseconds
        phases = [(i + 0.5) / trials for i in range(trials)]
        random.Random(trials).shuffle(phases)
        _, moved, lead = self.trial(time.monotonic())
        latencies, floors = [], []
        for phase in phases:
            base = moved if moved is not None else time.monotonic()
            latency, moved, lead = self.trial(self.cycle_point(base, phase, period, lead))
            latencies.append(latency)
            floors.append(self.routed_floor(phase, period, lead))
            _, moved, lead = self.trial(time.monotonic())
        self.row(f"routing latency of a new test-app window, {label}, median",
                 statistics.median(latencies) * 1000, statistics.median(floors) * 1000, "ms",
                 "<= 300 ms with 500", lambda v, r: v <= 300 or not label.startswith("500"))

    @staticmethod
    def cycle_point(base, phase, period, lead):
        """When to start a window's program so that its window shows at `phase` of the cycle whose poll
        ended at `base`."""
        open_at = base + 0.003 + INTERVAL + phase * period - lead
        while open_at < time.monotonic() + 0.01:
            open_at += period
        return open_at

    def routed_floor(self, phase, period, lead):
        """One trial of the floor's router at `phase` of its cycle."""
        self.app.send_signal(signal.SIGSTOP)
        router = subprocess.Popen([os.path.join(self.tools, "xcb-floor"), "route", "30"], stdout=subprocess.PIPE,
                                  text=True)
        try:
            router.stdout.readline()
            latency, _, _ = self.trial(self.cycle_point(time.monotonic(), phase, period, lead))
        finally:
            router.terminate()
            router.wait()
            self.app.send_signal(signal.SIGCONT)
        return latency

    def burst(self, count):
        """The longest status reply while `count` unrelated windows open at once; the windows stay."""
        asking = subprocess.Popen([os.path.join(self.tools, "bench-driver"), "ask", self.app_socket,
                                   self.echo_socket, request("status"), str(1 << 30), "8"],
                                  stdout=subprocess.PIPE, text=True)
        time.sleep(0.5)
        windows = Windows(self.testwindow, count)
        out, _ = asking.communicate(timeout=60)
        a = [float(l.split()[1]) for l in out.splitlines() if l.startswith("a ")]
        b = [float(l.split()[1]) for l in out.splitlines() if l.startswith("b ")]
        if min(a) < 0:
            sys.exit("bench: a status request failed during the burst")
        self.row(f"longest status reply while {count} unrelated windows open", max(a) / 1000, max(b) / 1000,
                 "ms", "<= 50 ms", lambda v, r: v <= 50)
        return windows

    def scan(self, count):
        """The overview's scan with `count` windows open: the first of an inventory, which reads every window,
        and one of a desktop that did not change since, against the pipelined lister reading the same windows
        once. The app is stopped meanwhile, so that its own polls take no share (and its watcher leaves the
        window manager to map the windows in time)."""
        first, again, floors = [], [], []
        self.app.send_signal(signal.SIGSTOP)
        try:
            windows = Windows(self.testwindow, count, title="Scan", at="400,300")
            self.settle(NEWWINDOW_SETTLE)
            for _ in range(self.rounds):
                out = subprocess.run([os.path.join(self.build, "Tests", "lumaro-scantime"), "3"],
                                     capture_output=True, text=True, timeout=120, check=True).stdout.split("\n")
                scans = [[int(v) for v in line.split()] for line in out if line]
                if len(scans) != 3 or min(listed for listed, _ in scans) < count:
                    sys.exit("bench: the scan did not list the windows")
                first.append(scans[0][1] / 1000)
                again.extend(took / 1000 for _, took in scans[1:])
                floors.append(self.list_floor() * 1000)
            windows.close()
        finally:
            self.app.send_signal(signal.SIGCONT)
        floor = statistics.median(floors)
        self.row(f"one scan at {count} windows, first, median", statistics.median(first), floor, "ms", "<= 2x",
                 lambda v, r: r <= 2)
        self.row(f"one scan at {count} windows, desktop unchanged, median", statistics.median(again), floor,
                 "ms", "<= 2x", lambda v, r: r <= 2)

    def watch(self, arguments, start):
        """Runs paint-watch with `arguments`, calls `start` once it is ready and returns the words of its
        answer and when `start` was called."""
        watcher = subprocess.Popen([os.path.join(self.tools, "paint-watch"), *arguments],
                                   stdout=subprocess.PIPE, text=True)
        try:
            watcher.stdout.readline()
            begun = time.monotonic()
            start()
            out = watcher.stdout.readline().split()
        finally:
            try:
                watcher.wait(40)
            except subprocess.TimeoutExpired:
                watcher.kill()
                watcher.wait()
        return out, begun

    def watch_open(self, title, pids, start):
        """Calls `start` and follows the new window named `title` until it has painted and settled (see
        paint-watch.c): its id and the seconds from the start to its last paint."""
        out, begun = self.watch(["open", title, *map(str, pids)], start)
        if len(out) != 3 or float(out[2]) == 0:
            sys.exit(f"bench: the window {title!r} did not open and paint")
        return out[0], float(out[2]) - begun

    def reopen(self):
        """What a second start of Lumaro does: a connection to the running one's reopen socket."""
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as peer:
            peer.settimeout(10)
            peer.connect(os.path.join(self.support, "reopen.sock"))

    def open_overview(self):
        return self.watch_open("Lumaro", [self.app.pid, self.xvfb], self.reopen)

    def open_plain_overview(self):
        """The overview floor's window: its process, its window id and the seconds until it painted."""
        started = []

        def start():
            started.append(subprocess.Popen([os.path.join(self.tools, "overview-floor")],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

        try:
            window, painted = self.watch_open("Overview floor", [self.xvfb], start)
        except SystemExit:
            for p in started:
                p.kill()
                p.wait()
            raise
        return started[0], window, painted

    def close_window(self, window, process=None):
        subprocess.run([os.path.join(self.tools, "paint-watch"), "close", window], check=True, timeout=10)
        if process:
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def keystrokes(self, window, pids):
        """Milliseconds from each keystroke in the search field of `window` to its view painted (a key that
        paints nothing in 5 s counts as 5 s): a digit that filters the rows, then BackSpace that shows all."""
        keys = "".join(f"{d}<" for d in "5738294" * self.rounds)[: self.rounds * 4]
        out = subprocess.run([os.path.join(self.tools, "paint-watch"), "keys", window, keys, *map(str, pids)],
                             capture_output=True, text=True, timeout=300, check=True).stdout.split()
        return [5000.0 if float(v) < 0 else float(v) for v in out]

    def quiet_cpu(self, seconds=5.0):
        """The app's CPU and the X server's with the overview open, against a plain xcb client that keeps the
        same windows' list from their events and one round trip as often as the overview rescans (the app
        stopped meanwhile); % of a core."""
        app_share, floor_share = [], []
        for _ in range(2):
            x0, a0, t0 = cpu_seconds(self.xvfb), cpu_seconds(self.app.pid), time.monotonic()
            time.sleep(seconds)
            x1, a1, t1 = cpu_seconds(self.xvfb), cpu_seconds(self.app.pid), time.monotonic()
            app_share.append(100 * ((a1 - a0) + (x1 - x0)) / (t1 - t0))
            self.app.send_signal(signal.SIGSTOP)
            floor = subprocess.Popen([os.path.join(self.tools, "xcb-floor"), "watch", str(OVERVIEW_RESCAN_MS)],
                                     stdout=subprocess.PIPE, text=True)
            try:
                floor.stdout.readline()
                x0, f0, t0 = cpu_seconds(self.xvfb), cpu_seconds(floor.pid), time.monotonic()
                time.sleep(seconds)
                x1, f1, t1 = cpu_seconds(self.xvfb), cpu_seconds(floor.pid), time.monotonic()
            finally:
                floor.terminate()
                floor.wait()
                self.app.send_signal(signal.SIGCONT)
            floor_share.append(100 * ((f1 - f0) + (x1 - x0)) / (t1 - t0))
        return statistics.mean(app_share), statistics.mean(floor_share)

    def text_while_opening(self):
        """show_text requests (and the echo floor's), 20 pairs a second, from before the overview opens until
        it has painted and rescanned a few times; the overview's window id."""
        asking = subprocess.Popen([os.path.join(self.tools, "bench-driver"), "ask", self.app_socket,
                                   self.echo_socket, request("text", title="Bench", content="Bench text"),
                                   str(1 << 30), "9", "50"], stdout=subprocess.PIPE, text=True)
        time.sleep(0.5)
        window, _ = self.open_overview()
        out, _ = asking.communicate(timeout=60)
        self.ask(request("close"))
        a = [float(l.split()[1]) for l in out.splitlines() if l.startswith("a ")]
        b = [float(l.split()[1]) for l in out.splitlines() if l.startswith("b ")]
        if not a or min(a) < 0:
            sys.exit("bench: a show_text request failed while the overview opened")
        return window, max(a) / 1000, max(b) / 1000

    def overview(self, count):
        """The overview with `count` windows on the desktop, against plain programs doing the same."""
        self.app.send_signal(signal.SIGSTOP)
        try:
            windows = ManyWindows(self.testwindow, count, title="Scan", at="400,300")
            self.settle(NEWWINDOW_SETTLE)
        finally:
            self.app.send_signal(signal.SIGCONT)
        self.settle(NEWWINDOW_SETTLE)
        # The opening below is timed with text previews coming and going: the idle floor is taken after one
        # came and went, so what the previews keep is not put down to the overview.
        self.ask(request("text", title="Bench", content="Bench text"))
        self.settle(1)
        self.ask(request("close"))
        self.settle(PANEL_HOLD + 2)
        idle = rss_kb(self.app.pid) / 1024
        opened, floors, plain_rss = [], [], 0.0
        for _ in range(self.rounds):
            window, painted = self.open_overview()
            opened.append(painted * 1000)
            self.close_window(window)
            self.settle(2)
            plain, window, painted = self.open_plain_overview()
            floors.append(painted * 1000)
            plain_rss = max(plain_rss, rss_kb(plain.pid) / 1024)
            self.close_window(window, plain)
        window, text, text_floor = self.text_while_opening()
        self.settle(3)
        shown = rss_kb(self.app.pid) / 1024
        cpu, cpu_floor = self.quiet_cpu()
        keys = self.keystrokes(window, [self.app.pid, self.xvfb])
        plain, plain_window, _ = self.open_plain_overview()
        plain_keys = self.keystrokes(plain_window, [plain.pid, self.xvfb])
        self.close_window(plain_window, plain)
        self.close_window(window)
        self.settle(4)
        closed = rss_kb(self.app.pid) / 1024
        windows.close()
        at = f"at {count} windows"
        self.row(f"overview open -> first scan painted, {at}, median", statistics.median(opened),
                 statistics.median(floors), "ms", "<= 3x (floor: Qt list of the same)", lambda v, r: r <= 3)
        self.row(f"show_text reply while the overview opens/scans, {at}, max", text, text_floor, "ms",
                 "<= 20 ms", lambda v, r: v <= 20)
        self.row(f"overview open, desktop quiet, {at}, % core incl. X", cpu, cpu_floor, "%",
                 "<= 2 (floor: xcb list kept by events)", lambda v, r: v <= 2)
        self.row(f"one keystroke in the overview's search, {at}, median", statistics.median(keys),
                 statistics.median(plain_keys), "ms", "<= 16 ms", lambda v, r: v <= 16)
        self.row(f"one keystroke in the overview's search, {at}, p95", percentile([[k] for k in keys], 95),
                 percentile([[k] for k in plain_keys], 95), "ms", "<= 33 ms", lambda v, r: v <= 33)
        self.row(f"app RSS with the overview open, {at}", shown, plain_rss, "MB", "<= 80 MB (floor: Qt list)",
                 lambda v, r: v <= 80)
        self.row(f"app RSS after the overview closed, {at}", closed, idle, "MB", "<= 5 MB over idle (floor)",
                 lambda v, r: v - idle <= 5)

    def painted(self, pids, start):
        """Milliseconds from calling `start` to the last paint on the screen before it settled (see
        paint-watch.c)."""
        out, begun = self.watch(["screen", *map(str, pids)], start)
        if len(out) != 2 or float(out[1]) == 0:
            sys.exit("bench: nothing painted")
        return (float(out[1]) - begun) * 1000

    def panel(self):
        """show_text until its panel has painted, and a renewal of its text, against a plain xcb program that
        maps a window and draws the text (and draws it anew), turn about; beside them, for reference, a plain
        Qt program's window of the panel's size doing the same (scripts/benchmark/panel-floor.cpp)."""
        shown, renewed = [], []
        floors = {"xcb-floor": ([], []), "panel-floor": ([], [])}
        programs = {name: subprocess.Popen([os.path.join(self.tools, name), *arguments], stdin=subprocess.PIPE,
                                           text=True, bufsize=1)
                    for name, arguments in (("xcb-floor", ["draw"]), ("panel-floor", []))}

        def say(name, line):
            programs[name].stdin.write(line + "\n")
            programs[name].stdin.flush()

        def text(content):
            reply = self.ask(request("text", title="Bench", content=content))
            if not reply.get("ok"):
                sys.exit(f"bench: show_text refused: {reply}")

        own = [self.app.pid, self.xvfb]
        try:
            for i in range(self.rounds):
                shown.append(self.painted(own, lambda: text(f"Bench text {i}")))
                renewed.append(self.painted(own, lambda: text(f"Bench text {i}, renewed")))
                self.ask(request("close"))
                self.settle(1)
                for name, (new, again) in floors.items():
                    plain = [programs[name].pid, self.xvfb]
                    new.append(self.painted(plain, lambda: say(name, f"show Bench text {i}")))
                    again.append(self.painted(plain, lambda: say(name, f"renew Bench text {i}, renewed")))
                    say(name, "close")
                    self.settle(1)
        finally:
            for program in programs.values():
                program.stdin.close()
                program.wait(10)
        floor_shown, floor_renewed = (statistics.median(x) for x in floors["xcb-floor"])
        qt_shown, qt_renewed = (statistics.median(x) for x in floors["panel-floor"])
        self.row("show_text -> panel painted, median", statistics.median(shown), floor_shown,
                 "ms", "<= 3x (floor: xcb map and draw)", lambda v, r: r <= 3)
        self.row("show_text renewed -> panel painted, median", statistics.median(renewed),
                 floor_renewed, "ms", "<= 3x (floor: xcb draw)", lambda v, r: r <= 3)
        self.row("plain Qt window: new -> painted, median", qt_shown, floor_shown, "ms",
                 "none set (a QWidget of the panel's size, for reference)", lambda v, r: True)
        self.row("plain Qt window: renewed -> painted, median", qt_renewed, floor_renewed, "ms",
                 "none set (a QWidget of the panel's size, for reference)", lambda v, r: True)
        self.first_web()

    def first_web(self):
        """The run's first show_web until its page has painted on the screen, against a plain QWebEngineView
        program, started and idle, showing its first view of the same loopback page. One of each a run: the
        first view loads the web engine."""
        # Past the hold of a closed panel, so the preview comes in a window of its own.
        self.settle(PANEL_HOLD + 1)
        server = page_server()
        try:
            url = f"http://127.0.0.1:{server.server_address[1]}/"

            def web():
                reply = self.ask(request("web", title="Bench", content=url))
                if not reply.get("ok"):
                    sys.exit(f"bench: show_web refused: {reply}")

            shown = self.painted([self.app.pid, self.xvfb], web)
            self.ask(request("close"))
            floor = WebFloor(self.tools)
            try:
                self.settle(3)
                floor_shown = self.painted([floor.process.pid, self.xvfb], lambda: floor.say(f"show {url}"))
            finally:
                floor.close()
        finally:
            server.shutdown()
        self.row("first show_web of the run -> page painted", shown, floor_shown, "ms",
                 "<= 1.2x (floor: a plain QWebEngineView's first view)", lambda v, r: r <= 1.2)

    def memory(self):
        idle = rss_kb(self.app.pid) / 1024
        plain = self.qt_floor()
        server = page_server()
        try:
            url = f"http://127.0.0.1:{server.server_address[1]}/"
            driver(self.tools, "ask", self.app_socket, self.echo_socket,
                   request("web", title="Bench", content=url), 1, 30)
            time.sleep(4)
            shown = sum(rss_kb(p) for p in descendants(self.app.pid)) / 1024
            driver(self.tools, "ask", self.app_socket, self.echo_socket, request("close"), 1, 30)
            time.sleep(4)
            after = rss_kb(self.app.pid) / 1024
            left, kept = web_processes(self.app.pid)
            web = WebFloor(self.tools)
            try:
                web.say(f"show {url}")
                time.sleep(4)
                web_shown = sum(rss_kb(p) for p in descendants(web.process.pid)) / 1024
                web.say("close")
                time.sleep(4)
                web_after = rss_kb(web.process.pid) / 1024
                web_left, web_kept = web_processes(web.process.pid)
            finally:
                web.close()
        finally:
            server.shutdown()
        self.row("app RSS idle", idle, plain, "MB", "<= 60 MB (floor: a Qt button and socket)",
                 lambda v, r: v <= 60)
        self.row("app RSS after a web preview closed", after, web_after, "MB",
                 "none set (floor: a plain web view, closed)", lambda v, r: True)
        self.row("web process RSS after the preview closed, but the zygotes", left, web_left, "MB",
                 f"0: they end (shown: {shown:.0f} MB, floor {web_shown:.0f} MB)", lambda v, r: v == 0)
        self.row("web-engine zygotes kept until quit", kept, web_kept, "MB", "(kept by the engine)",
                 lambda v, r: True)
        self.renewals(RENEWALS)

    def qt_floor(self):
        """The RSS in MB of a plain Qt program with a button and a socket, once it has settled."""
        floor = subprocess.Popen([os.path.join(self.tools, "qt-floor"), os.path.join(self.home, "qt-floor.sock")],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(4)
            return rss_kb(floor.pid) / 1024
        finally:
            floor.terminate()
            floor.wait()

    def renewals(self, count):
        """The app's RSS once a preview renewed `count` times between two loopback pages (one session) has
        closed, against its RSS once the first preview closed: what renewals keep past the loaded engine."""
        servers = [page_server(), page_server()]
        urls = [f"http://127.0.0.1:{s.server_address[1]}/" for s in servers]
        try:
            self.ask(request("web", title="Bench", content=urls[0]))
            time.sleep(4)
            self.ask(request("close"))
            time.sleep(10)
            first = rss_kb(self.app.pid) / 1024
            for i in range(count):
                reply = self.ask(request("web", title="Bench", content=urls[i % 2]))
                if not reply.get("ok"):
                    sys.exit(f"bench: renewal {i} refused: {reply}")
            time.sleep(2)
            self.ask(request("close"))
            time.sleep(10)
        finally:
            for s in servers:
                s.shutdown()
        after = rss_kb(self.app.pid) / 1024
        self.row(f"app RSS growth after {count} web-preview renewals closed", after - first,
                 self.renewed_floor(count), "MB", f"<= 5 MB (first closed at {first:.0f} MB)",
                 lambda v, r: v <= 5)

    def renewed_floor(self, count):
        """What a plain web view loading two loopback pages `count` times in turn keeps once closed, against
        its RSS once its first view closed."""
        servers = [page_server(), page_server()]
        urls = [f"http://127.0.0.1:{s.server_address[1]}/" for s in servers]
        web = WebFloor(self.tools)
        try:
            web.say(f"show {urls[0]}")
            time.sleep(4)
            web.say("close")
            time.sleep(10)
            first = rss_kb(web.process.pid) / 1024
            web.say(f"show {urls[0]}")
            web.say(f"renew {count} {urls[1]} {urls[0]}", timeout=600)
            time.sleep(2)
            web.say("close")
            time.sleep(10)
            return rss_kb(web.process.pid) / 1024 - first
        finally:
            web.close()
            for s in servers:
                s.shutdown()

    def ask(self, line):
        """One request on the app's socket; its reply as a dictionary."""
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as peer:
            peer.settimeout(30)
            peer.connect(self.app_socket)
            peer.sendall(line.encode() + b"\n")
            reply = b""
            while not reply.endswith(b"\n"):
                data = peer.recv(65536)
                if not data:
                    break
                reply += data
        return json.loads(reply) if reply.strip() else {}

    def chromium_start(self):
        """Seconds from starting Debian's Chromium with a staged browser's switches (the sandbox off only for
        root, as there) to its DevTools answering."""
        profile = tempfile.mkdtemp(prefix="chromium-", dir=self.home)
        begin = time.monotonic()
        browser = subprocess.Popen([CHROMIUM, "--no-first-run", "--no-default-browser-check",
                                    "--disable-background-networking", "--disable-sync", "--disable-extensions",
                                    "--disable-component-update", f"--user-data-dir={profile}",
                                    "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
                                    "--enable-automation", "about:blank"]
                                   + (["--no-sandbox"] if os.geteuid() == 0 else []),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        try:
            port_file = os.path.join(profile, "DevToolsActivePort")
            while time.monotonic() - begin < 30:
                try:
                    with open(port_file) as f:
                        port = int(f.readline())
                    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/version", timeout=5):
                        return time.monotonic() - begin
                except (OSError, ValueError):
                    time.sleep(0.01)
            sys.exit("bench: Chromium did not answer on its DevTools port")
        finally:
            os.killpg(browser.pid, signal.SIGKILL)
            browser.wait()
            shutil.rmtree(profile, ignore_errors=True)

    def playwright(self, runs):
        """start_playwright through LumaroMCP and a Lumaro of its own (Tests/mcp-client/bench-playwright.mjs),
        interleaved with Chromium started directly; the floor adds the start's fixed checks."""
        script = os.path.join(ROOT, "Tests", "mcp-client", "bench-playwright.mjs")
        connector = os.path.join(self.build, "Lumaro.app", "Contents", "Helpers", "LumaroMCP")
        a, b = [], []
        # The bench's own app would otherwise route the other instance's browser as a test app's window.
        self.app.send_signal(signal.SIGSTOP)
        try:
            for _ in range(runs):
                b.append(self.chromium_start() * 1000 + STAGED_CHECKS_MS)
                out = subprocess.run(["node", script, connector, self.testwindow, "1"], capture_output=True,
                                     text=True, timeout=120, env=self.env)
                if out.returncode == 77:
                    print("  start_playwright: skipped (run scripts/setup for the npm clients)", flush=True)
                    return
                if out.returncode != 0:
                    sys.exit(f"bench: start_playwright failed: {out.stderr.strip()}")
                a += [float(v) for line in out.stdout.splitlines()
                      if line.startswith("start_playwright_runs_ms=") for v in line.split("=")[1].split(",")]
        finally:
            self.app.send_signal(signal.SIGCONT)
        self.row("start_playwright request -> reply, median", statistics.median(a), statistics.median(b), "ms",
                 "none set (floor: Chromium's own start + 1.2 s of checks)", lambda v, r: True)

    def wanted(self, group):
        return self.only is None or self.only == group

    def run(self):
        print(f"Lumaro benchmark: build {self.build}, display {os.environ.get('DISPLAY')}", flush=True)
        self.settle(3)
        if self.wanted("connector"):
            self.connector()
        if self.wanted("status"):
            self.status()
        if self.wanted("peers"):
            self.peers()
            self.settle(3)
        if self.wanted("idle"):
            self.idle("0 other windows")
        if self.wanted("routing"):
            ten = Windows(self.testwindow, 10)
            self.settle(6)
            self.routing("10 other windows", self.rounds * 4)
            ten.close()
            self.settle(1)
        if self.wanted("burst"):
            hundred = self.burst(100)
        elif self.wanted("idle") or self.wanted("routing"):
            hundred = Windows(self.testwindow, 100)
        else:
            hundred = None
        if self.wanted("idle") or self.wanted("routing"):
            more = Windows(self.testwindow, 100, title="More", at="600,300")
            self.settle(NEWWINDOW_SETTLE)
            if self.wanted("idle"):
                self.idle("200 other windows")
            if self.wanted("routing"):
                rest = Windows(self.testwindow, 300, title="Rest", at="500,400")
                self.settle(NEWWINDOW_SETTLE)
                self.routing("500 other windows", self.rounds * 4)
                rest.close()
            more.close()
        if hundred:
            hundred.close()
        self.settle(2)
        if self.wanted("scan"):
            self.scan(1000)
            self.settle(2)
        if self.wanted("panel"):
            self.panel()
            self.settle(2)
        if self.wanted("overview"):
            self.overview(1000)
            self.settle(2)
        if self.wanted("memory"):
            self.memory()
        if self.wanted("playwright"):
            self.playwright(self.rounds)
        print()
        print(f"{'what':72} {'value':>10} {'floor':>10} {'ratio':>8}  goal")
        for what, value, floor, ratio, unit, goal, met in self.rows:
            print(f"{what:72} {number(value):>7} {unit:<2} {number(floor):>7} {unit:<2} {times(ratio):>8}  {goal}"
                  f"{'' if met else '  (not met)'}")
        return 0


GROUPS = ("connector", "status", "peers", "idle", "routing", "burst", "scan", "panel", "overview", "memory", "playwright")

# Seconds a closed preview panel is kept for the next one (AgentPanel::Factory::hold).
PANEL_HOLD = 3

# Web-preview renewals of the memory group's renewal row.
RENEWALS = 10000

# The overview's rescan while it is visible.
OVERVIEW_RESCAN_MS = 2000

# New windows stay candidates for 5 s after they show; idle means after that.
NEWWINDOW_SETTLE = 6


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True)
    parser.add_argument("--tools", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--only", choices=GROUPS, help="measure only this group of rows")
    args = parser.parse_args()
    bench = Bench(os.path.abspath(args.build), os.path.abspath(args.tools), args.rounds, args.only)
    try:
        return bench.run()
    finally:
        bench.stop()


if __name__ == "__main__":
    sys.exit(main())
