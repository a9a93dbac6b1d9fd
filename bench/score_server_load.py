#!/usr/bin/env python3
"""Benchmark of the score server under load: 200 clients submitting scores for 30 seconds
(server/load.py) against one server process on SQLite, one on PostgreSQL and four sharing one
PostgreSQL database (a throw-away cluster with the usual durable settings, as in
tests/server/pg_cluster.py). One line per figure: what, value, unit, ratio to the same figure
of the one SQLite process (for errors and lost scores the count itself, which must be 0).

    bench/score_server_load.py [--seconds 30] [--clients 200]

Exit status 1 when any request failed or any accepted score is missing from the database.
"""

import argparse
import os
import select
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")


def use_debian_python():
    """psycopg2 comes from Debian for /usr/bin/python3; another python3 first in PATH may lack
    it, so the benchmark starts again under Debian's."""
    try:
        import psycopg2  # noqa: F401
    except ImportError:
        debian = "/usr/bin/python3"
        if os.path.exists(debian) and os.path.realpath(sys.executable) != os.path.realpath(debian):
            os.execv(debian, [debian, "-B"] + sys.argv)


use_debian_python()
sys.path[:0] = [os.path.join(ROOT, "server"), os.path.join(ROOT, "tests", "server")]
import load  # noqa: E402
import pg_cluster  # noqa: E402

SERVER = os.path.join(ROOT, "server", "score_server.py")
START_BOUND = 60


def start_servers(db, count):
    processes, urls = [], []
    for _ in range(count):
        process = subprocess.Popen([sys.executable, "-B", SERVER, "--host", "127.0.0.1",
                                    "--port", "0", "--db", db, "--quiet"],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        processes.append(process)
        ready, _, _ = select.select([process.stdout], [], [], START_BOUND)
        line = process.stdout.readline() if ready else ""
        if "http://" not in line:
            stop_servers(processes)
            raise RuntimeError("the score server did not start: " + process.stderr.read())
        urls.append(line.split(" on ", 1)[1].split("/chordvolt/")[0])
    return processes, urls


def stop_servers(processes):
    for process in processes:
        process.terminate()
    for process in processes:
        try:
            process.communicate(timeout=START_BOUND)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()


def measure(db, processes, clients, seconds):
    servers, urls = start_servers(db, processes)
    try:
        return load.run_load(urls, clients, seconds, db=db)
    finally:
        stop_servers(servers)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--clients", type=int, default=200)
    args = parser.parse_args()

    runs = []
    with tempfile.TemporaryDirectory(prefix="chordvolt-bench-") as tmp:
        sqlite = os.path.join(tmp, "scores.sqlite3")
        runs.append(("SQLite 1 process", measure(sqlite, 1, args.clients, args.seconds)))
        if pg_cluster.installed():
            cluster = pg_cluster.ScratchCluster(durable=True).start()
            try:
                for processes in (1, 4):
                    db = cluster.create_database("bench_%d" % processes)
                    what = "PostgreSQL %d process%s" % (processes, "es" if processes > 1 else "")
                    runs.append((what, measure(db, processes, args.clients, args.seconds)))
            finally:
                cluster.stop()
        else:
            print("PostgreSQL is not installed (Debian: postgresql): its figures are missing")

    base = runs[0][1]
    failed = False
    for what, figures in runs:
        name = "score server %s %d clients" % (what, args.clients)
        print("%s requests, %.1f, req/s, %.2f" % (name, figures["rate"],
                                                  figures["rate"] / base["rate"]))
        print("%s p99 latency, %.1f, ms, %.2f" % (name, figures["p99"],
                                                  figures["p99"] / base["p99"]))
        print("%s errors, %d, count, -" % (name, figures["errors"]))
        print("%s lost scores, %d, count, -" % (name, figures["lost"]))
        # Details for the reader, in a form the benchmark table does not take for a figure.
        print("  (%s = %d requests; p50 %.1f ms; max %.1f ms; %d accepted; %d stored though "
              "refused%s)" % (what, figures["requests"], figures["p50"], figures["max"],
                              figures["accepted"], figures["extra"],
                              "; errors %s" % figures["error_kinds"] if figures["errors"] else ""))
        failed = failed or figures["errors"] or figures["lost"]
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
