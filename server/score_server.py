#!/usr/bin/env python3
"""Chordvolt score server.

Answers the game's three requests on /chordvolt/wii.php and shows a leaderboard at /chordvolt/:

  GET  /chordvolt/wii.php                      -> "1" 0x01 <new key>
  GET  /chordvolt/wii.php?REGKEY=<key>         -> "1" 0x01 "OK"   (confirms an issued key)
  POST /chordvolt/wii.php?KEY=<key>&DIFF=<d>&INSTR=<i>&SIGN=<s>&SCORE=<n>&HIT=<h>
       body NAME=...&ARTIST=...&TITLE=...      -> "1" 0x01         (stores the score)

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
import errno
import html
import re
import secrets
import signal
import string
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import score_store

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


class RequestError(Exception):
    """A request the server refuses; the message becomes the reply's reason."""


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

RANKED = (
    "(SELECT id, title, artist, signature, instrument, difficulty, name, score, hit, time,"
    " ROW_NUMBER() OVER (PARTITION BY title, artist, signature, instrument, difficulty"
    " ORDER BY score DESC, hit DESC, time, id) AS place FROM scores) ranked WHERE place <= ?")


def board_view(query):
    """sort, order and page of a board address; anything unknown falls back to the default."""
    sort = query.get("sort", DEFAULT_SORT)
    if sort not in SORTS:
        sort = DEFAULT_SORT
    order = query.get("order", SORTS[sort][1])
    if order not in ("asc", "desc"):
        order = SORTS[sort][1]
    page = query.get("page", "1")
    page = int(page) if re.fullmatch(r"[0-9]{1,9}", page) else 1
    return sort, order, page


def leaderboard(store, sort, order, page):
    """(rows of the page, the page shown, number of pages, number of rows): the best
    BEST_PER_CHART scores of every chart, sorted, PAGE_ROWS to a page; a page past the end
    shows the last one."""
    _, _, turned, kept = SORTS[sort]
    flip = " DESC" if order == "desc" else ""
    ordering = ", ".join([term + flip for term in turned(store)] + kept)
    with store.transaction(write=False) as tx:
        total = tx.rows("SELECT COUNT(*) FROM " + RANKED, (BEST_PER_CHART,))[0][0]
        pages = max(1, -(-total // PAGE_ROWS))
        page = min(max(page, 1), pages)
        rows = tx.rows(
            "SELECT title, artist, instrument, difficulty, place, name, score, hit FROM "
            + RANKED + " ORDER BY " + ordering + " LIMIT ? OFFSET ?",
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


def board_link(sort, order, page):
    query = {"sort": sort, "order": order}
    if page > 1:
        query["page"] = page
    return html.escape("?" + urllib.parse.urlencode(query))


def leaderboard_page(store, query):
    esc = html.escape
    sort, order, page = board_view(query)
    rows, page, pages, total = leaderboard(store, sort, order, page)
    parts = ["<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">",
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
             "<link rel=\"icon\" href=\"%s\">" % ICON,
             "<title>Chordvolt scores</title><style>", PAGE_STYLE, "</style></head><body>",
             "<h1>Chordvolt scores</h1>"]
    if not rows:
        parts.append("<p class=\"none\">No scores yet. Play a song to the end with the "
                     "internet features switched on.</p></body></html>\n")
        return "".join(parts)
    parts.append("<p>The best %d scores of every song and part: %d in all.</p>"
                 % (BEST_PER_CHART, total))

    def header(column, css=""):
        label, first, _, _ = SORTS[column]
        if column != sort:
            return "<th scope=\"col\"%s><a href=\"%s\">%s</a></th>" % (
                css, board_link(column, first, 1), label)
        turned = "asc" if order == "desc" else "desc"
        return "<th scope=\"col\"%s aria-sort=\"%s\"><a href=\"%s\">%s</a></th>" % (
            css, "ascending" if order == "asc" else "descending", board_link(column, turned, 1),
            label)

    parts.append("<table><thead><tr>%s<th scope=\"col\" class=\"nosort\">Part</th>"
                 "<th scope=\"col\" class=\"num nosort\">Place</th>%s%s%s</tr></thead><tbody>"
                 % (header("song"), header("player"), header("score", " class=\"num\""),
                    header("hit", " class=\"num\"")))
    for title, artist, instrument, difficulty, place, name, score, hit in rows:
        song = esc(title) or "<i>untitled</i>"
        if artist:
            song += " <span class=\"artist\">by %s</span>" % esc(artist)
        # The song's title and artist in one element: on a phone each cell is a grid of its
        # label and one value.
        parts.append(
            "<tr><td class=\"song\" data-label=\"Song\"><span>%s</span></td>"
            "<td class=\"part\" data-label=\"Part\">%s, %s</td>"
            "<td class=\"num\" data-label=\"Place\">%d</td><td data-label=\"Player\">%s</td>"
            "<td class=\"num\" data-label=\"Score\">%d</td>"
            "<td class=\"num\" data-label=\"Notes hit\">%d.%02d %%</td></tr>"
            % (song, INSTRUMENTS[instrument], DIFFICULTIES[difficulty], place,
               esc(name) or "<i>no name</i>", score, hit // 100, hit % 100))
    parts.append("</tbody></table>")

    def step(label, to, rel):
        if to < 1 or to > pages:
            return "<span class=\"off\">%s</span>" % label
        return "<a rel=\"%s\" href=\"%s\">%s</a>" % (rel, board_link(sort, order, to), label)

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
            if url.path == API_PATH:
                self.handle_api(url.query, post)
            elif url.path in BOARD_PATHS and not post:
                # The board takes any address: whatever it does not know shows the default view.
                query = dict(urllib.parse.parse_qsl(url.query, errors="replace"))
                page = leaderboard_page(self.server.store, query)
                self.reply(200, page, "text/html; charset=utf-8")
            else:
                self.fail("not found", 404)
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

    def __init__(self, address, db, quiet=False, pool_size=score_store.POOL_SIZE):
        """Opens the store (StoreError when it cannot be used), then listens (OSError)."""
        self.store = score_store.open_store(db, pool_size)
        self.quiet = quiet
        try:
            super().__init__(address, ScoreHandler)
        except BaseException:
            self.store.close()
            raise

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
    args = parser.parse_args(argv)

    if not re.fullmatch(r"[0-9]{1,5}", args.port) or int(args.port) > 65535:
        sys.stderr.write("score_server: port %r is not a number from 0 to 65535\n" % args.port)
        return 1
    if not re.fullmatch(r"[0-9]{1,3}", args.pool) or not 1 <= int(args.pool) <= 100:
        sys.stderr.write("score_server: pool %r is not a number from 1 to 100\n" % args.pool)
        return 1
    try:
        server = ScoreServer((args.host, int(args.port)), args.db, args.quiet, int(args.pool))
    except score_store.StoreError as error:
        return start_failure("cannot use the database %s" % score_store.shown(args.db), error)
    except (OSError, OverflowError) as error:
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
