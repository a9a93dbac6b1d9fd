#!/usr/bin/env python3
"""Load for the score server: many clients submitting scores at once, as handhelds would.

    python3 server/load.py --url http://127.0.0.1:8642 --clients 200 --seconds 30 \
        [--url http://127.0.0.1:8643 ...] [--db scores.sqlite3 | --db postgresql://...]

Each client first registers a key of its own (a key request and its confirmation, not timed),
then submits scores one request after another, each on a new connection as the game makes
them, until the time is up; several --url spread the requests over several server processes in
turn, as a reverse proxy would. Every submission of a client carries its own number as the
score, so with --db the run then checks that every submission the server accepted is in the
database (and that nothing it refused is). It prints requests per second, latencies, errors
and lost scores; the exit status is 1 when any request failed or any accepted score is missing.

Only loopback and the machine's own addresses are meant as targets: the run is bounded in time
(--seconds, at most 600) and in requests (--max-requests).
"""

import argparse
import asyncio
import os
import sys
import time
import urllib.parse

sys.dont_write_bytecode = True

API = "/chordvolt/wii.php"
REQUEST_TIMEOUT = 30  # seconds one request may take before it counts as an error


async def exchange(host, port, request):
    """(status, body, seconds) of one request on its own connection."""
    started = time.perf_counter()
    reader, writer = await asyncio.open_connection(host, port)
    try:
        writer.write(request)
        await writer.drain()
        reply = await reader.read()  # the server closes the connection after its reply
    finally:
        writer.close()
    head, _, body = reply.partition(b"\r\n\r\n")
    fields = head.split(b" ", 2)
    status = int(fields[1]) if len(fields) > 1 and fields[1].isdigit() else 0
    return status, body, time.perf_counter() - started


def get_request(target):
    return b"GET %s HTTP/1.1\r\nHost: scores\r\nConnection: keep-alive\r\n\r\n" % target.encode()


def post_request(target, form):
    body = urllib.parse.urlencode(form).encode()
    return (b"POST %s HTTP/1.1\r\nHost: scores\r\nContent-Length: %d\r\n"
            b"Content-Type: application/x-www-form-urlencoded\r\n\r\n%s"
            % (target.encode(), len(body), body))


class Run:
    def __init__(self, servers, clients, seconds, max_requests):
        self.servers = servers  # (host, port) pairs
        self.clients = clients
        self.seconds = seconds
        self.max_requests = max_requests
        self.keys = [None] * clients
        self.latencies = []
        self.errors = 0
        self.error_kinds = {}
        self.accepted = set()  # (key, score) of every submission the server took
        self.sent = 0

    def server(self, n):
        return self.servers[n % len(self.servers)]

    def error(self, kind):
        self.errors += 1
        self.error_kinds[kind] = self.error_kinds.get(kind, 0) + 1

    async def register(self, client):
        host, port = self.server(client)
        status, body, _ = await asyncio.wait_for(exchange(host, port, get_request(API)),
                                                 REQUEST_TIMEOUT)
        if status != 200 or not body.startswith(b"1\x01"):
            raise RuntimeError("key request refused: %d %r" % (status, body[:80]))
        key = body[2:].decode()
        host, port = self.server(client + 1)
        status, body, _ = await asyncio.wait_for(
            exchange(host, port, get_request(API + "?REGKEY=" + key)), REQUEST_TIMEOUT)
        if body != b"1\x01OK":
            raise RuntimeError("key confirmation refused: %d %r" % (status, body[:80]))
        self.keys[client] = key

    async def submit(self, client, deadline):
        key = self.keys[client]
        number = 0
        while time.perf_counter() < deadline and self.sent < self.max_requests:
            self.sent += 1
            number += 1
            host, port = self.server(client + number)
            target = API + "?KEY=%s&DIFF=%d&INSTR=%d&SIGN=%d&SCORE=%d&HIT=%d" % (
                key, number % 4, number % 3, client, number, (number * 97) % 10001)
            form = {"NAME": "load %d" % client, "ARTIST": "Load test",
                    "TITLE": "Song %d" % (number % 50)}
            try:
                status, body, seconds = await asyncio.wait_for(
                    exchange(host, port, post_request(target, form)), REQUEST_TIMEOUT)
            except asyncio.TimeoutError:
                self.error("timed out")
                continue
            except OSError as error:
                self.error(type(error).__name__)
                continue
            self.latencies.append(seconds)
            if status == 200 and body == b"1\x01":
                self.accepted.add((key, number))
            else:
                self.error("status %d" % status)

    async def main(self):
        await asyncio.gather(*(self.register(n) for n in range(self.clients)))
        started = time.perf_counter()
        deadline = started + self.seconds
        await asyncio.gather(*(self.submit(n, deadline) for n in range(self.clients)))
        self.elapsed = time.perf_counter() - started


def percentile(values, fraction):
    if not values:
        return 0.0
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def stored_scores(db, keys):
    """(key, score) of every score the database holds for these keys."""
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import score_store
    store = score_store.open_store(db, pool_size=1)
    try:
        with store.transaction(write=False) as tx:
            found = set()
            for start in range(0, len(keys), 100):
                chunk = keys[start:start + 100]
                found.update(tuple(row) for row in tx.rows(
                    "SELECT key, score FROM scores WHERE key IN (%s)"
                    % ", ".join("?" * len(chunk)), chunk))
            return found
    finally:
        store.close()


def run_load(urls, clients=200, seconds=30.0, max_requests=1000000, db=None):
    """The figures of one run as a dict: requests, rate (per second), p50, p99 and max latency
    (milliseconds), errors, error_kinds, accepted, and with db lost (accepted, not stored) and
    extra (stored, not accepted)."""
    servers = []
    for url in urls:
        parts = urllib.parse.urlsplit(url)
        servers.append((parts.hostname, parts.port or 80))
    run = Run(servers, clients, seconds, max_requests)
    asyncio.run(run.main())
    figures = {
        "requests": len(run.latencies) + run.errors,
        "rate": (len(run.latencies) + run.errors) / run.elapsed,
        "p50": 1000 * percentile(run.latencies, 0.50),
        "p99": 1000 * percentile(run.latencies, 0.99),
        "max": 1000 * max(run.latencies, default=0.0),
        "errors": run.errors,
        "error_kinds": run.error_kinds,
        "accepted": len(run.accepted),
    }
    if db:
        stored = stored_scores(db, run.keys)
        figures["lost"] = len(run.accepted - stored)
        figures["extra"] = len(stored - run.accepted)
    return figures


def main(argv=None):
    parser = argparse.ArgumentParser(description="Load for the Chordvolt score server")
    parser.add_argument("--url", action="append", required=True,
                        help="a server's base address, e.g. http://127.0.0.1:8642 (repeatable)")
    parser.add_argument("--clients", type=int, default=200)
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--max-requests", type=int, default=1000000)
    parser.add_argument("--db", help="the servers' database, to check that no score was lost")
    args = parser.parse_args(argv)
    if not 1 <= args.clients <= 2000 or not 0 < args.seconds <= 600:
        parser.error("--clients 1 to 2000 and --seconds up to 600")
    figures = run_load(args.url, args.clients, args.seconds, args.max_requests, args.db)
    print("requests: %d in %.1f s by %d clients" % (figures["requests"], args.seconds,
                                                    args.clients))
    print("rate: %.1f req/s" % figures["rate"])
    print("latency: p50 %.1f ms, p99 %.1f ms, max %.1f ms" % (figures["p50"], figures["p99"],
                                                              figures["max"]))
    print("errors: %d %s" % (figures["errors"], figures["error_kinds"] or ""))
    if "lost" in figures:
        print("accepted: %d, lost: %d, stored though refused: %d"
              % (figures["accepted"], figures["lost"], figures["extra"]))
    return 1 if figures["errors"] or figures.get("lost") else 0


if __name__ == "__main__":
    sys.exit(main())
