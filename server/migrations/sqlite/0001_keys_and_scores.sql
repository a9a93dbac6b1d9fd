-- Keys handed to handhelds and the scores they sent. IF NOT EXISTS: databases made before
-- migrations were counted already hold these tables.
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
CREATE INDEX IF NOT EXISTS keys_unconfirmed
    ON keys (issued) WHERE confirmed IS NULL;
