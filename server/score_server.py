#!/usr/bin/env python3
"""Chordvolt score server.

Answers the game's three requests on /chordvolt/wii.php and shows a leaderboard at /chordvolt/:

  GET  /chordvolt/wii.php                      -> "1" 0x01 <new key>
  GET  /chordvolt/wii.php?REGKEY=<key>         -> "1" 0x01 "OK"   (confirms an issued key)
  POST /chordvolt/wii.php?KEY=<key>&DIFF=<d>&INSTR=<i>&SIGN=<s>&SCORE=<n>&HIT=<h>
       body NAME=...&ARTIST=...&TITLE=...      -> "1" 0x01         (stores the score)
  POST /chordvolt/replay.php?KEY=<key>, body a replay file (at most 1 MB)
                                               -> "1" 0x01 "VERIFIED <score>"

A replay is played back by chordvolt-inspect (--inspector, by default the one built beside this
server) against the chart its journal names by hash, among the song folders under --charts DIR,
indexed at start and again on SIGHUP; what the replay gives is stored for every player in it,
with the file, as a verified run (server/replay_check.py). The same file again is answered as
before and stored once. Refusals: "unknown key", "over the size limit", "too many requests"
(--replays-per-minute, --replays-per-day a key), "damaged replay", "unknown chart", "replay did
not finish", "made under other rules (...)". At most --replay-workers replays run at once (by
default one a core); other requests are answered meanwhile. With --admin-key-file, POST
/chordvolt/admin/reindex with the header X-Chordvolt-Admin: <the file's first line> indexes the
charts again too, and answers "1" 0x01 "indexed <N>".

Anything malformed or unauthorised gets status 400 and the body "0" 0x01 <reason>, which the game
treats as a failure. Scores live in SQLite (Python's standard library only) or, for several
server processes sharing one database, in PostgreSQL (psycopg2, one connection pool a process):

  python3 server/score_server.py --host 127.0.0.1 --port 8642 --db scores.sqlite3
  python3 server/score_server.py --port 8642 --db postgresql://chordvolt@dbhost/chordvolt

The tables are created on first start (server/score_store.py); an SQLite file is readable and
writable by its owner only (it holds the players' keys). With --port 0 a free port is chosen;
the first line on standard output always names the address the server listens on. A start-up
failure (port in use or out of range, a database that cannot be created, is damaged or cannot
be reached) prints one line on standard error and ends with status 1. SIGTERM and SIGINT stop
the server at once, with status 0.
"""

import argparse
import concurrent.futures
import errno
import hashlib
import hmac
import html
import os
import re
import secrets
import signal
import string
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import replay_check
import score_store

API_PATH = "/chordvolt/wii.php"
REPLAY_PATH = "/chordvolt/replay.php"
REINDEX_PATH = "/chordvolt/admin/reindex"
ADMIN_HEADER = "X-Chordvolt-Admin"
REPLAY_FILES = re.compile(r"/chordvolt/replays/([0-9]{1,18})\.cvr")
MAX_REPLAY = 1 << 20     # bytes of a replay file; four minutes of play take a few kilobytes
DRAIN_LIMIT = 8 << 20    # a body over the limit is read and dropped up to this, so that the
                         # client hears the refusal instead of a reset connection
DEFAULT_INSPECTOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build",
                                 "tools", "chordvolt-inspect")
REPLAYS_PER_MINUTE = 10
REPLAYS_PER_DAY = 500
BOARD_PATHS = ("/chordvolt/", "/chordvolt", "/")
KEY_ALPHABET = string.ascii_letters + string.digits
KEY_LENGTH = 24
UNCONFIRMED_KEY_LIFETIME = 24 * 3600  # seconds
MAX_BODY = 8192          # the game's whole request fits in 4096 bytes
MAX_NAME = 64            # characters kept of a player name
MAX_TEXT = 256           # characters kept of an artist or title
BEST_PER_CHART = 5       # rows per chart on the leaderboard
INSTRUMENTS = ("Guitar", "Bass", "Drum")
DIFFICULTIES = ("Easy", "Normal", "Hard", "Expert")
INT32 = (-2**31, 2**31 - 1)


class RequestError(Exception):
    """A request the server refuses; the message becomes the reply's reason."""


class TooManyRequests(RequestError):
    """A key over its replay limits."""


# --- The protocol -------------------------------------------------------------------------------

def parse_query(query):
    """The query as a dict of single values; repeated or undecodable names are malformed."""
    try:
        pairs = urllib.parse.parse_qsl(query, keep_blank_values=True, strict_parsing=bool(query),
                                       encoding="utf-8", errors="replace")
    except ValueError:
        raise RequestError("malformed query")
    values = {}
    for name, value in pairs:
        if name in values:
            raise RequestError("repeated field " + name)
        values[name] = value
    return values


def int_field(values, name, low, high):
    text = values.get(name)
    if text is None or not re.fullmatch(r"-?[0-9]{1,11}", text):
        raise RequestError("bad " + name)
    number = int(text)
    if not low <= number <= high:
        raise RequestError(name + " out of range")
    return number


def text_field(values, name, limit):
    if name not in values:
        raise RequestError("missing " + name)
    # NUL is dropped: PostgreSQL cannot store it, and both stores must keep the same text.
    return values[name].replace("\x00", "")[:limit]


def key_field(key):
    # Keys are made of KEY_ALPHABET only; anything else cannot be one and never reaches the
    # database.
    if not re.fullmatch(r"[A-Za-z0-9]{1,64}", key):
        raise RequestError("unknown key")
    return key


def new_key(store):
    # Keys nobody confirmed within a day are forgotten, so key requests cannot pile up forever.
    now = time.time()
    with store.transaction(write=True) as tx:
        tx.run("DELETE FROM keys WHERE confirmed IS NULL AND issued < ?",
               (now - UNCONFIRMED_KEY_LIFETIME,))
        for _ in range(10):
            key = "".join(secrets.choice(KEY_ALPHABET) for _ in range(KEY_LENGTH))
            if tx.run("INSERT INTO keys (key, issued) VALUES (?, ?) ON CONFLICT DO NOTHING",
                      (key, now)) == 1:
                return key
    raise RequestError("no key available")


def confirm_key(store, key):
    key = key_field(key)
    with store.transaction(write=True) as tx:
        if tx.run("UPDATE keys SET confirmed = ? WHERE key = ? AND confirmed IS NULL",
                  (time.time(), key)) == 0:
            if not tx.rows("SELECT 1 FROM keys WHERE key = ?", (key,)):
                raise RequestError("unknown key")


def submit_score(store, query, form):
    key = key_field(query.get("KEY", ""))
    score = (
        text_field(form, "NAME", MAX_NAME),
        text_field(form, "ARTIST", MAX_TEXT),
        text_field(form, "TITLE", MAX_TEXT),
        int_field(query, "SIGN", *INT32),
        int_field(query, "INSTR", 0, len(INSTRUMENTS) - 1),
        int_field(query, "DIFF", 0, len(DIFFICULTIES) - 1),
        int_field(query, "SCORE", 0, INT32[1]),
        int_field(query, "HIT", 0, 10000),
    )
    # One statement: the score is stored only when its key was confirmed.
    with store.transaction(write=True) as tx:
        stored = tx.run(
            "INSERT INTO scores (key, name, artist, title, signature, instrument, difficulty,"
            " score, hit, time) SELECT key, ?, ?, ?, ?, ?, ?, ?, ?, ? FROM keys"
            " WHERE key = ? AND confirmed IS NOT NULL",
            score + (time.time(), key))
    if stored != 1:
        raise RequestError("unknown key")


# --- Verified replays ----------------------------------------------------------------------------

def stored_score(tx, digest):
    """The first player's score of a replay already stored, or None."""
    rows = tx.rows("SELECT scores.score FROM scores JOIN replays ON scores.replay = replays.id"
                   " WHERE replays.digest = ? ORDER BY scores.id LIMIT 1", (digest,))
    return rows[0][0] if rows else None


class ReplayDesk:
    """Takes replay requests: checks the key and the limits, plays the replay back (at most
    `workers` at once) and stores what it gives. Requests with the same bytes at the same time
    share one playback."""

    def __init__(self, store, index, runner, workers, per_minute, per_day):
        self.store = store
        self.index = index
        self.runner = runner
        self.slots = threading.BoundedSemaphore(workers)
        self.per_minute = per_minute
        self.per_day = per_day
        self.pending = {}  # digest -> Future of its playback
        self.pending_lock = threading.Lock()

    def take(self, key, data):
        """The first player's score of the verified replay; RequestError with the reason."""
        key = key_field(key)
        digest = hashlib.sha256(data).hexdigest()
        with self.store.transaction(write=False) as tx:
            if not tx.rows("SELECT 1 FROM keys WHERE key = ? AND confirmed IS NOT NULL", (key,)):
                raise RequestError("unknown key")
            score = stored_score(tx, digest)
        if score is not None:
            return score
        with self.pending_lock:
            future = self.pending.get(digest)
            mine = future is None
            if mine:
                future = self.pending[digest] = concurrent.futures.Future()
        if not mine:
            return future.result()
        try:
            score = self.verify(key, digest, data)
            future.set_result(score)
            return score
        except BaseException as error:
            future.set_exception(error)
            raise
        finally:
            with self.pending_lock:
                del self.pending[digest]

    def count_request(self, key):
        now = time.time()
        with self.store.transaction(write=True) as tx:
            tx.run("DELETE FROM replay_requests WHERE key = ? AND time < ?", (key, now - 86400))
            minute, day = tx.rows(
                "SELECT COALESCE(SUM(CASE WHEN time >= ? THEN 1 ELSE 0 END), 0), COUNT(*)"
                " FROM replay_requests WHERE key = ?", (now - 60, key))[0]
            if minute >= self.per_minute or day >= self.per_day:
                raise TooManyRequests("too many requests")
            tx.run("INSERT INTO replay_requests (key, time) VALUES (?, ?)", (key, now))

    def verify(self, key, digest, data):
        self.count_request(key)
        with self.slots:
            try:
                chart, players = replay_check.replay_players(self.runner, self.index, data)
            except replay_check.Refused as refused:
                raise RequestError(str(refused))
        now = time.time()
        with self.store.transaction(write=True) as tx:
            # Another server process may have stored the same file meanwhile: then its rows
            # stand and these are not added.
            if tx.run("INSERT INTO replays (key, digest, chart, file, time) VALUES (?, ?, ?, ?, ?)"
                      " ON CONFLICT DO NOTHING", (key, digest, chart.hash, data, now)) == 1:
                replay = tx.rows("SELECT id FROM replays WHERE digest = ?", (digest,))[0][0]
                for p in players:
                    tx.run("INSERT INTO scores (key, name, artist, title, signature, instrument,"
                           " difficulty, score, hit, time, replay, stars)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           (key, str(p["name"]).replace("\x00", "")[:MAX_NAME],
                            chart.artist[:MAX_TEXT], chart.title[:MAX_TEXT], chart.signature,
                            int(p["instrument"]), int(p["difficulty"]), int(p["score"]),
                            int(p["percentage"]), now, replay, int(p["stars"])))
            return stored_score(tx, digest)


# --- The leaderboard ----------------------------------------------------------------------------

# Each column the board can be sorted by: its label, the direction it starts in, the terms that
# the direction turns around, and the tie-breaks that stay as they are (the id last, so that
# every row has one place and pages never overlap).
SORTS = {
    "song": ("Song", "asc", lambda s: [s.nocase("title"), s.binary("title"), s.nocase("artist"),
                                       s.binary("artist"), "signature"],
             ["instrument", "difficulty DESC", "place", "id"]),
    "player": ("Player", "asc", lambda s: [s.nocase("name"), s.binary("name")],
               ["score DESC", "hit DESC", "time", "id"]),
    "score": ("Score", "desc", lambda s: ["score", "hit"], ["time", "id"]),
    "hit": ("Notes hit", "desc", lambda s: ["hit", "score"], ["time", "id"]),
}
DEFAULT_SORT = "song"
PAGE_ROWS = 25

# The best scores of every chart, of all runs or (VERIFIED_ONLY) of verified runs alone.
RANKED = (
    "(SELECT id, title, artist, signature, instrument, difficulty, name, score, hit, time,"
    " replay, ROW_NUMBER() OVER (PARTITION BY title, artist, signature, instrument, difficulty"
    " ORDER BY score DESC, hit DESC, time, id) AS place FROM scores%s) ranked WHERE place <= ?")
VERIFIED_ONLY = " WHERE replay IS NOT NULL"


def board_view(query):
    """sort, order, page and verified-only of a board address; anything unknown falls back to
    the default."""
    sort = query.get("sort", DEFAULT_SORT)
    if sort not in SORTS:
        sort = DEFAULT_SORT
    order = query.get("order", SORTS[sort][1])
    if order not in ("asc", "desc"):
        order = SORTS[sort][1]
    page = query.get("page", "1")
    page = int(page) if re.fullmatch(r"[0-9]{1,9}", page) else 1
    return sort, order, page, query.get("verified") == "1"


def leaderboard(store, sort, order, page, verified=False):
    """(rows of the page, the page shown, number of pages, number of rows): the best
    BEST_PER_CHART scores of every chart, sorted, PAGE_ROWS to a page; a page past the end
    shows the last one."""
    _, _, turned, kept = SORTS[sort]
    flip = " DESC" if order == "desc" else ""
    ordering = ", ".join([term + flip for term in turned(store)] + kept)
    ranked = RANKED % (VERIFIED_ONLY if verified else "")
    with store.transaction(write=False) as tx:
        total = tx.rows("SELECT COUNT(*) FROM " + ranked, (BEST_PER_CHART,))[0][0]
        pages = max(1, -(-total // PAGE_ROWS))
        page = min(max(page, 1), pages)
        rows = tx.rows(
            "SELECT title, artist, instrument, difficulty, place, name, score, hit, replay FROM "
            + ranked + " ORDER BY " + ordering + " LIMIT ? OFFSET ?",
            (BEST_PER_CHART, PAGE_ROWS, (page - 1) * PAGE_ROWS))
    return rows, page, pages, total


PAGE_STYLE = """
body { font-family: "DejaVu Sans", sans-serif; margin: 1.5em auto; max-width: 60em;
       padding: 0 1em; background: #16141c; color: #eee; font-size: 16px; line-height: 1.4; }
h1 { color: #ffb830; margin: 0 0 0.3em; }
p { color: #bbb; margin: 0 0 1em; }
a { color: #ffd27a; }
table { border-collapse: collapse; width: 100%; }
th, td { text-align: left; padding: 0.35em 0.6em; }
td { overflow-wrap: anywhere; }
td.song { min-width: 10em; }
td.part { white-space: nowrap; }
th { color: #ffb830; border-bottom: 2px solid #444; white-space: nowrap; }
th a { color: inherit; text-decoration: none; }
th a:hover, th a:focus { text-decoration: underline; }
th[aria-sort] a::after { content: " \\25B2"; }
th[aria-sort="descending"] a::after { content: " \\25BC"; }
tbody tr:nth-child(even) { background: #221f2b; }
.num { text-align: right; font-variant-numeric: tabular-nums; }
.artist { color: #aaa; }
a.verified { color: #7fdc8a; white-space: nowrap; font-size: 0.9em; }
.mark { color: #7fdc8a; }
a.filter { white-space: nowrap; }
nav { display: flex; justify-content: space-between; align-items: center; margin: 1em 0;
      gap: 1em; }
nav a, nav span.off { padding: 0.4em 0.8em; border: 1px solid #555; border-radius: 4px;
      text-decoration: none; }
nav span.off { color: #666; }
@media (max-width: 40em) {
  body { margin: 1em auto; padding: 0 0.6em; }
  h1 { font-size: 1.5em; }
  thead tr { display: flex; flex-wrap: wrap; gap: 0.3em 0.9em; border-bottom: 2px solid #444;
             padding-bottom: 0.3em; }
  th { border: none; padding: 0.2em 0; }
  th.nosort { display: none; }
  table, thead, tbody, tr, td { display: block; }
  tbody tr { padding: 0.5em 0.4em; border-bottom: 1px solid #333; }
  td { display: grid; grid-template-columns: 6.5em minmax(0, 1fr); padding: 0.1em 0;
       text-align: left; }
  td::before { content: attr(data-label); color: #999; }
  td.num { text-align: left; }
  td.song { min-width: 0; }
}
"""
# A small orange note as the page's icon, so that the browser does not ask for /favicon.ico.
ICON = ("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'%3E"
        "%3Ccircle cx='8' cy='8' r='7' fill='%23ffb830'/%3E%3C/svg%3E")


def verified_mark(replay):
    """The mark of a verified run, a link to its replay file; nothing for other runs."""
    if replay is None:
        return ""
    return (" <a class=\"verified\" href=\"/chordvolt/replays/%d.cvr\" download "
            "title=\"Verified: the server replayed this run. Download its replay.\">"
            "\u2713\u00a0replay</a>" % replay)


def board_link(sort, order, page, verified=False):
    query = {"sort": sort, "order": order}
    if page > 1:
        query["page"] = page
    if verified:
        query["verified"] = 1
    return html.escape("?" + urllib.parse.urlencode(query))


def leaderboard_page(store, query):
    esc = html.escape
    sort, order, page, verified = board_view(query)
    rows, page, pages, total = leaderboard(store, sort, order, page, verified)
    parts = ["<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">",
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
             "<link rel=\"icon\" href=\"%s\">" % ICON,
             "<title>Chordvolt scores</title><style>", PAGE_STYLE, "</style></head><body>",
             "<h1>Chordvolt scores</h1>"]
    if verified:
        switch = "<a class=\"filter\" href=\"%s\">Show all runs</a>" % board_link(sort, order, 1)
    else:
        switch = ("<a class=\"filter\" href=\"%s\">Show verified runs only</a>"
                  % board_link(sort, order, 1, True))
    if not rows:
        if verified:
            parts.append("<p class=\"none\">No verified runs yet: runs whose replay the server "
                         "played back itself. %s</p></body></html>\n" % switch)
        else:
            parts.append("<p class=\"none\">No scores yet. Play a song to the end with the "
                         "internet features switched on.</p></body></html>\n")
        return "".join(parts)
    parts.append("<p>The best %d %s of every song and part: %d in all. "
                 "<span class=\"mark\">\u2713</span> marks a run the server replayed itself. %s</p>"
                 % (BEST_PER_CHART, "verified runs" if verified else "scores", total, switch))

    def header(column, css=""):
        label, first, _, _ = SORTS[column]
        if column != sort:
            return "<th scope=\"col\"%s><a href=\"%s\">%s</a></th>" % (
                css, board_link(column, first, 1, verified), label)
        turned = "asc" if order == "desc" else "desc"
        return "<th scope=\"col\"%s aria-sort=\"%s\"><a href=\"%s\">%s</a></th>" % (
            css, "ascending" if order == "asc" else "descending", board_link(column, turned, 1, verified),
            label)

    parts.append("<table><thead><tr>%s<th scope=\"col\" class=\"nosort\">Part</th>"
                 "<th scope=\"col\" class=\"num nosort\">Place</th>%s%s%s</tr></thead><tbody>"
                 % (header("song"), header("player"), header("score", " class=\"num\""),
                    header("hit", " class=\"num\"")))
    for title, artist, instrument, difficulty, place, name, score, hit, replay in rows:
        song = esc(title) or "<i>untitled</i>"
        if artist:
            song += " <span class=\"artist\">by %s</span>" % esc(artist)
        # The song's title and artist in one element: on a phone each cell is a grid of its
        # label and one value.
        parts.append(
            "<tr><td class=\"song\" data-label=\"Song\"><span>%s</span></td>"
            "<td class=\"part\" data-label=\"Part\">%s, %s</td>"
            "<td class=\"num\" data-label=\"Place\">%d</td><td data-label=\"Player\">%s%s</td>"
            "<td class=\"num\" data-label=\"Score\">%d</td>"
            "<td class=\"num\" data-label=\"Notes hit\">%d.%02d %%</td></tr>"
            % (song, INSTRUMENTS[instrument], DIFFICULTIES[difficulty], place,
               esc(name) or "<i>no name</i>", verified_mark(replay), score, hit // 100,
               hit % 100))
    parts.append("</tbody></table>")

    def step(label, to, rel):
        if to < 1 or to > pages:
            return "<span class=\"off\">%s</span>" % label
        return "<a rel=\"%s\" href=\"%s\">%s</a>" % (rel, board_link(sort, order, to, verified), label)

    parts.append("<nav aria-label=\"Pages\">%s<span class=\"at\">Page %d of %d</span>%s</nav>"
                 % (step("Previous", page - 1, "prev"), page, pages,
                    step("Next", page + 1, "next")))
    parts.append("</body></html>\n")
    return "".join(parts)


# --- HTTP ---------------------------------------------------------------------------------------

class ScoreHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "ChordvoltScores/1"
    timeout = 15  # a client that stops talking loses its connection (and only its own thread)

    def reply(self, status, body, content_type="application/octet-stream"):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        # One request per connection, as the game makes them: nothing lingers between requests.
        self.send_header("Connection", "close")
        self.close_connection = True
        if content_type.startswith("text/html"):
            # Nothing but the page's own style and icon: no script runs on it, whatever a
            # player calls himself.
            self.send_header("Content-Security-Policy",
                             "default-src 'none'; style-src 'unsafe-inline'; img-src data:")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def ok(self, payload=""):
        self.reply(200, "1\x01" + payload)

    def fail(self, reason, status=400):
        self.reply(status, "0\x01" + reason)

    def read_form(self):
        lengths = self.headers.get_all("Content-Length") or []
        if len(lengths) != 1 or not re.fullmatch(r"[0-9]{1,9}", lengths[0].strip()):
            raise RequestError("missing or bad Content-Length")
        length = int(lengths[0])
        if length > MAX_BODY:
            raise RequestError("body too large")
        body = self.rfile.read(length)
        if len(body) != length:
            raise RequestError("body cut short")
        return parse_query(body.decode("latin-1"))

    def read_replay(self):
        """The body of a replay request: at most MAX_REPLAY bytes."""
        if self.headers.get("Transfer-Encoding"):
            raise RequestError("chunked requests are not taken")
        lengths = self.headers.get_all("Content-Length") or []
        if len(lengths) != 1 or not re.fullmatch(r"[0-9]{1,12}", lengths[0].strip()):
            raise RequestError("missing or bad Content-Length")
        length = int(lengths[0])
        if length > MAX_REPLAY:
            left = length if length <= DRAIN_LIMIT else 0
            while left > 0:
                chunk = self.rfile.read(min(left, 65536))
                if not chunk:
                    break
                left -= len(chunk)
            raise RequestError("over the size limit")
        body = self.rfile.read(length)
        if len(body) != length:
            raise RequestError("body cut short")
        return body

    def handle_replay(self, query_text):
        query = parse_query(query_text)
        if set(query) != {"KEY"}:
            raise RequestError("unknown request")
        data = self.read_replay()
        score = self.server.replays.take(query["KEY"], data)
        self.ok("VERIFIED %d" % score)

    def send_replay_file(self, number):
        with self.server.store.transaction(write=False) as tx:
            rows = tx.rows("SELECT file FROM replays WHERE id = ?", (int(number),))
        if not rows:
            self.fail("not found", 404)
            return
        data = bytes(rows[0][0])
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Disposition",
                         "attachment; filename=\"chordvolt-replay-%s.cvr\"" % number)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.close_connection = True
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def handle_reindex(self):
        """The administrator's "index the charts again": answered once the new index is in
        place. Unknown to a server without an admin key."""
        secret = self.server.admin_key
        given = self.headers.get(ADMIN_HEADER, "")
        if not secret or not hmac.compare_digest(given.encode(), secret.encode()):
            self.fail("not found", 404)
            return
        self.server.index.scan()
        self.ok("indexed %d" % len(self.server.index))

    def handle_api(self, query_text, post):
        if self.headers.get("Transfer-Encoding"):
            raise RequestError("chunked requests are not taken")
        query = parse_query(query_text)
        form = self.read_form() if post else None
        store = self.server.store
        if post:
            submit_score(store, query, form)
            self.ok()
        elif not query:
            self.ok(new_key(store))
        elif set(query) == {"REGKEY"}:
            confirm_key(store, query["REGKEY"])
            self.ok("OK")
        else:
            raise RequestError("unknown request")

    def dispatch(self, post):
        url = urllib.parse.urlsplit(self.path)
        try:
            replay_file = REPLAY_FILES.fullmatch(url.path)
            if url.path == API_PATH:
                self.handle_api(url.query, post)
            elif url.path == REPLAY_PATH and post:
                self.handle_replay(url.query)
            elif url.path == REINDEX_PATH and post:
                self.handle_reindex()
            elif replay_file and not post:
                self.send_replay_file(replay_file.group(1))
            elif url.path in BOARD_PATHS and not post:
                # The board takes any address: whatever it does not know shows the default view.
                query = dict(urllib.parse.parse_qsl(url.query, errors="replace"))
                page = leaderboard_page(self.server.store, query)
                self.reply(200, page, "text/html; charset=utf-8")
            else:
                self.fail("not found", 404)
        except TooManyRequests as error:
            self.fail(str(error), 429)
        except RequestError as error:
            self.fail(str(error))
        except score_store.StoreBusy:
            self.fail("server busy", 503)
        except self.server.store.errors:
            self.fail("server error", 500)

    def do_GET(self):
        self.dispatch(post=False)

    def do_POST(self):
        self.dispatch(post=True)

    # One line per request, whatever went wrong with it. The request line carries the player's
    # key, so only the method and path are logged, never the query or an error's details.
    # send_error calls log_error and then log_request: the error is only noted, and logged by
    # log_request or, when no reply followed (a client that timed out), when the request ends.
    unlogged_error = False

    def log_message(self, format, *args):
        self.unlogged_error = True

    def log_request(self, code="-", size="-"):
        self.unlogged_error = False
        self.log_line(code)

    def finish(self):
        try:
            super().finish()
        finally:
            if self.unlogged_error:
                self.unlogged_error = False
                self.log_line("-")

    def log_line(self, status):
        if self.server.quiet:
            return
        path = urllib.parse.urlsplit(getattr(self, "path", "") or "").path
        sys.stderr.write("%s %s %s %s %s\n" % (self.log_date_time_string(), self.client_address[0],
                                               getattr(self, "command", None) or "-", path,
                                               getattr(status, "value", status)))


class ScoreServer(ThreadingHTTPServer):
    # Closing the server does not wait for requests in progress: a stalled client would hold up
    # a stop for as long as its timeout.
    daemon_threads = True
    block_on_close = False

    # Many clients may connect at the same moment; the kernel holds them until a thread of
    # this server accepts them instead of refusing them.
    request_queue_size = 1024

    def __init__(self, address, db, quiet=False, pool_size=score_store.POOL_SIZE, charts=None,
                 inspector=DEFAULT_INSPECTOR, replay_workers=None,
                 replays_per_minute=REPLAYS_PER_MINUTE, replays_per_day=REPLAYS_PER_DAY,
                 admin_key=None):
        """Opens the store (StoreError when it cannot be used), indexes the charts under the
        folder charts (none without one), then listens (OSError)."""
        self.store = score_store.open_store(db, pool_size)
        self.quiet = quiet
        self.admin_key = admin_key if charts is not None else None
        runner = replay_check.InspectorRunner(inspector)
        self.index = replay_check.ChartIndex(charts, runner, self.log)
        if charts is not None:
            self.index.scan()
        self.replays = ReplayDesk(self.store, self.index, runner,
                                  replay_workers or os.cpu_count() or 1, replays_per_minute,
                                  replays_per_day)
        try:
            super().__init__(address, ScoreHandler)
        except BaseException:
            self.store.close()
            raise

    def log(self, line):
        if not self.quiet:
            sys.stderr.write("score_server: %s\n" % line)

    def reindex_on_hangup(self):
        """From now on SIGHUP indexes the charts again, in a thread of its own, while requests
        go on with the index as it was."""
        wanted = threading.Event()

        def scan_when_told():
            while True:
                wanted.wait()
                wanted.clear()
                self.index.scan()

        threading.Thread(target=scan_when_told, daemon=True).start()
        signal.signal(signal.SIGHUP, lambda signum, frame: wanted.set())

    def server_close(self):
        super().server_close()
        self.store.close()

    def handle_error(self, request, client_address):
        # A client that hung up before its reply was written is not the server's problem, nor
        # a request whose socket the stop closed under it (the stop may come while the request
        # is being handed to its thread).
        error = sys.exc_info()[1]
        if isinstance(error, (ConnectionError, TimeoutError)) or (
                STOPPING.is_set() and isinstance(error, OSError)):
            return
        super().handle_error(request, client_address)


class Stop(BaseException):
    """Raised by the SIGTERM and SIGINT handlers to leave serve_forever at once. Not an
    Exception, so that the server's own error handling around a request does not catch it."""


STOPPING = threading.Event()


def stop_on_signal(signum, frame):
    STOPPING.set()
    raise Stop()


def start_failure(what, error):
    """The one line a start-up failure prints; errors of the OS read as their plain text."""
    if isinstance(error, OSError) and error.strerror:
        reason = error.strerror
        if error.errno == errno.EADDRINUSE:
            reason = "the port is in use (is another server running?)"
    else:
        reason = str(error) or type(error).__name__
    sys.stderr.write("score_server: %s: %s\n" % (what, reason))
    return 1


def main(argv=None):
    parser = argparse.ArgumentParser(description="Chordvolt score server")
    parser.add_argument("--host", default="127.0.0.1", help="address to listen on")
    parser.add_argument("--port", default="8642", help="port 0 to 65535 (0 picks a free one)")
    parser.add_argument("--db", default="scores.sqlite3",
                        help="SQLite database file, or postgresql://user@host/dbname")
    parser.add_argument("--pool", default=str(score_store.POOL_SIZE),
                        help="PostgreSQL connections this process keeps open at most (1 to 100)")
    parser.add_argument("--quiet", action="store_true", help="do not log requests")
    parser.add_argument("--charts", help="folder of the song folders whose replays are taken "
                        "(indexed at start and on SIGHUP); without it every replay is refused "
                        "as of an unknown chart")
    parser.add_argument("--inspector", default=DEFAULT_INSPECTOR,
                        help="chordvolt-inspect built from the same tree (default: %(default)s)")
    parser.add_argument("--admin-key-file",
                        help="file whose first line is the secret of the administrator's "
                        "requests (POST %s with the header %s: <secret>)" % (REINDEX_PATH,
                                                                             ADMIN_HEADER))
    parser.add_argument("--replay-workers", default=str(os.cpu_count() or 1),
                        help="replays played back at once at most (default: one a core)")
    parser.add_argument("--replays-per-minute", default=str(REPLAYS_PER_MINUTE),
                        help="replay requests a key may make in a minute")
    parser.add_argument("--replays-per-day", default=str(REPLAYS_PER_DAY),
                        help="replay requests a key may make in a day")
    args = parser.parse_args(argv)

    if not re.fullmatch(r"[0-9]{1,5}", args.port) or int(args.port) > 65535:
        sys.stderr.write("score_server: port %r is not a number from 0 to 65535\n" % args.port)
        return 1
    if not re.fullmatch(r"[0-9]{1,3}", args.pool) or not 1 <= int(args.pool) <= 100:
        sys.stderr.write("score_server: pool %r is not a number from 1 to 100\n" % args.pool)
        return 1
    for name in ("replay_workers", "replays_per_minute", "replays_per_day"):
        value = getattr(args, name)
        if not re.fullmatch(r"[0-9]{1,6}", value) or int(value) < 1:
            sys.stderr.write("score_server: %s %r is not a number from 1 to 999999\n"
                             % ("--" + name.replace("_", "-"), value))
            return 1
    admin_key = None
    if args.admin_key_file is not None:
        try:
            with open(args.admin_key_file, encoding="utf-8") as f:
                admin_key = f.readline().strip()
        except (OSError, ValueError) as error:
            return start_failure("cannot read the admin key file %s" % args.admin_key_file,
                                 error)
        if len(admin_key) < 16:
            sys.stderr.write("score_server: the admin key in %s is shorter than 16 characters\n"
                             % args.admin_key_file)
            return 1
    if args.charts is not None:
        if not os.path.isdir(args.charts):
            sys.stderr.write("score_server: no charts folder %s\n" % args.charts)
            return 1
        if not os.access(args.inspector, os.X_OK):
            sys.stderr.write("score_server: no inspector at %s (build chordvolt-inspect, or "
                             "name it with --inspector)\n" % args.inspector)
            return 1
        if not replay_check.network_isolation_works():
            sys.stderr.write("score_server: this system gives the inspector no network "
                             "namespace of its own; replays run with the network in reach\n")
    try:
        server = ScoreServer((args.host, int(args.port)), args.db, args.quiet, int(args.pool),
                             args.charts, args.inspector, int(args.replay_workers),
                             int(args.replays_per_minute), int(args.replays_per_day), admin_key)
    except score_store.StoreError as error:
        return start_failure("cannot use the database %s" % score_store.shown(args.db), error)
    except (OSError, OverflowError) as error:
        return start_failure("cannot listen on %s port %s" % (args.host, args.port), error)

    try:
        signal.signal(signal.SIGTERM, stop_on_signal)
        signal.signal(signal.SIGINT, stop_on_signal)
        if args.charts is not None:
            server.reindex_on_hangup()
        host, port = server.server_address[:2]
        print("Chordvolt score server on http://%s:%d/chordvolt/" % (host, port), flush=True)
        server.serve_forever()
    except (Stop, KeyboardInterrupt):
        pass
    finally:
        server.server_close()
    sys.stderr.write("Chordvolt score server stopped\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
