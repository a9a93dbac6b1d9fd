-- Keys handed to handhelds and the scores they sent; the same tables as the SQLite store.
-- Times are seconds since 1970 as in SQLite, so both stores answer alike.
CREATE TABLE IF NOT EXISTS keys (
    key TEXT PRIMARY KEY,
    issued DOUBLE PRECISION NOT NULL,
    confirmed DOUBLE PRECISION
);
CREATE TABLE IF NOT EXISTS scores (
    id BIGSERIAL PRIMARY KEY,
    key TEXT NOT NULL REFERENCES keys(key),
    name TEXT NOT NULL,
    artist TEXT NOT NULL,
    title TEXT NOT NULL,
    signature INTEGER NOT NULL,
    instrument INTEGER NOT NULL,
    difficulty INTEGER NOT NULL,
    score INTEGER NOT NULL,
    hit INTEGER NOT NULL,
    time DOUBLE PRECISION NOT NULL
);
CREATE INDEX IF NOT EXISTS scores_by_chart
    ON scores (title, artist, signature, instrument, difficulty, score);
CREATE INDEX IF NOT EXISTS keys_unconfirmed
    ON keys (issued) WHERE confirmed IS NULL;
