// Frame sources over a journal (device/journal.h): one that records what another source gives,
// one that plays a journal back.
#pragma once
#include <cstdint>
#include <vector>

#include "device/frame_sample.h"
#include "device/journal.h"

// Passes the samples of another source (the device) through and writes each to a journal.
class TRecordingSource : public TFrameSource {
public:
    TRecordingSource(const TJournalHeader& header, TFrameSource* inner);
    void take(TFrameSample& sample) override;
    TJournalWriter& journal() { return writer; }

private:
    TJournalWriter writer;
    TFrameSource* inner;
};

// Feeds a journal's samples back. Once the journal has ended (or turned out damaged) the frames
// go on without a button held, the clock and the song moving on as before and the song ended, so
// whatever the journal left running comes to its end instead of waiting for ever; with
// liveAfterEnd the device itself takes over instead (a replay watched in the window).
class TReplayingSource : public TFrameSource {
public:
    // The journal's bytes, checked already (loadJournalFile); they are kept here.
    explicit TReplayingSource(std::vector<uint8_t> bytes);
    void take(TFrameSample& sample) override;
    const TJournalHeader& header() const { return reader.header(); }
    // True once the journal has run out; damaged() when it ended on bad data.
    bool finished() const { return ended; }
    bool damaged() const { return bad; }
    uint32_t frames() const { return reader.frames(); }
    bool liveAfterEnd = false;

private:
    std::vector<uint8_t> data;
    TJournalReader reader;
    TFrameSample last;
    int lastStep = 16;
    bool ended = false, bad = false;
};
