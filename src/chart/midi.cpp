// notes.mid from the disk into a chart, and the note insertion the chart model offers. The
// reading itself is in midi_reader.cpp (file image to chart source); the chart builder turns
// the source into play lists.
#include "chart/midi.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <new>

#include "chart/chart_builder.h"
#include "chart/chart_load.h"
#include "chart/note_index.h"

namespace {

// Fast lookup from start time to note for each list while notes are inserted. The lists stay
// the master copy; a lookup marked stale is rebuilt from its list before use. Kept on the heap
// and never destroyed, so the chart's own destructor may still mark it stale at exit.
struct TNoteIndex {
    std::map<int32_t, TNote*> byTime;
    bool valid = false;
};

TNoteIndex& noteIndex(int d, int instrument)
{
    static TNoteIndex* all = new TNoteIndex[DIFFICULTY_COUNT * INSTRUMENT_COUNT];
    return all[d * INSTRUMENT_COUNT + instrument];
}

}  // namespace

void forgetNoteIndex()
{
    for (int d = 0; d < DIFFICULTY_COUNT; d++)
        for (int i = 0; i < INSTRUMENT_COUNT; i++) {
            TNoteIndex& index = noteIndex(d, i);
            index.byTime.clear();
            index.valid = false;
        }
}

void set_note(int instrument, int key, int start, int length)
{
    if (instrument < 0 || instrument >= INSTRUMENT_COUNT)
        return;
    int k = key - 60;
    int d = k / 12, lane = k % 12;
    if (d < 0 || d > 3 || lane < 0 || lane > 4)
        return;

    TNote*& head = track.difficulty[d].notes[instrument];
    TNoteIndex& index = noteIndex(d, instrument);
    if (!index.valid) {
        index.byTime.clear();
        for (TNote* n = head; n; n = n->next)
            index.byTime.emplace_hint(index.byTime.end(), n->time, n);
        index.valid = true;
    }

    // The list is strictly increasing in time, so the first entry not before start is either the
    // note to merge into or the first later note, and the entry before it is the predecessor.
    auto later = index.byTime.lower_bound(start);
    if (later != index.byTime.end() && later->first == start) {
        later->second->frets |= 1 << lane;
        return;
    }
    TNote* note = new (std::nothrow) TNote();
    if (!note)
        return;
    note->frets = 1 << lane;
    note->time = start;
    note->length = length;
    note->type = NOTE_SINGLE;
    if (later == index.byTime.begin()) {
        note->next = head;
        head = note;
    } else {
        TNote* before = std::prev(later)->second;
        note->next = before->next;
        before->next = note;
    }
    index.byTime.emplace_hint(later, start, note);
}

int readMidiImage(const char* path, std::vector<unsigned char>& image)
{
    image.clear();
    FILE* file = fopen(path, "rb");
    struct stat info;
    if (file && (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))) {
        fclose(file);  // a folder or device named notes.mid is no file to read
        file = nullptr;
    }
    if (!file) {
        printf("MIDI: open fail");
        return -1;
    }
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        size = ftell(file);
    fseek(file, 0, SEEK_SET);
    if (size <= 0) {
        fclose(file);
        return -1;
    }
    if (size > CHART_FILE_MAX_SIZE) {
        fclose(file);  // a real chart is well under a megabyte
        printf("MIDI: file too large");
        return -1;
    }
    image.resize((size_t)size);
    size_t got = fread(image.data(), 1, (size_t)size, file);
    fclose(file);
    if (got != (size_t)size) {
        image.clear();
        printf("MIDI: truncated file");
        return -1;
    }
    return 0;
}

void parseMidi(const unsigned char* data, long size)
{
    TChartSource source;
    TChartRules rules;
    parseMidiSource(data, size, rules, source);
    buildChart(source, rules, track);
}

int open_midi(const char* path)
{
    track.reset();
    std::vector<unsigned char> image;
    if (readMidiImage(path, image) != 0)
        return -1;
    parseMidi(image.data(), (long)image.size());
    return 0;
}
