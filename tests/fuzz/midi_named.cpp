// Fuzz target for MIDI files with named tracks: the input is the body of one named track,
// behind a fixed header and tempo track, so every run goes past the header checks and the name
// lookup into the reading of parts, markers, phrases and events. The first input byte picks the
// track's name and the star-power rule. The source must stay sane (no negative tick or length,
// no range ending before it starts, only known lanes) and the built chart must keep the chart's
// invariants. The image is handed over in a buffer of exactly its size, so the address sanitizer
// catches any read past the end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "chart/chart_builder.h"
#include "chart/midi.h"
#include "chart_invariants.h"

static const char* const names[8] = {"PART GUITAR", "PART BASS",  "PART DRUMS", "EVENTS",
                                     "T1 GEMS",     "PART RHYTHM", "PART KEYS", "PART GUITAR"};

static void appendBig32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((uint8_t)(value >> shift));
}

static void checkRanges(const std::vector<TTickRange>& ranges)
{
    for (const TTickRange& r : ranges)
        check(r.start >= 0 && r.end >= r.start);
}

static void checkSource(const TChartSource& source)
{
    check(source.format == CHART_SOURCE_MIDI);
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            const TSourceList& list = source.lists[d][i];
            check(list.present == !list.notes.empty());
            for (const TSourceNote& n : list.notes) {
                check(n.tick >= 0 && n.length >= 0);
                bool lane = n.lane >= 0 && n.lane <= 4;
                lane = lane || (i != 2 && n.lane == LANE_OPEN) ||
                       (i == 2 && (n.lane == LANE_DRUM_FIVE_GREEN || n.lane == LANE_DRUM_DOUBLE_KICK));
                check(lane);
            }
            checkRanges(list.forceHopo);
            checkRanges(list.forceStrum);
            checkRanges(list.taps);
            checkRanges(list.starPower);
            checkRanges(list.solos);
        }
    for (const TTempoChange& t : source.tempos)
        check(t.tick >= 0 && t.usPerQuarter > 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char* name = names[data[0] & 7];
    TChartRules rules;
    rules.multiplierNote = (data[0] >> 3) % 3 == 0 ? 0 : (data[0] >> 3) % 3 == 1 ? 103 : 116;

    static const uint8_t conductor[] = {'M', 'T', 'r', 'k', 0, 0, 0, 19,
                                        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
                                        0x00, 0xFF, 0x58, 0x04, 0x06, 0x03, 0x24, 0x08,
                                        0x00, 0xFF, 0x2F, 0x00};
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0};
    file.insert(file.end(), conductor, conductor + sizeof conductor);
    std::vector<uint8_t> body = {0x00, 0xFF, 0x03, (uint8_t)strlen(name)};
    body.insert(body.end(), name, name + strlen(name));
    body.insert(body.end(), data + 1, data + size);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    appendBig32(file, (uint32_t)body.size());
    file.insert(file.end(), body.begin(), body.end());

    // An exact-size copy, so the track's end is the buffer's end.
    uint8_t* image = new uint8_t[file.size()];
    memcpy(image, file.data(), file.size());
    TChartSource source;
    check(parseMidiSource(image, (long)file.size(), rules, source) == 0);
    delete[] image;
    checkSource(source);
    track.reset();
    buildChart(source, rules, track);
    checkChartInvariants(track);
    track.reset();
    return 0;
}
