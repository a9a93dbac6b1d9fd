#!/usr/bin/env python3
"""Chordvolt score server.

Answers the game's three requests on /chordvolt/wii.php and shows a leaderboard at /chordvolt/:

  GET  /chordvolt/wii.php                      -> "1" 0x01 <new key>
  GET  /chordvolt/wii.php?REGKEY=<key>         -> "1" 0x01 "OK"   (confirms an issued key)
  POST /chordvolt/wii.php?KEY=<key>&DIFF=<d>&INSTR=<i>&SIGN=<s>&SCORE=<n>&HIT=<h>
       body NAME=...&ARTIST=...&TITLE=...      -> "1" 0x01         (stores the score)

Anything malformed or unauthorised gets status 400 and the body "0" 0x01 <reason>, which the game
treats as a failure. Only the Python standard library is used:

  python3 server/score_server.py --host 127.0.0.1 --port 8642 --db scores.sqlite3

The database is created on first start, readable and writable by its owner only (it holds the
players' keys). With --port 0 a free port is chosen; the first line on standard output always
names the address the server listens on. A start-up failure (port in use or out of range, a
database that cannot be created or is damaged) prints one line on standard error and ends with
status 1. SIGTERM and SIGINT stop the server at once, with status 0.
"""

import argparse
import errno
import html
import os
import re
import secrets
import signal
import sqlite3
import string
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

API_PATH = "/chordvolt/wii.php"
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

SCHEMA = """
CREATE TABLE IF NOT EXISTS keys (
    key TEXT PRIMARY KEY,
    issued REAL NOT NULL,
    confirmed REAL
);
CREATE TABLE IF NOT EXISTS scores (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    key TEXT NOT NULL REFERENCES keys(key),
    name TEXT NOT NULL,
    artist TEXT NOT NULL,
    title TEXT NOT NULL,
    signature INTEGER NOT NULL,
    instrument INTEGER NOT NULL,
    difficulty INTEGER NOT NULL,
    score INTEGER NOT NULL,
    hit INTEGER NOT NULL,
    time REAL NOT NULL
);
CREATE INDEX IF NOT EXISTS scores_by_chart
    ON scores (title, artist, signature, instrument, difficulty, score);
"""


class RequestError(Exception):
    """A request the server refuses; the message becomes the reply's reason."""


def open_database(path):
    db = sqlite3.connect(path, timeout=10)
    db.execute("PRAGMA busy_timeout = 10000")
    return db


def create_database(path):
    # Created here rather than by SQLite so that it starts private: SQLite gives its journal and
    # WAL files the database file's own permissions.
    os.close(os.open(path, os.O_RDWR | os.O_CREAT, 0o600))
    db = open_database(path)
    try:
        db.execute("PRAGMA journal_mode = WAL")
        db.executescript(SCHEMA)
        db.commit()
    finally:
        db.close()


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
    return values[name][:limit]


def new_key(db):
    # Keys nobody confirmed within a day are forgotten, so key requests cannot pile up forever.
    with db:
        db.execute("DELETE FROM keys WHERE confirmed IS NULL AND issued < ?",
                   (time.time() - UNCONFIRMED_KEY_LIFETIME,))
    for _ in range(10):
        key = "".join(secrets.choice(KEY_ALPHABET) for _ in range(KEY_LENGTH))
        try:
            with db:
                db.execute("INSERT INTO keys (key, issued) VALUES (?, ?)", (key, time.time()))
            return key
        except sqlite3.IntegrityError:
            continue
    raise RequestError("no key available")


def confirm_key(db, key):
    with db:
        row = db.execute("SELECT confirmed FROM keys WHERE key = ?", (key,)).fetchone()
        if row is None:
            raise RequestError("unknown key")
        if row[0] is None:
            db.execute("UPDATE keys SET confirmed = ? WHERE key = ?", (time.time(), key))


def submit_score(db, query, form):
    key = query.get("KEY", "")
    score = {
        "difficulty": int_field(query, "DIFF", 0, len(DIFFICULTIES) - 1),
        "instrument": int_field(query, "INSTR", 0, len(INSTRUMENTS) - 1),
        "signature": int_field(query, "SIGN", *INT32),
        "score": int_field(query, "SCORE", 0, INT32[1]),
        "hit": int_field(query, "HIT", 0, 10000),
        "name": text_field(form, "NAME", MAX_NAME),
        "artist": text_field(form, "ARTIST", MAX_TEXT),
        "title": text_field(form, "TITLE", MAX_TEXT),
    }
    with db:
        row = db.execute("SELECT confirmed FROM keys WHERE key = ?", (key,)).fetchone()
        if row is None or row[0] is None:
            raise RequestError("unknown key")
        db.execute(
            "INSERT INTO scores (key, name, artist, title, signature, instrument, difficulty,"
            " score, hit, time) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            (key, score["name"], score["artist"], score["title"], score["signature"],
             score["instrument"], score["difficulty"], score["score"], score["hit"], time.time()))


# --- The leaderboard ----------------------------------------------------------------------------

PAGE_STYLE = """
body { font-family: sans-serif; margin: 2em auto; max-width: 50em; padding: 0 1em;
       background: #16141c; color: #eee; }
h1 { color: #ffb830; }
h2 { margin-top: 1.6em; border-bottom: 1px solid #444; }
h2 small { color: #aaa; font-weight: normal; }
table { border-collapse: collapse; margin: 0.5em 0 1em; width: 100%; }
th, td { text-align: left; padding: 0.25em 0.6em; }
th { color: #ffb830; }
tr:nth-child(even) td { background: #221f2b; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
p.none { color: #aaa; }
"""


def leaderboard_rows(db):
    return db.execute(
        "SELECT title, artist, signature, instrument, difficulty, name, score, hit FROM ("
        " SELECT *, ROW_NUMBER() OVER (PARTITION BY title, artist, signature, instrument,"
        " difficulty ORDER BY score DESC, hit DESC, time ASC) AS place FROM scores)"
        " WHERE place <= ? ORDER BY title COLLATE NOCASE, artist COLLATE NOCASE, signature,"
        " instrument, difficulty DESC, place",
        (BEST_PER_CHART,)).fetchall()


def leaderboard_page(db):
    esc = html.escape
    parts = ["<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">",
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
             "<title>Chordvolt scores</title><style>", PAGE_STYLE, "</style></head><body>",
             "<h1>Chordvolt scores</h1>"]
    rows = leaderboard_rows(db)
    if not rows:
        parts.append("<p class=\"none\">No scores yet. Play a song to the end with the "
                     "internet features switched on.</p>")
    song = chart = None
    for title, artist, signature, instrument, difficulty, name, score, hit in rows:
        if (title, artist, signature) != song:
            if chart is not None:
                parts.append("</table>")
            song, chart = (title, artist, signature), None
            by = " <small>by %s</small>" % esc(artist) if artist else ""
            parts.append("<h2>%s%s</h2>" % (esc(title) or "<i>untitled</i>", by))
        if (instrument, difficulty) != chart:
            if chart is not None:
                parts.append("</table>")
            chart = (instrument, difficulty)
            parts.append("<table><caption>%s, %s</caption><tr><th>Player</th>"
                         "<th>Score</th><th>Notes hit</th></tr>"
                         % (INSTRUMENTS[instrument], DIFFICULTIES[difficulty]))
        parts.append("<tr><td>%s</td><td class=\"num\">%d</td><td class=\"num\">%d.%02d %%</td>"
                     "</tr>" % (esc(name) or "<i>no name</i>", score, hit // 100, hit % 100))
    if chart is not None:
        parts.append("</table>")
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
            self.send_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'")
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

    def handle_api(self, query_text, post):
        if self.headers.get("Transfer-Encoding"):
            raise RequestError("chunked requests are not taken")
        query = parse_query(query_text)
        form = self.read_form() if post else None
        db = open_database(self.server.db_path)
        try:
            if post:
                submit_score(db, query, form)
                self.ok()
            elif not query:
                self.ok(new_key(db))
            elif set(query) == {"REGKEY"}:
                confirm_key(db, query["REGKEY"])
                self.ok("OK")
            else:
                raise RequestError("unknown request")
        finally:
            db.close()

    def dispatch(self, post):
        url = urllib.parse.urlsplit(self.path)
        try:
            if url.path == API_PATH:
                self.handle_api(url.query, post)
            elif url.path in BOARD_PATHS and not post:
                db = open_database(self.server.db_path)
                try:
                    page = leaderboard_page(db)
                finally:
                    db.close()
                self.reply(200, page, "text/html; charset=utf-8")
            else:
                self.fail("not found", 404)
        except RequestError as error:
            self.fail(str(error))
        except sqlite3.Error:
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

    def __init__(self, address, db_path, quiet=False):
        create_database(db_path)
        self.db_path = db_path
        self.quiet = quiet
        super().__init__(address, ScoreHandler)

    def handle_error(self, request, client_address):
        # A client that hung up before its reply was written is not the server's problem.
        if isinstance(sys.exc_info()[1], (ConnectionError, TimeoutError)):
            return
        super().handle_error(request, client_address)


class Stop(BaseException):
    """Raised by the SIGTERM and SIGINT handlers to leave serve_forever at once. Not an
    Exception, so that the server's own error handling around a request does not catch it."""


def stop_on_signal(signum, frame):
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
    parser.add_argument("--db", default="scores.sqlite3", help="SQLite database file")
    parser.add_argument("--quiet", action="store_true", help="do not log requests")
    args = parser.parse_args(argv)

    if not re.fullmatch(r"[0-9]{1,5}", args.port) or int(args.port) > 65535:
        sys.stderr.write("score_server: port %r is not a number from 0 to 65535\n" % args.port)
        return 1
    try:
        create_database(args.db)
    except (OSError, sqlite3.Error) as error:
        return start_failure("cannot use the database %s" % args.db, error)
    try:
        server = ScoreServer((args.host, int(args.port)), args.db, args.quiet)
    except (OSError, sqlite3.Error, OverflowError) as error:
        return start_failure("cannot listen on %s port %s" % (args.host, args.port), error)

    try:
        signal.signal(signal.SIGTERM, stop_on_signal)
        signal.signal(signal.SIGINT, stop_on_signal)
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
