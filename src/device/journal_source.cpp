/*
 * Both sources can stand in for the device's own frame source. Recording asks the inner source for
 * a sample, then adds it to the journal; replaying decodes one sample per call until the reader
 * reports the end or damage. From then on it hands over to the live source or builds frames from
 * the last one decoded.
 */
#include "device/journal_source.h"

#include <utility>

TRecordingSource::TRecordingSource(const TJournalHeader& header, TFrameSource* innerSource)
    : writer(header), inner(innerSource ? innerSource : liveFrameSource())
{
}

void TRecordingSource::take(TFrameSample& sample)
{
    if (writer.frames() == 0)
        markRunStart();
    inner->take(sample);
    writer.add(sample);
}

TReplayingSource::TReplayingSource(std::vector<uint8_t> bytes) : data(std::move(bytes))
{
    if (reader.open(data.data(), data.size()) != 0)
        ended = bad = true;
}

void TReplayingSource::take(TFrameSample& sample)
{
    if (!ended) {
        TFrameSample next;
        int got = reader.next(next);
        if (got > 0) {
            if (reader.frames() == 1)
                markRunStart();
            if (reader.frames() > 1) {
                // Unsigned subtraction with the 31-bit mask survives a clock wrap: from 0x7FFFFFFE
                // to 14 is a step of 16.
                int step = (int)(((uint32_t)next.time - (uint32_t)last.time) & 0x7FFFFFFFu);
                // A step of 0, or of 1000 and more, becomes 16, so the clock keeps moving after
                // the end.
                lastStep = step > 0 && step < 1000 ? step : 16;
            }
            last = next;
            sample = next;
            return;
        }
        ended = true;
        bad = got < 0;
    }
    if (liveAfterEnd) {
        liveFrameSource()->take(sample);
        return;
    }
    // After the end: nothing held, time and song move on, the song has ended.
    last.time = (int)(((uint32_t)last.time + (uint32_t)lastStep) & 0x7FFFFFFFu);
    last.buttons = 0;
    last.typed[0] = 0;
    last.touchRead = 0;
    last.axes = 0;
    last.whammy = 0.0f;
    if (last.song) {
        last.songPos = (int)((uint32_t)last.songPos + (uint32_t)lastStep);
        last.songEnded = 1;
    }
    sample = last;
}
