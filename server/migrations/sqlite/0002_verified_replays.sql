-- Runs the server played back itself: each replay file once (digest is the SHA-256 of its
-- bytes), the chart hash it was played on, and when; a score that came from one names it.
-- replay_requests counts each key's replay requests for the limits per minute and per day.
CREATE TABLE replays (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    key TEXT NOT NULL REFERENCES keys(key),
    digest TEXT NOT NULL UNIQUE,
    chart TEXT NOT NULL,
    file BLOB NOT NULL,
    time REAL NOT NULL
);
CREATE TABLE replay_requests (
    key TEXT NOT NULL,
    time REAL NOT NULL
);
CREATE INDEX replay_requests_by_key ON replay_requests (key, time);
ALTER TABLE scores ADD COLUMN replay INTEGER REFERENCES replays(id);
ALTER TABLE scores ADD COLUMN stars INTEGER;
CREATE INDEX scores_by_replay ON scores (replay);
