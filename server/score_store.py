"""Where the score server keeps keys and scores: an SQLite file (one machine, the default) or a
PostgreSQL database that several server processes share.

Both stores hold the same tables (server/migrations/<store>/NNNN_*.sql, applied in order on first
start and counted in the table schema_migrations) and answer every question with the same SQL,
written once with "?" placeholders; only the few words the two dialects spell differently come
from the store. Every value reaches the database as a parameter, never inside the SQL text.

    store = open_store("scores.sqlite3")                    # SQLite, the file made if missing
    store = open_store("postgresql://chordvolt@db/scores")  # PostgreSQL through a pool
    with store.transaction(write=True) as tx:
        tx.rows("SELECT ...", (value,))  /  tx.run("UPDATE ...", (value,))

open_store raises StoreError, with a one-line reason, when the store cannot be used. Errors of
the database while serving (a server gone away, a lock held too long) are the exceptions in
store.errors.
"""

import contextlib
import os
import queue
import re
import select
import sqlite3
import threading
import time
import urllib.parse

MIGRATIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "migrations")
POSTGRES_SCHEMES = ("postgresql://", "postgres://")
# Any fixed number: it names the lock that lets one process at a time migrate a PostgreSQL
# database, so that servers started together do not create the same table twice.
MIGRATION_LOCK = 0x43686f7264  # "Chord"
POOL_SIZE = 8
POOL_WAIT = 30  # seconds a request waits for a free connection before it is refused


class StoreError(Exception):
    """The store cannot be used; the message is one line for the operator."""


class StoreBusy(Exception):
    """Every connection of the pool stayed in use for POOL_WAIT seconds."""


def is_postgres(db):
    return db.lower().startswith(POSTGRES_SCHEMES)


def shown(db):
    """The database as it may be printed: a PostgreSQL address loses its password."""
    if not is_postgres(db):
        return db
    parts = urllib.parse.urlsplit(db)
    if parts.password is None:
        return db
    netloc = parts.netloc.rsplit("@", 1)
    netloc = "%s:***@%s" % (parts.username or "", netloc[1])
    return urllib.parse.urlunsplit(parts._replace(netloc=netloc))


def one_line(error):
    return " ".join(str(error).split()) or type(error).__name__


def open_store(db, pool_size=POOL_SIZE):
    store = PostgresStore(db, pool_size) if is_postgres(db) else SqliteStore(db, pool_size)
    try:
        store.migrate()
    except BaseException:
        store.close()
        raise
    return store


# --- Migrations ---------------------------------------------------------------------------------

def migrations(dialect):
    """(version, name, statements) of every migration file of a store, oldest first."""
    folder = os.path.join(MIGRATIONS, dialect)
    found = []
    for name in sorted(os.listdir(folder)):
        m = re.fullmatch(r"([0-9]{4})_([a-z0-9_]+)\.sql", name)
        if not m:
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            text = "\n".join(line for line in f.read().splitlines()
                             if not line.lstrip().startswith("--"))
        statements = [s.strip() for s in text.split(";") if s.strip()]
        found.append((int(m.group(1)), m.group(2), statements))
    return found


def apply_migrations(tx, dialect, now):
    tx.run("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY,"
           " name TEXT NOT NULL, applied DOUBLE PRECISION NOT NULL)")
    done = {row[0] for row in tx.rows("SELECT version FROM schema_migrations")}
    known = migrations(dialect)
    newest = max(version for version, _, _ in known)
    if done and max(done) > newest:
        raise StoreError("the database was made by a newer score server (schema version %d, "
                         "this server knows up to %d)" % (max(done), newest))
    for version, name, statements in known:
        if version in done:
            continue
        for statement in statements:
            tx.run(statement)
        tx.run("INSERT INTO schema_migrations (version, name, applied) VALUES (?, ?, ?)",
               (version, name, now))


# --- Connections ---------------------------------------------------------------------------------

class Pool:
    """At most `size` open connections of one store, each lent to one transaction at a time and
    kept open afterwards. A request waits up to POOL_WAIT seconds for one (StoreBusy after
    that); a connection is made when none is idle, an idle one that went stale is replaced,
    and one that failed is closed, not lent again."""

    def __init__(self, size, connect, stale=lambda conn: False):
        self.connect = connect
        self.stale = stale
        self.idle = queue.LifoQueue()  # the most recently used first: its server side is warm
        self.slots = threading.BoundedSemaphore(size)
        self.closed = False

    @contextlib.contextmanager
    def connection(self):
        if not self.slots.acquire(timeout=POOL_WAIT):
            raise StoreBusy("no database connection free")
        try:
            conn = None
            while conn is None:
                try:
                    conn = self.idle.get_nowait()
                except queue.Empty:
                    conn = self.connect()
                    break
                if self.stale(conn):
                    conn.close()
                    conn = None
            lent = [conn, True]  # the connection, and whether it may be lent again
            try:
                yield lent
            except BaseException:
                if lent[1]:
                    self.idle.put(conn)
                else:
                    conn.close()
                raise
            self.idle.put(conn)
            if self.closed:
                self.close()
        finally:
            self.slots.release()

    def close(self):
        """Closes the idle connections; one still lent is closed when it comes back."""
        self.closed = True
        while True:
            try:
                self.idle.get_nowait().close()
            except queue.Empty:
                return


# --- SQLite -------------------------------------------------------------------------------------

class SqliteTx:
    def __init__(self, db):
        self.db = db

    def rows(self, sql, params=()):
        return self.db.execute(sql, params).fetchall()

    def run(self, sql, params=()):
        return self.db.execute(sql, params).rowcount


class SqliteStore:
    name = "SQLite"
    errors = (sqlite3.Error,)

    def __init__(self, path, pool_size):
        self.path = path
        # Connections stay open between requests: the last connection to close a database in
        # WAL mode checkpoints it, and opening anew for every request costs most of the time.
        self.pool = Pool(pool_size, self.connect)
        # SQLite lets one writer in at a time. The writers of this process queue here, woken
        # one by one, instead of in SQLite's busy handler, which polls with growing sleeps and
        # lets an unlucky writer wait for seconds under load. Writers of other processes still
        # meet in the busy handler.
        self.write_turn = threading.Lock()

    def nocase(self, column):
        return column + " COLLATE NOCASE"

    def binary(self, column):
        return column

    def connect(self):
        db = sqlite3.connect(self.path, timeout=10, isolation_level=None,
                             check_same_thread=False)
        db.execute("PRAGMA busy_timeout = 10000")
        return db

    def migrate(self):
        # Created here rather than by SQLite so that it starts private: SQLite gives its journal
        # and WAL files the database file's own permissions.
        try:
            os.close(os.open(self.path, os.O_RDWR | os.O_CREAT, 0o600))
            db = self.connect()
            try:
                db.execute("PRAGMA journal_mode = WAL")
            finally:
                db.close()
            with self.transaction(write=True) as tx:
                apply_migrations(tx, "sqlite", time.time())
        except OSError as error:
            raise StoreError(error.strerror or one_line(error))
        except sqlite3.Error as error:
            raise StoreError(one_line(error))

    @contextlib.contextmanager
    def transaction(self, write):
        with contextlib.ExitStack() as held:
            if write:
                if not self.write_turn.acquire(timeout=POOL_WAIT):
                    raise StoreBusy("the database stayed busy")
                held.callback(self.write_turn.release)
            with self.pool.connection() as lent:
                db = lent[0]
                try:
                    # BEGIN IMMEDIATE takes the write lock at once, so a writer waits for its
                    # turn instead of failing half-way.
                    db.execute("BEGIN IMMEDIATE" if write else "BEGIN")
                    try:
                        yield SqliteTx(db)
                        db.execute("COMMIT")
                    finally:
                        if db.in_transaction:
                            db.execute("ROLLBACK")
                except sqlite3.Error:
                    lent[1] = False  # not trusted again after an error of its own
                    raise

    def close(self):
        self.pool.close()


# --- PostgreSQL ---------------------------------------------------------------------------------

class PostgresTx:
    def __init__(self, cursor):
        self.cursor = cursor

    @staticmethod
    def sql(text):
        # The SQL is written with SQLite's "?" placeholders; psycopg2 takes "%s". No statement
        # of this server has a literal "?" or "%" of its own.
        return text.replace("?", "%s")

    def rows(self, sql, params=()):
        self.cursor.execute(self.sql(sql), params)
        return self.cursor.fetchall()

    def run(self, sql, params=()):
        self.cursor.execute(self.sql(sql), params)
        return self.cursor.rowcount


class PostgresStore:
    name = "PostgreSQL"

    def __init__(self, url, pool_size):
        try:
            import psycopg2
        except ImportError:
            raise StoreError("PostgreSQL needs the Python module psycopg2 (Debian: "
                             "python3-psycopg2, used by /usr/bin/python3)")
        self.psycopg2 = psycopg2
        self.errors = (psycopg2.Error,)
        self.url = url
        # One pool for the whole process: the server's threads share at most pool_size
        # connections to PostgreSQL.
        self.pool = Pool(pool_size, self.connect, self.stale)

    def connect(self):
        return self.psycopg2.connect(self.url, connect_timeout=10, client_encoding="UTF8",
                                     application_name="chordvolt-score-server")

    @staticmethod
    def stale(conn):
        # An idle connection hears nothing from its server unless the server is ending it (a
        # restart, an administrator): then it is replaced before a request uses it.
        try:
            return conn.closed or bool(select.select([conn.fileno()], [], [], 0)[0])
        except (OSError, ValueError):
            return True

    def nocase(self, column):
        # lower() under the "C" collation folds A to Z only, and "C" orders by code point: the
        # same order as SQLite's NOCASE, whatever locale the database was made with.
        return 'lower(%s COLLATE "C") COLLATE "C"' % column

    def binary(self, column):
        return '%s COLLATE "C"' % column

    def migrate(self):
        try:
            with self.transaction(write=True) as tx:
                encoding = tx.rows("SHOW server_encoding")[0][0]
                if encoding.upper() not in ("UTF8", "UTF-8"):
                    raise StoreError("the database's encoding is %s; it must be UTF8 (createdb "
                                     "-E UTF8 -T template0)" % encoding)
                tx.rows("SELECT pg_advisory_xact_lock(?)", (MIGRATION_LOCK,))
                apply_migrations(tx, "postgresql", time.time())
        except (self.psycopg2.Error, StoreBusy) as error:
            raise StoreError(one_line(error))

    @contextlib.contextmanager
    def transaction(self, write):
        with self.pool.connection() as lent:
            conn = lent[0]
            try:
                with conn.cursor() as cursor:
                    if not write:
                        # One snapshot for every statement, so a count and the page it
                        # belongs to agree.
                        cursor.execute("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, "
                                       "READ ONLY")
                    yield PostgresTx(cursor)
                conn.commit()
            except BaseException as error:
                # A connection that lost its server is dropped, not lent to the next request.
                if isinstance(error, (self.psycopg2.OperationalError,
                                      self.psycopg2.InterfaceError)) or conn.closed:
                    lent[1] = False
                else:
                    try:
                        conn.rollback()
                    except self.psycopg2.Error:
                        lent[1] = False
                raise

    def close(self):
        self.pool.close()
