"""A throw-away PostgreSQL cluster for the score server's tests and benchmark.

initdb makes it in a fresh temporary folder; the server listens on a Unix socket in that folder
only (no TCP port, so nothing clashes with a PostgreSQL of the machine) and trusts local
connections. Stopping it removes the folder. initdb and postgres refuse to run as root, so as
root the cluster belongs to the `postgres` system user that Debian's package creates. The
postmaster gets SIGQUIT (an immediate stop) when the process that started it dies, so a killed
test run leaves no server behind.

    cluster = ScratchCluster().start()
    url = cluster.create_database("scores")   # postgresql://chordvolt@/scores?host=/tmp/...
    cluster.stop()

shared() is the one cluster of a test run, started on first use and stopped at exit; it raises
unittest.SkipTest only when PostgreSQL is not installed at all.
"""

import atexit
import contextlib
import glob
import os
import pwd
import re
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
import urllib.parse

SUPERUSER = "chordvolt"
START_BOUND = 120  # seconds initdb or the postmaster may take on a busy machine


def bin_dir():
    """The folder of initdb and postgres: Debian keeps them out of PATH, per major version."""
    def version(path):
        m = re.search(r"/postgresql/([0-9]+)", path)
        return int(m.group(1)) if m else 0
    for folder in sorted(glob.glob("/usr/lib/postgresql/*/bin"), key=version, reverse=True):
        if os.access(os.path.join(folder, "initdb"), os.X_OK):
            return folder
    initdb = shutil.which("initdb")
    return os.path.dirname(initdb) if initdb else None


def installed():
    return bin_dir() is not None


class ScratchCluster:
    def __init__(self, durable=False):
        # Tests need no durability: without fsync a database is made in a fraction of the time.
        # A benchmark measures the real thing.
        self.durable = durable
        self.dir = None
        self.postmaster = None
        self.log = []

    def as_owner(self):
        """The command prefix that runs a program as the cluster's owner."""
        if os.geteuid() != 0:
            return ["setpriv"]
        owner = pwd.getpwnam("postgres")
        return ["setpriv", "--reuid=%d" % owner.pw_uid, "--regid=%d" % owner.pw_gid,
                "--init-groups"]

    def start(self):
        folder = bin_dir()
        if folder is None:
            raise RuntimeError("PostgreSQL is not installed (Debian: postgresql)")
        # As root the folder goes to /tmp, which the cluster's owner can reach whatever TMPDIR
        # says; a short path also keeps the socket's name within its limit.
        self.dir = tempfile.mkdtemp(prefix="chordvolt-pg-",
                                    dir="/tmp" if os.geteuid() == 0 else None)
        try:
            if os.geteuid() == 0:
                owner = pwd.getpwnam("postgres")
                os.chown(self.dir, owner.pw_uid, owner.pw_gid)
            data = os.path.join(self.dir, "data")
            env = dict(os.environ, LC_ALL="C", LANG="C")
            initdb = [os.path.join(folder, "initdb"), "-D", data, "-U", SUPERUSER, "-A", "trust",
                      "-E", "UTF8", "--locale=C"]
            if not self.durable:
                initdb.append("--no-sync")
            result = subprocess.run(self.as_owner() + ["--"] + initdb, env=env, cwd=self.dir,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                    timeout=START_BOUND)
            if result.returncode != 0:
                raise RuntimeError("initdb failed:\n" + result.stdout)
            settings = ["listen_addresses=", "unix_socket_directories=" + self.dir,
                        "max_connections=200", "logging_collector=off", "lc_messages=C"]
            if not self.durable:
                settings += ["fsync=off", "synchronous_commit=off", "full_page_writes=off"]
            command = [os.path.join(folder, "postgres"), "-D", data]
            for setting in settings:
                command += ["-c", setting]
            self.postmaster = subprocess.Popen(
                self.as_owner() + ["--pdeathsig=SIGQUIT", "--"] + command, env=env, cwd=self.dir,
                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                text=True)
            self.wait_until_ready()
        except BaseException:
            self.stop()
            raise
        return self

    def wait_until_ready(self):
        # The postmaster says so in its log; the log is read until then, and afterwards kept
        # in memory by a thread so that a full pipe never stalls the server.
        stream = self.postmaster.stderr
        while True:
            ready, _, _ = select.select([stream], [], [], START_BOUND)
            line = stream.readline() if ready else ""
            if not line:
                raise RuntimeError("PostgreSQL did not start:\n" + "".join(self.log))
            self.log.append(line)
            if "ready to accept connections" in line:
                break
        threading.Thread(target=lambda: self.log.extend(stream), daemon=True).start()

    def url(self, database):
        return "postgresql://%s@/%s?host=%s" % (SUPERUSER, database,
                                                urllib.parse.quote(self.dir, safe=""))

    def create_database(self, name):
        """A new empty database; its address for --db. It takes a UTF-8 locale, as a
        database made for real use would, so that its text rules differ from plain bytes."""
        with connect(self.url("postgres")) as cursor:
            cursor.execute('CREATE DATABASE "%s" TEMPLATE template0 ENCODING \'UTF8\' '
                           'LOCALE \'C.UTF-8\'' % name.replace('"', '""'))
        return self.url(name)

    def stop(self):
        if self.postmaster is not None:
            if self.postmaster.poll() is None:
                self.postmaster.send_signal(2)  # SIGINT: the fast stop, clients are cut off
                try:
                    self.postmaster.wait(START_BOUND)
                except subprocess.TimeoutExpired:
                    self.postmaster.kill()
                    self.postmaster.wait()
            self.postmaster = None
        if self.dir is not None:
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None


@contextlib.contextmanager
def connect(url):
    """A cursor on its own connection (autocommit) to a database of a cluster."""
    import psycopg2
    db = psycopg2.connect(url)
    try:
        db.autocommit = True
        with db.cursor() as cursor:
            yield cursor
    finally:
        db.close()


_shared = None
_counter = 0


def shared():
    """The test run's cluster. Skips the test when PostgreSQL is not installed; when it is, a
    Python without psycopg2 is an error, not a reason to skip."""
    global _shared
    if not installed():
        raise unittest.SkipTest("PostgreSQL is not installed (Debian: postgresql)")
    try:
        import psycopg2  # noqa: F401
    except ImportError:
        raise AssertionError("PostgreSQL is installed but this Python (%s) cannot import "
                             "psycopg2: install python3-psycopg2 and run the tests with "
                             "/usr/bin/python3" % sys.executable)
    if _shared is None:
        _shared = ScratchCluster().start()
        atexit.register(_shared.stop)
    return _shared


def fresh_database():
    """A new empty database on the shared cluster: its --db address."""
    global _counter
    _counter += 1
    return shared().create_database("scores_%d" % _counter)
