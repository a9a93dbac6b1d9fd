"""What the score server needs of chordvolt-inspect: the charts it keeps, indexed by their hash
(the chart's identity, README "The chart's identity"), and a replay played back against the
chart its journal names, in a process of its own under tight bounds.

    index = ChartIndex("/srv/charts", inspector, log)
    index.scan()                             # at start, and again on SIGHUP
    runner = InspectorRunner(inspector)
    players = replay_players(runner, index, replay_bytes)   # or raises Refused(reason)

Every run of the inspector is its own process: 10 s of CPU at most, 256 MB of address space,
no file it may write, no network (a network namespace of its own where the system allows one),
a private temporary folder as its working directory and home, and a wall-clock bound on top.
"""

import ctypes
import json
import os
import resource
import shutil
import subprocess
import tempfile
import threading

CPU_SECONDS = 10
# CHORDVOLT_REPLAY_MEMORY_MB changes the address-space bound; 0 leaves it off, which an
# inspector built with AddressSanitizer needs (it reserves terabytes of address space at start).
MEMORY_BYTES = int(os.environ.get("CHORDVOLT_REPLAY_MEMORY_MB", "256")) << 20
WALL_SECONDS = 60      # a run that sleeps instead of computing is cut off too
CHART_NAMES = ("notes.mid", "notes.chart")

# Exit statuses of "chordvolt-inspect replay" and "header" (tools/chart_checker.h).
REPLAY_CANNOT_PLAY_HERE = 1
REPLAY_DAMAGED = 3
REPLAY_UNFINISHED = 4

# The reasons a replay is refused with, as the reply gives them.
UNKNOWN_CHART = "unknown chart"
DAMAGED = "damaged replay"
UNFINISHED = "replay did not finish"

CLONE_NEWUSER = 0x10000000
CLONE_NEWNET = 0x40000000


class Refused(Exception):
    """The replay is not taken; the message is the reason the reply gives."""


def _no_network():
    """Puts the calling process into a network namespace of its own, without interfaces: as
    root a plain one, else one inside a user namespace. False when the system allows neither."""
    libc = ctypes.CDLL(None, use_errno=True)
    if os.geteuid() == 0 and libc.unshare(CLONE_NEWNET) == 0:
        return True
    return libc.unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0


def network_isolation_works():
    """Whether a child can be cut off from the network here (asked once, at start)."""
    pid = os.fork()
    if pid == 0:
        os._exit(0 if _no_network() else 1)
    _, status = os.waitpid(pid, 0)
    return os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0


def _bounds():
    # Runs in the child between fork and exec: only calls that are safe there.
    resource.setrlimit(resource.RLIMIT_CPU, (CPU_SECONDS, CPU_SECONDS))
    if MEMORY_BYTES > 0:
        resource.setrlimit(resource.RLIMIT_AS, (MEMORY_BYTES, MEMORY_BYTES))
    resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    _no_network()


class InspectorRunner:
    """Runs chordvolt-inspect commands under the bounds above."""

    def __init__(self, inspector):
        self.inspector = inspector

    def run(self, args, folder):
        """(status, standard output, standard error) of one run with folder as its working
        directory and home; status is None when the run was cut off (CPU, memory, wall clock)."""
        env = {"PATH": "/usr/bin:/bin", "HOME": folder, "LANG": "C.UTF-8",
               "SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "offscreen"}
        try:
            done = subprocess.run([self.inspector] + list(args), cwd=folder, env=env,
                                  stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=WALL_SECONDS, preexec_fn=_bounds)
        except subprocess.TimeoutExpired:
            return None, "", "cut off after %d s" % WALL_SECONDS
        status = done.returncode if done.returncode >= 0 else None
        return (status, done.stdout.decode("utf-8", "replace"),
                done.stderr.decode("utf-8", "replace"))

    def json(self, args, folder):
        """The JSON a run prints, or None when it failed."""
        status, out, _ = self.run(args, folder)
        if status != 0:
            return None
        try:
            return json.loads(out)
        except ValueError:
            return None


class Chart:
    def __init__(self, chart_hash, folder, title, artist, signature):
        self.hash = chart_hash
        self.folder = folder
        self.title = title
        self.artist = artist
        self.signature = signature


class ChartIndex:
    """The song folders under a folder, by the hash of their chart. A folder holding a chart
    file is a song; one the inspector cannot read is logged and left out. scan() builds a new
    index and then puts it in place at once, so requests meanwhile use the old one."""

    def __init__(self, root, runner, log):
        self.root = root
        self.runner = runner
        self.log = log
        self.charts = {}
        self.lock = threading.Lock()
        self.scanning = threading.Lock()

    def find(self, chart_hash):
        with self.lock:
            return self.charts.get(chart_hash)

    def __len__(self):
        with self.lock:
            return len(self.charts)

    def scan(self):
        with self.scanning:
            found = {}
            work = tempfile.mkdtemp(prefix="chordvolt-index-")
            try:
                for folder, dirs, files in os.walk(self.root):
                    dirs.sort()
                    names = [name.lower() for name in files]
                    if not any(n in CHART_NAMES or n.endswith(".chart") for n in names):
                        continue
                    chart = self.read(os.path.abspath(folder), work)
                    if chart is not None:
                        found.setdefault(chart[0], chart[1])
            finally:
                shutil.rmtree(work, ignore_errors=True)
            with self.lock:
                self.charts = found
            self.log("indexed %d charts under %s" % (len(found), self.root))

    def read(self, folder, work):
        """(hash, Chart) of one song folder, or None (logged)."""
        shown = os.path.relpath(folder, self.root)
        chart = self.runner.json(["chart", folder], work)
        if chart is None or not isinstance(chart.get("hash"), str):
            self.log("skipped %s: the inspector cannot read its chart" % shown)
            return None
        if not chart.get("lists"):
            self.log("skipped %s: its chart has no part the game plays" % shown)
            return None
        song = self.runner.json(["song", folder], work) or {}
        title = song.get("name") if isinstance(song.get("name"), str) else ""
        artist = song.get("artist") if isinstance(song.get("artist"), str) else ""
        return chart["hash"], Chart(chart["hash"], folder, title or os.path.basename(folder),
                                    artist, int(chart.get("signature", 0)))


def replay_players(runner, index, data):
    """Plays the replay (its bytes) back against the chart it names: (Chart, the players'
    results as the inspector gives them) or Refused with the reason."""
    work = tempfile.mkdtemp(prefix="chordvolt-replay-")
    try:
        path = os.path.join(work, "replay.cvr")
        with open(path, "wb") as f:
            f.write(data)
        status, out, _ = runner.run(["header", "replay.cvr"], work)
        if status != 0:
            raise Refused(DAMAGED)
        try:
            header = json.loads(out)
        except ValueError:
            raise Refused(DAMAGED)
        if header.get("rules") != header.get("ownRules"):
            raise Refused("made under other rules (%s), not this server's (%s)"
                          % (str(header.get("rules"))[:64], header.get("ownRules")))
        if header.get("kind") != 1 or not header.get("song"):
            raise Refused(DAMAGED)
        chart = index.find(header.get("hash")) if header.get("hash") else None
        if chart is None:
            raise Refused(UNKNOWN_CHART)
        status, out, _ = runner.run(["replay", "replay.cvr", "--song", chart.folder,
                                     "--all-players"], work)
        if status == REPLAY_DAMAGED:
            raise Refused(DAMAGED)
        if status == REPLAY_CANNOT_PLAY_HERE:
            raise Refused(UNKNOWN_CHART)  # the folder's chart changed since it was indexed
        if status != 0:
            raise Refused(UNFINISHED)  # its frames ended first, or it was cut off
        try:
            players = json.loads(out)["players"]
        except (ValueError, KeyError, TypeError):
            raise Refused(DAMAGED)
        return chart, players
    finally:
        shutil.rmtree(work, ignore_errors=True)
